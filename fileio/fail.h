// How file access gives up: one message on standard error, then the process ends at once with
// exit status 255. Standard streams are flushed; nothing else is closed or cleaned up, and no
// exit handler or static destructor runs.
#ifndef OSTRIN_FILEIO_FAIL_H_
#define OSTRIN_FILEIO_FAIL_H_

[[noreturn]] void fileio_fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The silent variant, for checks called without their messages.
[[noreturn]] void fileio_exit();

#endif  // OSTRIN_FILEIO_FAIL_H_
