// Shared main of the MPI test binaries: every rank runs every test; rank 0 prints the usual
// report, the other ranks print only their failures, and all ranks exit with the same status.
#include <mpi.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "runtime/workers.h"

namespace {

// Failures of ranks other than 0 would otherwise vanish behind rank 0's green report.
class RankFailurePrinter : public ::testing::EmptyTestEventListener {
  void OnTestPartResult(const ::testing::TestPartResult& r) override {
    if (!r.failed()) return;
    std::fprintf(stderr, "[rank %d of %d] %s:%d: Failure\n%s\n", _my_rank, _num_workers,
                 r.file_name() ? r.file_name() : "?", r.line_number(), r.summary());
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  init_workers();
  if (_my_rank != 0) {
    auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
    delete listeners.Release(listeners.default_result_printer());
    listeners.Append(new RankFailurePrinter);
  }
  int failed = RUN_ALL_TESTS() != 0 ? 1 : 0;
  int failed_anywhere = all_sum(failed);
  MPI_Finalize();
  return failed_anywhere != 0 ? 1 : 0;
}
