/*
 * Turns HDFS directories into records of file name and size, and finds the worker that should get
 * the next file. listPooled chains the steps: one connection, then a listing per directory,
 * filtered by keepFiles and freed. Failed listings and bad worker counts end the process, so
 * callers get no error value to check.
 */
#include "tools/assign_steps.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "fileio/connections.h"

void requireWorkers(int n) {
  if (n < 1) {
    std::fprintf(stderr, "Worker count %d is below 1!\n", n);
    std::exit(255);
  }
}

hdfsFS connectForListing() {
  // Allocated once and never freed, so that the connections stay reachable to the end.
  static std::vector<hdfsFS>* open = new std::vector<hdfsFS>;
  open->push_back(getHdfsFS());
  return open->back();
}

hdfsFileInfo* listDirectory(hdfsFS fs, const char* dir, int* count) {
  *count = 0;
  // Cleared first, since a value left by an earlier call would make an empty directory look like a
  // failed listing.
  errno = 0;
  hdfsFileInfo* listing = hdfsListDirectory(fs, dir, count);
  // An installed client lists an empty directory as null and leaves errno 0.
  if (listing == nullptr && errno != 0) {
    std::fprintf(stderr, "Failed to list directory %s!\n", dir);
    std::exit(255);
  }
  return listing;
}

void keepFiles(const hdfsFileInfo* listing, int count, std::vector<sizedFName>& records) {
  for (int i = 0; i < count; i++) {
    if (listing[i].mKind == kObjectKindFile) {
      records.push_back(sizedFName{listing[i].mName, static_cast<long long>(listing[i].mSize)});
    }
  }
}

void keepFiles(const hdfsFileInfo* listing, int count, std::vector<sizedFString>& records) {
  for (int i = 0; i < count; i++) {
    if (listing[i].mKind == kObjectKindFile) {
      records.push_back(sizedFString{listing[i].mName, static_cast<long long>(listing[i].mSize)});
    }
  }
}

std::vector<sizedFString> listPooled(const std::vector<std::string>& dirs) {
  hdfsFS fs = connectForListing();
  std::vector<sizedFString> records;
  for (const std::string& dir : dirs) {
    int count = 0;
    hdfsFileInfo* listing = listDirectory(fs, dir.c_str(), &count);
    // A null listing comes with count 0, so the loop inside never touches it.
    keepFiles(listing, count, records);
    if (listing != nullptr) hdfsFreeFileInfo(listing, count);
  }
  return records;
}

int leastLoaded(const std::vector<long long>& loads) {
  int best = 0;
  for (int w = 1; w < static_cast<int>(loads.size()); w++) {
    // Strictly less keeps the lower number on ties: loads 5, 3, 3 give worker 1.
    if (loads[w] < loads[best]) best = w;
  }
  return best;
}
