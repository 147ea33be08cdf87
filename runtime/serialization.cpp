/*
 * Holds the rarely taken paths of both streams: moving a writer's bytes to another buffer, and
 * ending the process when a reader asks for more than is left.
 */
#include "runtime/serialization.h"

#include <cstdio>
#include <cstdlib>

void ibinstream::reallocate(size_t capacity) {
  char* bytes = new char[capacity];
  // A fresh stream has a null buffer, which memcpy must not receive even for zero bytes.
  if (size_ != 0) std::memcpy(bytes, bytes_, size_);
  delete[] bytes_;
  bytes_ = bytes;
  capacity_ = capacity;
}

void obinstream::overrun(size_t n) const {
  std::fprintf(stderr,
               "obinstream: reading %zu bytes at position %zu runs past the end of the %zu-byte "
               "stream\n",
               n, cursor_, length_);
  std::exit(255);
}

void obinstream::overrun_items(size_t count, size_t width) const {
  std::fprintf(stderr,
               "obinstream: a list of %zu item%s of %zu byte%s each runs past the end of the "
               "%zu-byte stream (position %zu)\n",
               count, count == 1 ? "" : "s", width, width == 1 ? "" : "s", length_, cursor_);
  std::exit(255);
}
