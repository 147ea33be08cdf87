// The input-line parser against a plain reading of the line grammar. Byte 0 of the input picks
// the worker count (1 to 8); the rest is a file, cut into lines at byte 10 as the loading cuts it,
// and each line is parsed in turn by one parser, as one worker's loading does. The plain reading
// below decides for each line whether it is a vertex line and what it holds, or why not: a vertex
// line must give exactly that vertex; at the first line that is not one, the parser must end the
// process with status 255 and "<file>:<line>: <reason>" (caught by catch_exit).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "apps/reach/reach_line.h"
#include "apps/reach/reach_vertex.h"
#include "tests/fuzz/catch_exit.h"

namespace {

const char* const kFile = "fuzz/part_0";

struct Reading {
  bool vertex = false;
  std::string reason;  // when not a vertex line
  long long id = 0, block = 0, worker = 0;
  std::vector<triplet> entries;
};

bool white(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The leading optionally signed decimal of a field, after leading white space; 0 when there is
// none. Saturates far outside the 32-bit range, which is all that the range test needs.
long long leading_number(const std::string& field) {
  size_t i = 0;
  while (i < field.size() && white(field[i])) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  long long v = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
    v = std::min(v * 10 + (field[i] - '0'), 100000000000LL);
  }
  return negative ? -v : v;
}

bool in_32_bits(long long v) { return v >= -2147483648LL && v <= 2147483647LL; }

// The grammar as written: id SP block SP worker, the worker ended by a TAB or the line's end;
// then groups of four fields (id, skipped, block, worker), every field cut at spaces.
Reading read_line(std::string s, int workers) {
  Reading r;
  auto fail = [&](std::string why) {
    r.reason = std::move(why);
    return r;
  };
  if (!s.empty() && s.back() == '\r') s.pop_back();
  if (s.empty()) return fail("empty line");
  const std::string few = "fewer than the three vertex fields (id, block, worker)";
  size_t p = 0;
  // A field cut at `sep`, after leading `sep`s; false when none starts before the end.
  auto field = [&](char sep, std::string& out) {
    while (p < s.size() && s[p] == sep) ++p;
    if (p == s.size()) return false;
    const size_t end = std::min(s.find(sep, p), s.size());
    out = s.substr(p, end - p);
    p = end;
    return true;
  };
  std::string f;
  if (!field(' ', f)) return fail(few);
  r.id = leading_number(f);
  if (!in_32_bits(r.id)) return fail("vertex id out of the 32-bit range");
  if (p == s.size()) return fail(few);
  ++p;
  if (!field(' ', f)) return fail(few);
  r.block = leading_number(f);
  if (!in_32_bits(r.block)) return fail("block id out of the 32-bit range");
  if (p == s.size()) return fail(few);
  ++p;
  if (!field('\t', f)) return fail(few);
  r.worker = leading_number(f);
  if (!in_32_bits(r.worker)) return fail("worker id out of the 32-bit range");
  if (p < s.size()) {
    ++p;  // the TAB
    for (;;) {
      if (!field(' ', f)) break;
      const long long id = leading_number(f);
      if (!in_32_bits(id)) return fail("neighbour id out of the 32-bit range");
      if (!field(' ', f)) {
        return fail(r.entries.empty() ? "incomplete neighbour entry (1 of 4 fields)"
                                      : "stray field after the last neighbour entry");
      }
      if (!field(' ', f)) return fail("incomplete neighbour entry (2 of 4 fields)");
      const long long block = leading_number(f);
      if (!in_32_bits(block)) return fail("neighbour block id out of the 32-bit range");
      if (!field(' ', f)) return fail("incomplete neighbour entry (3 of 4 fields)");
      const long long worker = leading_number(f);
      if (!in_32_bits(worker)) return fail("neighbour worker id out of the 32-bit range");
      if (worker < 0 || worker >= workers) {
        return fail("neighbour worker " + std::to_string(worker) + " out of range 0 to " +
                    std::to_string(workers - 1));
      }
      r.entries.push_back(
          {static_cast<int>(id), static_cast<int>(block), static_cast<int>(worker)});
    }
  }
  r.vertex = true;
  return r;
}

[[noreturn]] void mismatch(const char* what, long long line) {
  std::fprintf(stderr, "parser disagrees with the grammar at line %lld: %s\n", line, what);
  std::abort();
}

bool same_entries(const TripletList& a, const std::vector<triplet>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].id != b[i].id || a[i].block_id != b[i].block_id || a[i].worker_id != b[i].worker_id) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // One vertex lives as long as the process, so that the vertices' allocator keeps its storage
  // instead of taking and returning a chunk for every input.
  static ReachVertex* const kept = new ReachVertex;
  (void)kept;
  const int workers = data[0] % 8 + 1;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));

  ReachLineParser parser(kFile, workers);
  for (size_t n = 0; n < lines.size(); ++n) {
    const long long number = static_cast<long long>(n) + 1;
    // The loading hands the parser a NUL-terminated buffer, so it sees up to the first NUL.
    std::vector<char> buf(lines[n].begin(), lines[n].end());
    buf.push_back('\0');
    const Reading want = read_line(std::string(buf.data()), workers);
    ReachVertex* v = nullptr;
    const CaughtExit end = catch_exit([&] { v = parser.parse(buf.data()); });
    if (!want.vertex) {
      delete v;
      expect_exit(end, 255,
                  std::string(kFile) + ":" + std::to_string(number) + ": " + want.reason + "\n",
                  "a line that is not a vertex line");
      break;
    }
    if (end.exited) {
      std::fprintf(stderr, "parser rejects vertex line %lld: %s", number, end.err.c_str());
      std::abort();
    }
    if (parser.line_number() != number) mismatch("line number", number);
    if (v->id != want.id || v->block_id != want.block || v->worker_id != want.worker) {
      mismatch("vertex fields", number);
    }
    if (!same_entries(v->value.in_edges, want.entries) ||
        !same_entries(v->value.out_edges, want.entries)) {
      mismatch("neighbour entries", number);
    }
    const char tag = v->id == src ? 1 : v->id == dst ? 2 : 0;
    if (v->value.tag != tag || v->active != (tag != 0)) mismatch("tag", number);
    delete v;
  }
  return 0;
}
