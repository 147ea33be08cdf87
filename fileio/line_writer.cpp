/*
 * Writes lines straight to a series of part files, rolling to the next before a line that would
 * pass the size limit, so no line is split between parts.
 */
#include "fileio/line_writer.h"

#include <string>

#include "fileio/connections.h"
#include "fileio/fail.h"

const char* newLine = "\n";

// Only the pointer to dir is kept, and later rolls and error messages read it, so the string must
// outlive the writer.
LineWriter::LineWriter(const char* dir, hdfsFS fs, int part_rank)
    : fs(fs), dir(dir), part_rank(part_rank), part_count(0), part_bytes(0), file(nullptr) {
  nextHdl();
}

LineWriter::~LineWriter() {
  if (hdfsFlush(fs, file) != 0) fileio_fail("Failed to 'flush' %s\n", dir);
  closeFile();
}

void LineWriter::closeFile() {
  // A client may commit a written file only when it is closed, so a failed close loses lines.
  if (hdfsCloseFile(fs, file) != 0) fileio_fail("Failed to close %s!\n", dir);
}

void LineWriter::nextHdl() {
  std::string name = "part_";
  if (part_rank >= 0) name += std::to_string(part_rank) + "_";
  // The count is used before it is raised: rank 3 opens part_3_0, then part_3_1; a negative rank
  // gives part_0.
  name += std::to_string(part_count);
  if (part_count > 0) {
    if (hdfsFlush(fs, file) != 0) fileio_fail("Failed to 'flush' %s\n", dir);
    closeFile();
  }
  part_bytes = 0;
  part_count++;
  std::string path = std::string(dir) + "/" + name;
  file = getWHandle(path.c_str(), fs);
}

void LineWriter::writeLine(const char* line, int len) {
  // The line feed is not counted here, so a line that fits exactly leaves the part at kPartLimit +
  // 1 bytes.
  if (static_cast<long long>(len) + part_bytes > kPartLimit) nextHdl();
  tSize n = hdfsWrite(fs, file, line, len);
  if (n == -1) fileio_fail("Failed to write file!\n");
  part_bytes += n;
  if (hdfsWrite(fs, file, newLine, 1) == -1) fileio_fail("Failed to create a new line!\n");
  part_bytes += 1;
}
