// A test program whose outcome shows in its exit status, for runs that must end the process:
//   status_app dircheck <in> <out> <overwrite 0|1>  exits with the worker's run_status, or 3 when
//                                                  a vertex or block outlived the worker
//   status_app aggnull <in> <out>                  installs an aggregator without a final value;
//                                                  the run must end the job
//   status_app aggnull-last <in> <out>             the same on the last worker only
#include <mpi.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/workers.h"
#include "tests/engine/test_app.h"

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  init_workers();
  TestScript script;
  current_script = &script;
  WorkerParams params;
  params.input_path = argv[2];
  params.output_path = argv[3];
  int status = 0;
  if (std::strcmp(argv[1], "dircheck") == 0) {
    params.overwrite_output = argc > 4 && std::strcmp(argv[4], "1") == 0;
    {
      TestWorker<> worker;
      worker.run(params);
      status = worker.run_status;
    }
    if (TestVertex::live != 0 || TestBlock::live != 0) status = 3;
  } else {
    CharAgg agg;
    {
      TestWorker<CharAgg> worker;
      worker.aggregator = &agg;
      global_aggregator = &agg;
      if (std::strcmp(argv[1], "aggnull-last") == 0 && _my_rank != _num_workers - 1) {
        global_agg = new char(0);
      }
      worker.run(params);
    }
    std::printf("NOT ENDED\n");
  }
  MPI_Finalize();
  return status;
}
