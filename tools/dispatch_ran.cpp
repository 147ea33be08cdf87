#include "tools/dispatch_ran.h"

#include <algorithm>

#include "runtime/workers.h"
#include "tools/assign_steps.h"

namespace {

template <class Record>
void assignBySize(std::vector<Record>& records, int n, std::vector<std::string>* lists) {
  std::sort(records.begin(), records.end());
  std::vector<long long> loads(n, 0);
  for (const Record& r : records) pickLeastLoaded(r, loads, lists);
}

// The one-directory work; the records point into the listing, so it is freed only after the
// last pick and each name is copied once, into the result.
void dispatchOne(const char* inDir, int n, std::vector<std::string>* lists) {
  hdfsFS fs = connectForListing();
  int count = 0;
  hdfsFileInfo* listing = listDirectory(fs, inDir, &count);
  std::vector<sizedFName> records;
  keepFiles(listing, count, records);
  assignBySize(records, n, lists);
  hdfsFreeFileInfo(listing, count);
}

}  // namespace

std::vector<std::string>* dispatchRan(const char* inDir, int numSlaves) {
  requireWorkers(numSlaves);
  std::vector<std::string>* assignment = new std::vector<std::string>[numSlaves];
  dispatchOne(inDir, numSlaves, assignment);
  return assignment;
}

std::vector<std::vector<std::string>>* dispatchRan(const char* inDir) {
  requireWorkers(_num_workers);
  auto* assignment = new std::vector<std::vector<std::string>>(_num_workers);
  dispatchOne(inDir, _num_workers, assignment->data());
  return assignment;
}

std::vector<std::vector<std::string>>* dispatchRan(std::vector<std::string> inDirs) {
  return dispatchRanPooled(std::move(inDirs), _num_workers);
}

std::vector<std::vector<std::string>>* dispatchRanPooled(std::vector<std::string> inDirs,
                                                         int numSlaves) {
  requireWorkers(numSlaves);
  auto* assignment = new std::vector<std::vector<std::string>>(numSlaves);
  std::vector<sizedFString> records = listPooled(inDirs);
  assignBySize(records, numSlaves, assignment->data());
  return assignment;
}
