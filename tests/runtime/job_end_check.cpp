// Drives a transfer that one worker must end with a message and exit status 255; ends_job.sh
// checks both. Reaching the end prints "NOT ENDED".
//   job_end_check value|total|bcast     a gather or broadcast over a lowered MPI count limit
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/count_limit.h"
#include "runtime/gather.h"

int main(int argc, char** argv) {
  init_workers();
  const std::string mode = argc > 1 ? argv[1] : "";
  set_mpi_count_limit_for_tests(12);  // a string of n bytes is 8 + n on the stream
  if (mode == "value" || mode == "total") {
    // "value": the last worker's string alone is over the limit; "total": each fits, the sum not.
    std::string mine(mode == "value" && _my_rank == _num_workers - 1 ? 5 : 4, 'v');
    if (_my_rank == 0) {
      std::vector<std::string*> slots(_num_workers, nullptr);
      masterGather(slots);
      for (int i = 1; i < _num_workers; ++i) delete slots[i];
    } else {
      slaveGather(mine);
    }
  } else if (mode == "bcast") {
    std::string value(5, 'b');
    if (_my_rank == 0) {
      masterBcast(value);
    } else {
      slaveBcast(value);
    }
  }
  // Workers that handed on their part wait here for the one that must have ended the job.
  worker_barrier();
  std::printf("NOT ENDED on rank %d\n", _my_rank);
  worker_finalize();
  return 0;
}
