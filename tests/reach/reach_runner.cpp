// The reach executable's main with the two directories taken from the command line, so that the
// end-to-end tests can run the query on inputs they write. Test-only: reach reads no argument.
#include <cstdio>

#include "apps/reach/reach_worker.h"
#include "runtime/workers.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s INPUT_DIR OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  init_workers();
  const int status = ostrin_app_reach(argv[1], argv[2]);
  worker_finalize();
  return status;
}
