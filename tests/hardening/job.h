// Runs the query driver as a whole job under mpiexec and collects what each worker left behind:
// its standard output and error and its exit status, each in a file of its own. A worker that
// leaves no status was ended from outside (the launcher kills the rest of a job once one worker
// has died). Every job runs under a deadline well inside the CTest timeout, so a hung job is
// reported by its case and its processes are ended instead of outliving the test.
#ifndef OSTRIN_TESTS_HARDENING_JOB_H_
#define OSTRIN_TESTS_HARDENING_JOB_H_

#include <string>
#include <vector>

struct JobResult {
  int launcher_status = -1;           // mpiexec's exit status; 128 + signal when a signal ended it
  bool hung = false;                  // the deadline ended the job
  std::string launcher_text;          // what mpiexec printed itself
  std::vector<std::string> out, err;  // per rank
  std::vector<int> status;            // per rank; kKilled when the rank left none

  static constexpr int kKilled = -1;
  // "0", "255", "killed" per rank, comma-separated, for messages.
  std::string statuses() const;
};

// Runs `program` with `args` on `workers` workers; logs go to `log_dir`, which is created.
JobResult run_job(const std::string& program, const std::vector<std::string>& args, int workers,
                  const std::string& log_dir);

// A fresh directory under the build tree for the current test; removed by the caller when done.
std::string fresh_dir(const std::string& tag);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);
// Names in `dir`, sorted; "<absent>" alone when dir does not exist.
std::vector<std::string> dir_names(const std::string& dir);
// "a, b, c" or "(empty)" or "<absent>".
std::string describe_dir(const std::string& dir);

#endif  // OSTRIN_TESTS_HARDENING_JOB_H_
