// Lets a fuzz target run code that ends the process on bad input. The target is linked with
// -Wl,--wrap=exit, so that every call of exit in its own objects reaches __wrap_exit; while
// catch_exit runs its body, that call jumps back into catch_exit with the status instead of
// ending the process, and standard error is collected in memory. Outside catch_exit, exit is
// the real one.
// Sound only when the frames that the jump leaves hold no objects with destructors: the code
// under test may fail from inside its own functions (which hold plain values at those points),
// while every object it works on belongs to the caller of catch_exit and is destroyed normally
// there. The sanitizers see the jump (ASan unpoisons the stack it leaves), and the fuzzer's leak
// check would report any object that such a jump leaked.
#ifndef OSTRIN_TESTS_FUZZ_CATCH_EXIT_H_
#define OSTRIN_TESTS_FUZZ_CATCH_EXIT_H_

#include <functional>
#include <string>

struct CaughtExit {
  bool exited = false;  // the body called exit
  int status = 0;       // its status
  std::string err;      // what the body wrote to standard error
};

CaughtExit catch_exit(const std::function<void()>& body);

// Aborts, so that the fuzzer keeps the input, unless the body exited with `status` and what it
// wrote to standard error passes `err_ok` (described by `expected` in the report).
void expect_exit(const CaughtExit& end, int status,
                 const std::function<bool(const std::string&)>& err_ok, const std::string& expected,
                 const char* what);

// The same with exactly `err` on standard error.
inline void expect_exit(const CaughtExit& end, int status, const std::string& err,
                        const char* what) {
  expect_exit(
      end, status, [&](const std::string& e) { return e == err; }, err, what);
}

#endif  // OSTRIN_TESTS_FUZZ_CATCH_EXIT_H_
