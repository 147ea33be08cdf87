#include "tools/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

int finishStandardOutput(const char* program, int status) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int reason = errno;
  // An earlier flush that failed leaves only the error flag: its reason is gone by now.
  if (flushed && !std::ferror(stdout)) return status;
  if (!flushed && reason != 0) {
    std::fprintf(stderr, "%s: failed to write standard output: %s\n", program,
                 std::strerror(reason));
  } else {
    std::fprintf(stderr, "%s: failed to write standard output\n", program);
  }
  return 255;
}
