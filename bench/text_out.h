// Fast text output for the benchmark programs: a large buffer flushed with plain write(2) calls,
// and decimal formatting by hand (no printf on the hot path). A TextOut owns its file descriptor;
// the caller reserves room with `room(n)` before appending at most n bytes through `cursor()`.
#ifndef OSTRIN_BENCH_TEXT_OUT_H_
#define OSTRIN_BENCH_TEXT_OUT_H_

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Writes the decimal digits of v at p and returns the end; two digits per step from a table.
inline char* put_uint(char* p, uint32_t v) {
  static const char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char tmp[10];
  char* t = tmp + 10;
  while (v >= 100) {
    const uint32_t r = v % 100;
    v /= 100;
    t -= 2;
    std::memcpy(t, kPairs + 2 * r, 2);
  }
  if (v >= 10) {
    t -= 2;
    std::memcpy(t, kPairs + 2 * v, 2);
  } else {
    *--t = static_cast<char>('0' + v);
  }
  const size_t n = static_cast<size_t>(tmp + 10 - t);
  std::memcpy(p, t, n);
  return p + n;
}

inline char* put_int(char* p, int32_t v) {
  if (v < 0) {
    *p++ = '-';
    return put_uint(p, static_cast<uint32_t>(-(static_cast<int64_t>(v))));
  }
  return put_uint(p, static_cast<uint32_t>(v));
}

class TextOut {
 public:
  static constexpr size_t kBufferBytes = size_t{8} << 20;

  explicit TextOut(const std::string& path) : path_(path), buf_(kBufferBytes) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd_ < 0) die("cannot create");
  }
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;
  ~TextOut() { close(); }

  // Makes sure that n more bytes fit; n must not exceed the buffer size.
  void room(size_t n) {
    if (len_ + n > buf_.size()) flush();
  }
  char* cursor() { return buf_.data() + len_; }
  void advance_to(char* end) { len_ = static_cast<size_t>(end - buf_.data()); }
  uint64_t bytes_written() const { return total_ + len_; }

  void close() {
    if (fd_ < 0) return;
    flush();
    if (::close(fd_) != 0) die("cannot close");
    fd_ = -1;
  }

 private:
  void flush() {
    const char* p = buf_.data();
    size_t left = len_;
    while (left > 0) {
      const ssize_t n = ::write(fd_, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) die("cannot write");
      p += n;
      left -= static_cast<size_t>(n);
    }
    total_ += len_;
    len_ = 0;
  }
  [[noreturn]] void die(const char* what) {
    std::fprintf(stderr, "%s %s: %s\n", what, path_.c_str(), std::strerror(errno));
    std::exit(1);
  }

  std::string path_;
  std::vector<char> buf_;
  size_t len_ = 0;
  uint64_t total_ = 0;
  int fd_ = -1;
};

#endif  // OSTRIN_BENCH_TEXT_OUT_H_
