// Collects text in memory and writes it out in pieces of 8 MiB or more, into one file or into
// rolling part files ("part_<n>", or "part_<rank>_<n>" with a rank of 0 or more). The user calls
// check() before each piece of text it appends; a check that finds 8388608 bytes or more
// pending writes them all and, in part mode, rolls to the next part. Text reaches the file in
// append order and one write() is never split between parts. The writer owns its file and the
// pending text, not the connection or the path string, which must outlive it. Failures print
// their message and end the process with exit status 255; pending text is then lost.
#ifndef OSTRIN_FILEIO_BUFFERED_WRITER_H_
#define OSTRIN_FILEIO_BUFFERED_WRITER_H_

#include <string>

#include "hdfs/hdfs.h"

struct BufferedWriter {
  static constexpr size_t kWriteThreshold = 8388607;  // write out once pending exceeds this

  hdfsFS fs;
  const char* path;     // the file (one-file mode) or the directory (part mode)
  int part_rank;        // -1: one file, never rolled
  int part_count;       // parts opened so far, the number of the next part
  std::string pending;  // appended and not yet written; clearing keeps its capacity
  hdfsFile file;

  // One file at path, opened (created or truncated) at once.
  BufferedWriter(const char* path, hdfsFS fs);
  // Part files in the directory path; the first part is opened at once.
  BufferedWriter(const char* path, hdfsFS fs, int part_rank);
  // Writes what is pending (also nothing), flushes and closes; the connection stays open.
  ~BufferedWriter();
  BufferedWriter(const BufferedWriter&) = delete;
  BufferedWriter& operator=(const BufferedWriter&) = delete;

  // Appends the string's bytes; writes nothing to the file.
  void write(const char* text);
  void check();
  // Closes the current part, if any, and opens the next.
  void nextHdl();

 private:
  // Room past the threshold for the text appended just before the check that writes it.
  static constexpr size_t kPendingSlack = 65536;

  void closeFile();
  void reservePending();
  void writePending();
};

#endif  // OSTRIN_FILEIO_BUFFERED_WRITER_H_
