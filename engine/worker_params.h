// The run parameters, passed to BWorker::run by const reference.
#ifndef OSTRIN_ENGINE_WORKER_PARAMS_H_
#define OSTRIN_ENGINE_WORKER_PARAMS_H_

#include <string>

struct WorkerParams {
  // The input directory; worker r reads input_path + "/part_" + r.
  std::string input_path;
  // The output directory, deleted and created anew when overwrite_output is set.
  std::string output_path;
  // Passed to the directory check: an existing output directory is replaced instead of failing
  // the check.
  bool overwrite_output = true;
};

#endif  // OSTRIN_ENGINE_WORKER_PARAMS_H_
