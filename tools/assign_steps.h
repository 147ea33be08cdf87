// Steps shared by the assignment by size and by worker number: the worker-count guard, the
// listing step, and the least-loaded pick. An assignment is handed around as a pointer to its
// first list, so the array shape and the growable shape (through data()) take the same code.
// Loads are signed 64-bit byte totals, one per worker, 0 at the start of a call.
#ifndef OSTRIN_TOOLS_ASSIGN_STEPS_H_
#define OSTRIN_TOOLS_ASSIGN_STEPS_H_

#include <string>
#include <vector>

#include "hdfs/hdfs.h"
#include "tools/sized_file.h"

// Ends the process with a message and exit status 255 when n < 1: no worker could take a file.
void requireWorkers(int n);

// Opens the call's HDFS connection, which stays open until the process ends: it is kept in a
// process-wide list, never closed.
hdfsFS connectForListing();

// Lists dir over fs; a failed listing prints "Failed to list directory %s!\n" and ends the
// process with exit status 255. An empty directory may give null with *count 0 (an installed
// client's answer); otherwise the caller frees the listing with hdfsFreeFileInfo(listing, *count).
hdfsFileInfo* listDirectory(hdfsFS fs, const char* dir, int* count);

// Appends a record for every entry of kind file, in listing order; directories are skipped and
// not descended into. The sizedFName records point into the listing.
void keepFiles(const hdfsFileInfo* listing, int count, std::vector<sizedFName>& records);
void keepFiles(const hdfsFileInfo* listing, int count, std::vector<sizedFString>& records);

// Lists each directory in order over one connection opened before the first (also when dirs is
// empty), copying the files' records and freeing each listing before the next is read.
std::vector<sizedFString> listPooled(const std::vector<std::string>& dirs);

// The worker with the smallest load; on equal loads the lowest number.
int leastLoaded(const std::vector<long long>& loads);

inline const char* recordName(const sizedFName& r) { return r.file_name; }
inline const char* recordName(const sizedFString& r) { return r.file_name.c_str(); }

// Gives the record to the least-loaded worker: a copy of its name goes into that worker's list.
template <class Record>
void pickLeastLoaded(const Record& record, std::vector<long long>& loads,
                     std::vector<std::string>* lists) {
  int w = leastLoaded(loads);
  lists[w].push_back(recordName(record));
  loads[w] += record.file_size;
}

// One assignment rule run over its input, in each shape of the result. `assign` is called as
// assign(records, n, lists) with sizedFName records (one directory, pointing into its listing,
// which is freed only after the last pick, so each name is copied once, into the result) or
// sizedFString records (several directories pooled). Each checks the worker count first.
template <class Assign>
void assignDirectory(const char* dir, int n, std::vector<std::string>* lists, Assign assign) {
  hdfsFS fs = connectForListing();
  int count = 0;
  hdfsFileInfo* listing = listDirectory(fs, dir, &count);
  std::vector<sizedFName> records;
  keepFiles(listing, count, records);
  assign(records, n, lists);
  if (listing != nullptr) hdfsFreeFileInfo(listing, count);
}

template <class Assign>
std::vector<std::string>* assignDirectoryToArray(const char* dir, int n, Assign assign) {
  requireWorkers(n);
  std::vector<std::string>* assignment = new std::vector<std::string>[n];
  assignDirectory(dir, n, assignment, assign);
  return assignment;
}

template <class Assign>
std::vector<std::vector<std::string>>* assignDirectoryToList(const char* dir, int n,
                                                             Assign assign) {
  requireWorkers(n);
  auto* assignment = new std::vector<std::vector<std::string>>(n);
  assignDirectory(dir, n, assignment->data(), assign);
  return assignment;
}

template <class Assign>
std::vector<std::vector<std::string>>* assignPooledToList(const std::vector<std::string>& dirs,
                                                          int n, Assign assign) {
  requireWorkers(n);
  auto* assignment = new std::vector<std::vector<std::string>>(n);
  std::vector<sizedFString> records = listPooled(dirs);
  assign(records, n, assignment->data());
  return assignment;
}

#endif  // OSTRIN_TOOLS_ASSIGN_STEPS_H_
