// ostrin-assign: prints which worker of an N-worker job reads which file of the given
// directories, by size balance or by the worker number in the file names. It plans a job from
// outside, so it never starts the worker runtime and passes N itself.
// Exit status: 0 printed, 2 usage error, 255 when a directory cannot be listed.
#include <getopt.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/dispatch_locality.h"
#include "tools/dispatch_ran.h"
#include "tools/report_assignment.h"

namespace {

const char kUsage[] = "Usage: ostrin-assign [--by-name] -n WORKERS DIR...\n";

void printHelp() {
  std::fputs(kUsage, stdout);
  std::fputs(
      "Print the assignment of the files in the directories DIR... to WORKERS workers, one\n"
      "\"====== Rank i ======\" line per worker followed by its files. Files of all directories\n"
      "are pooled; sub-directories are skipped. By default the largest file goes first, each to\n"
      "the worker with the fewest bytes so far.\n"
      "\n"
      "  -n, --workers WORKERS  number of workers, at least 1\n"
      "      --by-name          give each file to the worker numbered after the first '_' of its\n"
      "                         name (part_3 to worker 3) while that worker stays within the\n"
      "                         average load; the other files go by size as above\n"
      "  -h, --help             show this help and exit\n"
      "\n"
      "Exit status: 0 when the assignment was printed, 2 on a usage error, 255 when a\n"
      "directory cannot be listed.\n",
      stdout);
}

int usageError(const char* message) {
  if (message != nullptr) std::fprintf(stderr, "ostrin-assign: %s\n", message);
  std::fputs(kUsage, stderr);
  std::fputs("Try 'ostrin-assign --help' for more information.\n", stderr);
  return 2;
}

// A whole decimal number from 1 to INT_MAX, or -1.
int parseWorkers(const char* text) {
  errno = 0;
  char* end = nullptr;
  long n = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE || n < 1 || n > INT_MAX) return -1;
  return static_cast<int>(n);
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
        workers = parseWorkers(optarg);
        if (workers < 0) {
          std::fprintf(stderr,
                       "ostrin-assign: invalid worker count '%s': need a whole number"
                       " of at least 1\n",
                       optarg);
          return usageError(nullptr);
        }
        break;
      case kByName:
        byName = true;
        break;
      case 'h':
        printHelp();
        return 0;
      default:  // getopt_long has named the bad option already.
        return usageError(nullptr);
    }
  }
  if (workers == 0) return usageError("missing worker count (-n WORKERS)");
  if (optind == argc) return usageError("missing directory");

  if (argc - optind == 1) {
    std::vector<std::string>* lists =
        byName ? dispatchLocality(argv[optind], workers) : dispatchRan(argv[optind], workers);
    reportAssignment(lists, workers);
    delete[] lists;
  } else {
    std::vector<std::string> dirs(argv + optind, argv + argc);
    std::vector<std::vector<std::string>>* lists =
        byName ? dispatchLocalityPooled(dirs, workers) : dispatchRanPooled(dirs, workers);
    reportAssignment(lists->data(), workers);
    delete lists;
  }
  return 0;
}
