/*
 * Spreads files over workers by passing BySize to the helpers in assign_steps, which check the
 * worker count, list the files and call it on the records.
 */
#include "tools/dispatch_ran.h"

#include <algorithm>

#include "runtime/workers.h"
#include "tools/assign_steps.h"

namespace {

// Largest file first, each to the least-loaded worker.
struct BySize {
  template <class Record>
  void operator()(std::vector<Record>& records, int n, std::vector<std::string>* lists) const {
    std::sort(records.begin(), records.end());
    // Sizes 50, 30, 20, 10 on two workers: 50 goes to worker 0, 30 and 20 to worker 1, and at 50
    // each the tie gives 10 to worker 0.
    std::vector<long long> loads(n, 0);
    for (const Record& r : records) pickLeastLoaded(r, loads, lists);
  }
};

}  // namespace

std::vector<std::string>* dispatchRan(const char* inDir, int numSlaves) {
  return assignDirectoryToArray(inDir, numSlaves, BySize());
}

std::vector<std::vector<std::string>>* dispatchRan(const char* inDir) {
  return assignDirectoryToList(inDir, _num_workers, BySize());
}

std::vector<std::vector<std::string>>* dispatchRan(std::vector<std::string> inDirs) {
  return dispatchRanPooled(std::move(inDirs), _num_workers);
}

std::vector<std::vector<std::string>>* dispatchRanPooled(std::vector<std::string> inDirs,
                                                         int numSlaves) {
  return assignPooledToList(inDirs, numSlaves, BySize());
}
