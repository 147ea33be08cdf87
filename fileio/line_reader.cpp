#include "fileio/line_reader.h"

#include <cstdlib>
#include <cstring>

#include "fileio/fail.h"

LineReader::LineReader(hdfsFS fs, hdfsFile file)
    : chunk_pos(0),
      chunk_len(0),
      fs(fs),
      file(file),
      last_chunk(false),
      line(nullptr),
      line_len(0),
      line_cap(4096) {
  fill();
  line = static_cast<char*>(malloc(static_cast<size_t>(line_cap)));
  if (line == nullptr) fileio_fail("Failed to allocate a line buffer!\n");
}

LineReader::~LineReader() { free(line); }

void LineReader::fill() {
  int got = 0;
  // A client may answer short before the end (at a block boundary); only a read of 0 bytes
  // marks the end, or the file would be cut silently.
  while (got < kChunkSize) {
    tSize n = hdfsRead(fs, file, chunk + got, kChunkSize - got);
    if (n == -1) fileio_fail("Read Failure!\n");
    if (n <= 0) break;
    got += n;
  }
  chunk_len = got;
  chunk_pos = 0;
  if (got < kChunkSize) last_chunk = true;
}

void LineReader::append(const char* bytes, int k) {
  if (static_cast<long long>(k) + line_len >= line_cap) {
    long long need = static_cast<long long>(k) + line_len;
    if (need >= kMaxLineCap) {
      fileio_fail("Line too long: %d bytes or more, the reader's limit!\n", kMaxLineCap);
    }
    int cap = line_cap;
    while (need >= cap) cap *= 2;
    char* grown = static_cast<char*>(realloc(line, static_cast<size_t>(cap)));
    if (grown == nullptr) fileio_fail("Failed to allocate a line buffer!\n");
    line = grown;
    line_cap = cap;
  }
  memcpy(line + line_len, bytes, static_cast<size_t>(k));
  line_len += k;
}

bool LineReader::takeUpToLineEnd() {
  const char* start = chunk + chunk_pos;
  const char* end =
      static_cast<const char*>(memchr(start, '\n', static_cast<size_t>(chunk_len - chunk_pos)));
  if (end == nullptr) {
    append(start, chunk_len - chunk_pos);
    chunk_pos = chunk_len;
    return false;
  }
  append(start, static_cast<int>(end - start));
  chunk_pos = static_cast<int>(end - chunk) + 1;
  // Refill as soon as the line end closes the chunk, so that the caller's loop sees last_chunk
  // when the file ends exactly at a chunk boundary.
  if (chunk_pos == chunk_len && !last_chunk) fill();
  return true;
}

void LineReader::readLine() {
  line_len = 0;
  if (chunk_pos == chunk_len) return;
  while (!takeUpToLineEnd()) {
    if (last_chunk) return;  // the file's last line, without a line end
    fill();
  }
}
