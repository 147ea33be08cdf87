// The application entry and the process entry. The library gets the entry (this file compiled
// without OSTRIN_REACH_MAIN); the reach executable compiles this file with OSTRIN_REACH_MAIN and
// the two directories fixed at build time, and gets the entry from the library.
#include <string>

#include "apps/reach/reach_combiner.h"
#include "apps/reach/reach_worker.h"
#include "engine/worker_params.h"
#include "runtime/workers.h"

#ifndef OSTRIN_REACH_MAIN

int ostrin_app_reach(std::string input, std::string output) {
  WorkerParams params;
  params.input_path = input;
  params.output_path = output;
  params.overwrite_output = true;
  // Declared before the worker so that it is released after it.
  ReachCombiner combiner;
  int status;
  {
    ReachBlockWorker worker;
    worker.set_input_file(input + "/part_" + std::to_string(_my_rank));
    worker.combiner = &combiner;
    global_combiner = &combiner;
    worker.run(params);
    status = worker.run_status;
  }
  return status;
}

#else

int main() {
  init_workers();
  const int status = ostrin_app_reach(OSTRIN_REACH_INPUT_DIR, OSTRIN_REACH_OUTPUT_DIR);
  worker_finalize();
  return status;
}

#endif
