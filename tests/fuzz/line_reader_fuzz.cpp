// LineReader over arbitrary bytes and arbitrary chunkings. The reader runs against a stand-in for
// the client's hdfsRead that serves a file from memory in the read sizes the input picks (short
// reads before the end included), and its lines must be those of a plain split of the file at
// byte 10, with the reader's invariants holding after every line. Input layout:
//   k = byte 0 % 8; k read sizes of 2 bytes each (1 to 65536, used in turn; none: full reads);
//   2 bytes P and 1 byte L: the file starts with P * 3 bytes of lines of 32 * L + 31 letters
//   (L = 255: one run without line ends), which carries the rest of the input across chunk
//   boundaries;
//   the rest of the input ends the file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fileio/line_reader.h"
#include "hdfs/hdfs.h"

namespace {

struct MemoryFile {
  std::string bytes;
  size_t pos = 0;
  std::vector<int> read_sizes;
  size_t next_size = 0;
};

MemoryFile* current = nullptr;

[[noreturn]] void mismatch(const char* what, size_t line) {
  std::fprintf(stderr, "LineReader disagrees with a plain split at line %zu: %s\n", line, what);
  std::abort();
}

}  // namespace

// The one client call the reader makes.
extern "C" tSize hdfsRead(hdfsFS, hdfsFile, void* buffer, tSize length) {
  MemoryFile& f = *current;
  size_t n = std::min(static_cast<size_t>(length), f.bytes.size() - f.pos);
  if (!f.read_sizes.empty()) {
    n = std::min(n, static_cast<size_t>(f.read_sizes[f.next_size]));
    f.next_size = (f.next_size + 1) % f.read_sizes.size();
  }
  std::memcpy(buffer, f.bytes.data() + f.pos, n);
  f.pos += n;
  return static_cast<tSize>(n);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t at = 0;
  auto byte = [&]() -> unsigned { return at < size ? data[at++] : 0; };
  MemoryFile file;
  const unsigned k = byte() % 8;
  for (unsigned i = 0; i < k; ++i) {
    const unsigned lo = byte(), hi = byte();
    file.read_sizes.push_back(static_cast<int>(lo | hi << 8) + 1);
  }
  const unsigned lo = byte(), hi = byte();
  const size_t filler = static_cast<size_t>(lo | hi << 8) * 3;
  const unsigned run = byte();
  file.bytes.assign(filler, 'a');
  if (run != 255) {
    const size_t period = run * 32 + 32;
    for (size_t i = period - 1; i < filler; i += period) file.bytes[i] = '\n';
  }
  file.bytes.append(reinterpret_cast<const char*>(data) + at, size - at);

  // The plain split, taken line by line as the reader goes: every line end closes a line; bytes
  // after the last one form a last line.
  const std::string& bytes = file.bytes;
  size_t split_at = 0;
  auto next_line = [&](size_t& begin, size_t& len) {
    if (split_at == bytes.size()) return false;
    const size_t end = std::min(bytes.find('\n', split_at), bytes.size());
    begin = split_at;
    len = end - split_at;
    split_at = end == bytes.size() ? end : end + 1;
    return true;
  };

  current = &file;
  {
    LineReader r(nullptr, nullptr);
    size_t got = 0, longest = 0;
    while (!(r.chunk_pos == r.chunk_len && r.last_chunk)) {
      size_t begin, len;
      if (!next_line(begin, len)) mismatch("a line more than the file holds", got);
      r.readLine();
      if (!(0 <= r.chunk_pos && r.chunk_pos <= r.chunk_len &&
            r.chunk_len <= LineReader::kChunkSize)) {
        mismatch("chunk positions out of order", got);
      }
      if (r.line_len >= r.line_cap) mismatch("no room behind the line", got);
      if (static_cast<size_t>(r.line_len) != len ||
          std::memcmp(r.line, bytes.data() + begin, len) != 0) {
        mismatch("line content", got);
      }
      longest = std::max(longest, len);
      // The buffer doubles from 4096 only as far as the longest line needs.
      size_t cap = 4096;
      while (cap <= longest) cap *= 2;
      if (static_cast<size_t>(r.line_cap) != cap) mismatch("line buffer size", got);
      ++got;
    }
    size_t begin, len;
    if (next_line(begin, len)) mismatch("the loop ended before the last line", got);
    if (file.pos != file.bytes.size()) mismatch("bytes left unread", got);
  }
  current = nullptr;
  return 0;
}
