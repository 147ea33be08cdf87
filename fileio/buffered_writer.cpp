#include "fileio/buffered_writer.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "fileio/connections.h"
#include "fileio/fail.h"

BufferedWriter::BufferedWriter(const char* path, hdfsFS fs)
    : fs(fs), path(path), part_rank(-1), part_count(0), file(nullptr) {
  reservePending();
  file = getWHandle(path, fs);
}

BufferedWriter::BufferedWriter(const char* path, hdfsFS fs, int part_rank)
    : fs(fs), path(path), part_rank(part_rank), part_count(0), file(nullptr) {
  reservePending();
  nextHdl();
}

BufferedWriter::~BufferedWriter() {
  writePending();
  if (hdfsFlush(fs, file) != 0) fileio_fail("Failed to 'flush' %s\n", path);
  closeFile();
}

void BufferedWriter::closeFile() {
  // A client may commit a written file only when it is closed, so a failed close loses text.
  if (hdfsCloseFile(fs, file) != 0) fileio_fail("Failed to close %s!\n", path);
}

void BufferedWriter::reservePending() {
  // All that one piece holds, at once: growing by doubling would copy it and, for a moment, hold
  // it twice. Pages of the reserve that no text reaches are never touched, so a short output
  // costs no memory for it.
  pending.reserve(kWriteThreshold + kPendingSlack);
}

void BufferedWriter::write(const char* text) { pending.append(text, strlen(text)); }

void BufferedWriter::check() {
  if (pending.size() <= kWriteThreshold) return;
  writePending();
  if (part_rank != -1) nextHdl();
}

void BufferedWriter::nextHdl() {
  std::string name = part_rank < 0
                         ? "part_" + std::to_string(part_count)
                         : "part_" + std::to_string(part_rank) + "_" + std::to_string(part_count);
  if (part_count > 0) {
    if (hdfsFlush(fs, file) != 0) fileio_fail("Failed to 'flush' %s\n", path);
    closeFile();
  }
  part_count++;
  std::string joined = std::string(path) + "/" + name;
  file = getWHandle(joined.c_str(), fs);
}

void BufferedWriter::writePending() {
  // One call for all that is pending, as long as its length fits the client's 32-bit count.
  size_t done = 0;
  do {
    size_t piece = std::min(pending.size() - done, static_cast<size_t>(INT_MAX));
    if (hdfsWrite(fs, file, pending.data() + done, static_cast<tSize>(piece)) == -1) {
      fileio_fail("Failed to write file!\n");
    }
    done += piece;
  } while (done < pending.size());
  pending.clear();
}
