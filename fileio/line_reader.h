// Reads a text file line by line in 64 KiB chunks. Only byte 10 ends a line; it is not stored,
// and every other byte (CR and NUL included) belongs to the line. Between calls
// 0 <= chunk_pos <= chunk_len <= 65536, and line_len < line_cap, so the caller may put a NUL at
// line[line_len]. last_chunk is set once a chunk came back short, which happens only at the end
// of the file. The reader owns `line` (malloc'd), not the connection or the file:
//   LineReader r(fs, file);
//   while (!(r.chunk_pos == r.chunk_len && r.last_chunk)) { r.readLine(); use(r.line, r.line_len);
//   }
// A read failure prints "Read Failure!" and ends the process with exit status 255; so does a
// line of 1 GiB or more.
#ifndef OSTRIN_FILEIO_LINE_READER_H_
#define OSTRIN_FILEIO_LINE_READER_H_

#include "hdfs/hdfs.h"

struct LineReader {
  static constexpr int kChunkSize = 65536;
  // line_cap doubles from 4096 as a signed 32-bit count; a line must stay below its top value.
  static constexpr int kMaxLineCap = 1 << 30;

  char chunk[kChunkSize];
  int chunk_pos;
  int chunk_len;
  hdfsFS fs;
  hdfsFile file;
  bool last_chunk;
  char* line;
  int line_len;
  int line_cap;

  // Reads the first chunk.
  LineReader(hdfsFS fs, hdfsFile file);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Reads the next chunk, asking again after a short read until the chunk is full or the file
  // has ended.
  void fill();
  // Reads the next line into line/line_len.
  void readLine();

 private:
  void append(const char* bytes, int k);
  // Takes the bytes from chunk_pos up to a line end into the line; false when the chunk held
  // none, and then the whole rest of it was taken.
  bool takeUpToLineEnd();
};

#endif  // OSTRIN_FILEIO_LINE_READER_H_
