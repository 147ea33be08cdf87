// Times writing into byte streams: many short strings and many short int lists into one stream
// (each writer asks the stream for room of its own), and the exchange's message-list streams (a
// fresh stream holding one list of msgpair<int, char>): one long list, and many short ones as a
// superstep with little traffic sends. Each case runs --reps times and prints its median and
// fastest wall time and the bytes written, so that two builds can be seen to write the same.
//   stream_bench [--reps N] [--strings N] [--lists N] [--messages N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/serialization.h"

namespace {

[[noreturn]] void usage() {
  std::fprintf(stderr, "usage: stream_bench [--reps N] [--strings N] [--lists N] [--messages N]\n");
  std::exit(2);
}

long parse_count(const char* s) {
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  if (end == s || *end != '\0' || v < 1) usage();
  return v;
}

// Runs `write` reps times and prints one line: the median and the fastest time in milliseconds,
// and the bytes that one run wrote (its result).
void report(const char* what, int reps, const std::function<size_t()>& write) {
  std::vector<double> ms;
  size_t bytes = 0;
  for (int r = 0; r < reps; ++r) {
    const auto start = std::chrono::steady_clock::now();
    bytes = write();
    const auto end = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%-32s median %10.3f ms  min %10.3f ms  %zu bytes\n", what, ms[ms.size() / 2],
              ms.front(), bytes);
}

}  // namespace

int main(int argc, char** argv) {
  int reps = 11;
  long strings = 80000, lists = 40000, messages = 1000000;
  for (int i = 1; i < argc; ++i) {
    if (i + 1 == argc) usage();
    const char* opt = argv[i];
    const long v = parse_count(argv[++i]);
    if (std::strcmp(opt, "--reps") == 0) {
      reps = static_cast<int>(v);
    } else if (std::strcmp(opt, "--strings") == 0) {
      strings = v;
    } else if (std::strcmp(opt, "--lists") == 0) {
      lists = v;
    } else if (std::strcmp(opt, "--messages") == 0) {
      messages = v;
    } else {
      usage();
    }
  }

  const std::string text = "0123456789";
  const std::vector<int> two = {1, 2};
  std::vector<msgpair<int, char>> outgoing;
  for (long k = 0; k < messages; ++k) {
    outgoing.emplace_back(static_cast<int>(k * 7919 % 4000000), static_cast<char>(k & 3));
  }
  const long kShort = 100;
  const std::vector<msgpair<int, char>> short_list(outgoing.begin(),
                                                   outgoing.begin() + std::min(kShort, messages));

  char label[64];
  std::snprintf(label, sizeof label, "%ld strings of 10 bytes", strings);
  report(label, reps, [&] {
    ibinstream m;
    for (long k = 0; k < strings; ++k) m << text;
    return m.size();
  });
  std::snprintf(label, sizeof label, "%ld lists of 2 ints", lists);
  report(label, reps, [&] {
    ibinstream m;
    for (long k = 0; k < lists; ++k) m << two;
    return m.size();
  });
  std::snprintf(label, sizeof label, "1 message list of %ld", messages);
  report(label, reps, [&] {
    ibinstream m;
    m << outgoing;
    return m.size();
  });
  // As many messages in all, in fresh streams of kShort each.
  const long streams = std::max(1L, messages / kShort);
  std::snprintf(label, sizeof label, "%ld message lists of %zu", streams, short_list.size());
  report(label, reps, [&] {
    size_t bytes = 0;
    for (long k = 0; k < streams; ++k) {
      ibinstream m;
      m << short_list;
      bytes += m.size();
    }
    return bytes;
  });
  return 0;
}
