/*
 * Turns a call of exit inside a body into a return value. catch_exit points armed at its own jump
 * buffer and runs the body; __wrap_exit stores the status and jumps back, or passes on to the real
 * exit when nothing is armed. The two share file-level variables, so bodies must not nest or run
 * in parallel.
 */
#include "tests/fuzz/catch_exit.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

namespace {

sigjmp_buf* armed = nullptr;
int caught_status = 0;

}  // namespace

extern "C" [[noreturn]] void __real_exit(int status);

extern "C" [[noreturn]] void __wrap_exit(int status) {
  if (armed != nullptr) {
    // Disarmed before the jump, so a later exit is the real one and no pointer to catch_exit's
    // frame outlives it.
    sigjmp_buf* back = armed;
    armed = nullptr;
    caught_status = status;
    siglongjmp(*back, 1);
  }
  __real_exit(status);
}

CaughtExit catch_exit(const std::function<void()>& body) {
  CaughtExit end;
  char* text = nullptr;
  size_t text_len = 0;
  FILE* collected = open_memstream(&text, &text_len);
  if (collected == nullptr) std::abort();
  FILE* const saved = stderr;
  sigjmp_buf env;
  // glibc's stderr is a plain variable; the code under test reads it at each call.
  stderr = collected;
  // Returns 0 when first called and 1 when __wrap_exit jumps here.
  if (sigsetjmp(env, 0) == 0) {
    armed = &env;
    body();
    armed = nullptr;
  } else {
    end.exited = true;
    end.status = caught_status;
  }
  stderr = saved;
  // The memory stream brings text and text_len up to date on a flush or close, so it is closed
  // before they are read; the buffer is then ours to free.
  std::fclose(collected);
  end.err.assign(text, text_len);
  std::free(text);
  return end;
}

void expect_exit(const CaughtExit& end, int status,
                 const std::function<bool(const std::string&)>& err_ok, const std::string& expected,
                 const char* what) {
  if (end.exited && end.status == status && err_ok(end.err)) return;
  if (end.exited) {
    std::fprintf(stderr,
                 "%s: expected exit status %d with standard error\n  \"%s\"\n"
                 "but got exit status %d with standard error\n  \"%s\"\n",
                 what, status, expected.c_str(), end.status, end.err.c_str());
  } else {
    std::fprintf(stderr,
                 "%s: expected exit status %d with standard error\n  \"%s\"\n"
                 "but the code returned, with standard error\n  \"%s\"\n",
                 what, status, expected.c_str(), end.err.c_str());
  }
  std::abort();
}
