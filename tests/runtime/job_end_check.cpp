// Drives a transfer that one worker must end with a message and exit status 255; ends_job.sh
// checks both. Reaching the end prints "NOT ENDED".
//   job_end_check value|total|bcast     a gather or broadcast over a lowered MPI count limit
//   job_end_check length L              rank 1 announces a framed stream of L bytes to rank 0
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/communication.h"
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
  } else if (mode == "length" && argc > 2) {
    // The bogus length is followed by a short body, as a sender of another protocol would send.
    uint64_t length = std::strtoull(argv[2], nullptr, 10);
    char body[4] = {1, 2, 3, 4};
    if (_my_rank == 1) {
      tresk_send(&length, sizeof length, 0);
      tresk_send(body, sizeof body, 0);
    } else if (_my_rank == 0) {
      obinstream in = recv_obinstream(1);
      std::printf("received %zu bytes\n", in.length());
    }
  }
  // Workers that handed on their part wait here for the one that must have ended the job.
  worker_barrier();
  std::printf("NOT ENDED on rank %d\n", _my_rank);
  worker_finalize();
  return 0;
}
