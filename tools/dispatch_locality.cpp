#include "tools/dispatch_locality.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/workers.h"
#include "tools/assign_steps.h"

namespace {

// The number after the first "_" of the base name, read as strtol reads base 10; strtol stops
// at the next "_" by itself, since "_" is neither blank, sign nor digit. Without any "_" the
// whole base name is read, which gives 0 when it starts with its "/". Kept as a long so that
// numbers beyond the int range are seen as such and not wrapped into range.
long workerNumber(const char* base) {
  const char* underscore = std::strchr(base, '_');
  return std::strtol(underscore != nullptr ? underscore + 1 : base, nullptr, 10);
}

// Each file to the worker its name gives while that worker stays within the average load; the
// rest by the least-loaded pick, in the size order.
struct ByNumber {
  template <class Record>
  void operator()(std::vector<Record>& records, int n, std::vector<std::string>* lists) const {
    long long total = 0;
    for (const Record& r : records) total += r.file_size;
    std::vector<long long> loads(n, 0);
    const long long average = total / n;
    std::sort(records.begin(), records.end());

    // Leftovers keep pointers to the records, so nothing is copied before it enters the result.
    std::vector<const Record*> leftover;
    for (const Record& r : records) {
      long w = workerNumber(rfind(recordName(r), '/'));
      if (w >= 0 && w < n && loads[w] + r.file_size <= average) {
        lists[w].push_back(recordName(r));
        loads[w] += r.file_size;
      } else {
        leftover.push_back(&r);
      }
    }
    for (const Record* r : leftover) pickLeastLoaded(*r, loads, lists);
  }
};

}  // namespace

const char* rfind(const char* s, char c) {
  const char* last = std::strrchr(s, c);
  return last != nullptr ? last : s;
}

std::vector<std::string>* dispatchLocality(const char* inDir, int numSlaves) {
  return assignDirectoryToArray(inDir, numSlaves, ByNumber());
}

std::vector<std::vector<std::string>>* dispatchLocality(const char* inDir) {
  return assignDirectoryToList(inDir, _num_workers, ByNumber());
}

std::vector<std::vector<std::string>>* dispatchLocality(std::vector<std::string> inDirs) {
  return dispatchLocalityPooled(std::move(inDirs), _num_workers);
}

std::vector<std::vector<std::string>>* dispatchLocalityPooled(std::vector<std::string> inDirs,
                                                              int numSlaves) {
  return assignPooledToList(inDirs, numSlaves, ByNumber());
}
