// ostrin-put: copies a local text file into a new directory as part files, for use as the input
// of a job. Exit status: 0 copied, 1 refused (nothing changed), 2 usage error, 255 file failure.
#include <getopt.h>

#include <cstdio>

#include "tools/standard_output.h"
#include "tools/upload.h"

namespace {

const char kUsage[] = "Usage: ostrin-put [-f] LOCAL_FILE DIR\n";

void printHelp() {
  std::fputs(kUsage, stdout);
  std::fputs(
      "Copy the local text file LOCAL_FILE into the new directory DIR, line by line, as part\n"
      "files part_0, part_1, ... of at most 8 MiB each.\n"
      "\n"
      "  -f, --force  replace DIR when it already exists and holds nothing but files\n"
      "               named part_* and _SUCCESS (an earlier upload's or run's output)\n"
      "  -h, --help   show this help and exit\n"
      "\n"
      "Exit status: 0 when the file was copied, 1 when DIR exists (without -f), holds\n"
      "anything else (with -f) or holds LOCAL_FILE, 2 on a usage error, 255 when a file\n"
      "operation failed (a LOCAL_FILE that cannot be read changes nothing).\n",
      stdout);
}

int usageError(const char* message) {
  if (message != nullptr) std::fprintf(stderr, "ostrin-put: %s\n", message);
  std::fputs(kUsage, stderr);
  std::fputs("Try 'ostrin-put --help' for more information.\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  static const option kOptions[] = {{"force", no_argument, nullptr, 'f'},
                                    {"help", no_argument, nullptr, 'h'},
                                    {nullptr, 0, nullptr, 0}};
  bool force = false;
  int opt;
  while ((opt = getopt_long(argc, argv, "fh", kOptions, nullptr)) != -1) {
    switch (opt) {
      case 'f':
        force = true;
        break;
      case 'h':
        printHelp();
        return finishStandardOutput("ostrin-put", 0);
      default:  // getopt_long has named the bad option already.
        return usageError(nullptr);
    }
  }
  if (argc - optind != 2) {
    return usageError(argc - optind < 2 ? "missing operand" : "too many operands");
  }
  return uploadTextFile(argv[optind], argv[optind + 1], force) == 0 ? 0 : 1;
}
