#include "fileio/fail.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>

void fileio_fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fileio_exit();
}

// Ends on the spot: what was printed so far is kept, but no exit handler or static destructor
// runs, since the failing caller leaves its connections and files open by design (and a leak
// checker at exit would report them as faults of their own).
void fileio_exit() {
  fflush(nullptr);
  _exit(255);
}
