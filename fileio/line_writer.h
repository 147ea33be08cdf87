// Writes lines straight through into rolling part files in one directory: "part_<n>", or
// "part_<rank>_<n>" when a rank of 0 or more is given, n counted from 0. A part holds at most
// 8388608 bytes, line ends included, unless one line alone is longer: such a line gets a part
// of its own. The first part is opened at construction. The writer owns its open part, not the
// connection or the directory string, which must outlive it. Failures print their message and
// end the process with exit status 255.
#ifndef OSTRIN_FILEIO_LINE_WRITER_H_
#define OSTRIN_FILEIO_LINE_WRITER_H_

#include "hdfs/hdfs.h"

// The line end written after every line: "\n".
extern const char* newLine;

struct LineWriter {
  static constexpr int kPartLimit = 8388607;  // a line that would cross this starts a new part

  hdfsFS fs;
  const char* dir;
  int part_rank;   // -1: no rank in the part names
  int part_count;  // parts opened so far, the number of the next part
  int part_bytes;  // bytes written to the current part
  hdfsFile file;   // the current part

  LineWriter(const char* dir, hdfsFS fs, int part_rank);
  // Flushes and closes the current part; the connection stays open.
  ~LineWriter();
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  // Closes the current part, if any, and opens the next.
  void nextHdl();
  // Writes len bytes and then the line end.
  void writeLine(const char* line, int len);

 private:
  void closeFile();
};

#endif  // OSTRIN_FILEIO_LINE_WRITER_H_
