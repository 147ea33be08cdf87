// The reach executable's main with its directories from the command line, plus two test-only
// hooks, each armed on one rank before the entry runs:
//   hardening_reach_driver IN OUT [--fail OP SKIP RANK] [--kill STEP RANK]
// --fail: after SKIP successful calls of client operation OP (connect, open, close, read, write,
//   flush, exists, delete, create_directory) the next one fails, through hdfs/hdfs_fault.h.
// --kill: the rank raises SIGKILL as it leaves the flag reduction at the head of superstep STEP, so
//   it dies mid-run while every other worker waits on it in the next collective. The hook sits in
//   this binary's MPI_Allreduce (the MPI profiling interface): no sleep, no race.
// --fail needs the local client's failure seam; a build against an installed client has no
// --fail.
#include <mpi.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "apps/reach/reach_worker.h"
#include "engine/globals.h"
#ifdef OSTRIN_HARDENING_FAULTS
#include "hdfs/hdfs_fault.h"
#endif
#include "runtime/workers.h"

namespace {

int kill_step = -1;
int kill_rank = -1;

#ifdef OSTRIN_HARDENING_FAULTS
bool parse_op(const char* name, HdfsOp& op) {
  static const struct {
    const char* name;
    HdfsOp op;
  } kOps[] = {{"connect", HDFS_OP_CONNECT},
              {"open", HDFS_OP_OPEN},
              {"close", HDFS_OP_CLOSE},
              {"read", HDFS_OP_READ},
              {"write", HDFS_OP_WRITE},
              {"flush", HDFS_OP_FLUSH},
              {"exists", HDFS_OP_EXISTS},
              {"delete", HDFS_OP_DELETE},
              {"create_directory", HDFS_OP_CREATE_DIRECTORY},
              {"list_directory", HDFS_OP_LIST_DIRECTORY}};
  for (const auto& o : kOps) {
    if (std::strcmp(name, o.name) == 0) {
      op = o.op;
      return true;
    }
  }
  return false;
}
#endif

[[noreturn]] void usage(const char* self) {
  std::fprintf(stderr, "usage: %s IN OUT [--fail OP SKIP RANK] [--kill STEP RANK]\n", self);
  std::exit(2);
}

}  // namespace

// The engine reduces the flag byte with the only MPI_BOR reduction of a run, once per superstep
// head, after the superstep number has grown.
extern "C" int MPI_Allreduce(const void* sendbuf, void* recvbuf, int count, MPI_Datatype datatype,
                             MPI_Op op, MPI_Comm comm) {
  const int rc = PMPI_Allreduce(sendbuf, recvbuf, count, datatype, op, comm);
  // Only once the reduction is complete: every worker, rank 0 among them, has then printed the
  // previous superstep's report and waits on this one in the next collective.
  if (op == MPI_BOR && _my_rank == kill_rank && global_step_num == kill_step) {
    std::fflush(stdout);
    std::raise(SIGKILL);
  }
  return rc;
}

int main(int argc, char** argv) {
  if (argc < 3) usage(argv[0]);
#ifdef OSTRIN_HARDENING_FAULTS
  bool fail = false;
  HdfsOp fail_op = HDFS_OP_CONNECT;
  int fail_skip = 0, fail_rank = -1;
#endif
  for (int i = 3; i < argc; ++i) {
#ifdef OSTRIN_HARDENING_FAULTS
    if (std::strcmp(argv[i], "--fail") == 0 && i + 3 < argc) {
      if (!parse_op(argv[i + 1], fail_op)) usage(argv[0]);
      fail = true;
      fail_skip = std::atoi(argv[i + 2]);
      fail_rank = std::atoi(argv[i + 3]);
      i += 3;
      continue;
    }
#endif
    if (std::strcmp(argv[i], "--kill") == 0 && i + 2 < argc) {
      kill_step = std::atoi(argv[i + 1]);
      kill_rank = std::atoi(argv[i + 2]);
      i += 2;
    } else {
      usage(argv[0]);
    }
  }
  init_workers();
#ifdef OSTRIN_HARDENING_FAULTS
  if (fail && _my_rank == fail_rank) hdfs_fail_next(fail_op, fail_skip, 1);
#endif
  const int status = ostrin_app_reach(argv[1], argv[2]);
  worker_finalize();
  return status;
}
