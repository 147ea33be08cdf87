// ostrin-assign: prints which worker of an N-worker job reads which file of the given
// directories, by size balance or by the worker number in the file names. It plans a job from
// outside, so it never starts the worker runtime and passes N itself.
// Exit status: 0 printed, 2 usage error, 255 when a directory cannot be listed, memory runs out
// or the assignment cannot be written.
#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "tools/dispatch_locality.h"
#include "tools/dispatch_ran.h"
#include "tools/report_assignment.h"
#include "tools/standard_output.h"

namespace {

const char kUsage[] = "Usage: ostrin-assign [--by-name] -n WORKERS DIR...\n";

// The most workers planned for: 2^24, above the largest MPI jobs ever run (a few million
// processes). The assignment holds about 32 bytes a worker (its list and its load), so the limit
// costs half a GiB at most, where a mistyped count of a billion would take tens of GiB before
// the first line is printed.
const long kMaxWorkers = 1L << 24;

void printHelp() {
  std::fputs(kUsage, stdout);
  std::fputs(
      "Print the assignment of the files in the directories DIR... to WORKERS workers, one\n"
      "\"====== Rank i ======\" line per worker followed by its files. Files of all directories\n"
      "are pooled; sub-directories are skipped. By default the largest file goes first, each to\n"
      "the worker with the fewest bytes so far.\n"
      "\n"
      "  -n, --workers WORKERS  number of workers, 1 to 16777216\n"
      "      --by-name          give each file to the worker numbered after the first '_' of its\n"
      "                         name (part_3 to worker 3) while that worker stays within the\n"
      "                         average load; the other files go by size as above\n"
      "  -h, --help             show this help and exit\n"
      "\n"
      "Exit status: 0 when the assignment was printed, 2 on a usage error, 255 when a\n"
      "directory cannot be listed, memory runs out or the assignment cannot be written.\n",
      stdout);
}

int usageError(const char* message) {
  if (message != nullptr) std::fprintf(stderr, "ostrin-assign: %s\n", message);
  std::fputs(kUsage, stderr);
  std::fputs("Try 'ostrin-assign --help' for more information.\n", stderr);
  return 2;
}

// A whole decimal number from 1 to kMaxWorkers; otherwise a message and the usage error.
int parseWorkers(const char* text, int& workers) {
  errno = 0;
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || n < 1) {
    std::fprintf(stderr,
                 "ostrin-assign: invalid worker count '%s': need a whole number of at least 1\n",
                 text);
    return usageError(nullptr);
  }
  if (errno == ERANGE || n > kMaxWorkers) {
    std::fprintf(stderr, "ostrin-assign: too many workers '%s': at most %ld\n", text, kMaxWorkers);
    return usageError(nullptr);
  }
  workers = static_cast<int>(n);
  return 0;
}

// Prints the assignment of the files in dirs to the workers.
void assign(const std::vector<std::string>& dirs, int workers, bool byName) {
  if (dirs.size() == 1) {
    std::vector<std::string>* lists =
        byName ? dispatchLocality(dirs[0].c_str(), workers) : dispatchRan(dirs[0].c_str(), workers);
    reportAssignment(lists, workers);
    delete[] lists;
  } else {
    std::vector<std::vector<std::string>>* lists =
        byName ? dispatchLocalityPooled(dirs, workers) : dispatchRanPooled(dirs, workers);
    reportAssignment(lists->data(), workers);
    delete lists;
  }
}

}  // namespace

int main(int argc, char** argv) {
  enum { kByName = 256 };
  static const option kOptions[] = {{"workers", required_argument, nullptr, 'n'},
                                    {"by-name", no_argument, nullptr, kByName},
                                    {"help", no_argument, nullptr, 'h'},
                                    {nullptr, 0, nullptr, 0}};
  int workers = 0;
  bool byName = false;
  int opt;
  while ((opt = getopt_long(argc, argv, "n:h", kOptions, nullptr)) != -1) {
    switch (opt) {
      case 'n':
        if (int status = parseWorkers(optarg, workers)) return status;
        break;
      case kByName:
        byName = true;
        break;
      case 'h':
        printHelp();
        return finishStandardOutput("ostrin-assign", 0);
      default:  // getopt_long has named the bad option already.
        return usageError(nullptr);
    }
  }
  if (workers == 0) return usageError("missing worker count (-n WORKERS)");
  if (optind == argc) return usageError("missing directory");

  try {
    assign(std::vector<std::string>(argv + optind, argv + argc), workers, byName);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "ostrin-assign: out of memory for the assignment to %d workers\n",
                 workers);
    return 255;
  }
  return finishStandardOutput("ostrin-assign", 0);
}
