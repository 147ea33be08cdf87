#include "fileio/fail.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void fileio_fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fileio_exit();
}

void fileio_exit() { exit(-1); }
