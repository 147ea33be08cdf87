#include "apps/reach/reach_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// White space that a number may start with, as the C library's isspace sees it.
inline bool is_white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// Reads the leading number of the field at p, which ends at `sep` or at the end of the line, and
// moves p to the field's end. Leading white space other than `sep` is skipped, then an optional
// sign and the digits; whatever follows them in the field is ignored. Returns false when the value
// does not fit a signed 32-bit int.
template <char sep>
inline bool read_number(const char*& p, int& out) {
  const char* q = p;
  while (*q != sep && is_white(*q)) ++q;
  bool negative = false;
  if (*q == '-' || *q == '+') negative = *q++ == '-';
  unsigned long long v = 0;
  for (; is_digit(*q); ++q) {
    // Past 2^31 the value is out of range whatever follows; stop growing so nothing wraps.
    if (v <= 2147483648ULL) v = v * 10 + static_cast<unsigned>(*q - '0');
  }
  while (*q != sep && *q != '\0') ++q;
  p = q;
  if (v > (negative ? 2147483648ULL : 2147483647ULL)) return false;
  out = negative ? static_cast<int>(-static_cast<long long>(v)) : static_cast<int>(v);
  return true;
}

inline void skip_spaces(const char*& p) {
  while (*p == ' ') ++p;
}

inline void skip_field(const char*& p) {
  while (*p != ' ' && *p != '\0') ++p;
}

}  // namespace

void ReachLineParser::fail(const char* reason) const {
  std::fprintf(stderr, "%s:%lld: %s\n", file_.c_str(), line_no_, reason);
  std::exit(255);
}

ReachVertex* ReachLineParser::parse(char* line) {
  ++line_no_;
  size_t len = std::strlen(line);
  if (len > 0 && line[len - 1] == '\r') line[--len] = '\0';
  if (len == 0) fail("empty line");
  const char* const kFewFields = "fewer than the three vertex fields (id, block, worker)";

  int id = 0, block_id = 0, worker_id = 0;
  const char* p = line;
  skip_spaces(p);
  if (*p == '\0') fail(kFewFields);
  if (!read_number<' '>(p, id)) fail("vertex id out of the 32-bit range");
  if (*p == '\0') fail(kFewFields);
  ++p;
  skip_spaces(p);
  if (*p == '\0') fail(kFewFields);
  if (!read_number<' '>(p, block_id)) fail("block id out of the 32-bit range");
  if (*p == '\0') fail(kFewFields);
  ++p;
  while (*p == '\t') ++p;
  if (*p == '\0') fail(kFewFields);
  if (!read_number<'\t'>(p, worker_id)) fail("worker id out of the 32-bit range");

  entries_.clear();
  if (*p == '\t') {
    ++p;
    for (;;) {
      triplet e;
      skip_spaces(p);
      if (*p == '\0') break;
      if (!read_number<' '>(p, e.id)) fail("neighbour id out of the 32-bit range");
      skip_spaces(p);
      if (*p == '\0') fail("stray field after the last neighbour entry");
      skip_field(p);
      skip_spaces(p);
      if (*p == '\0') fail("incomplete neighbour entry (2 of 4 fields)");
      if (!read_number<' '>(p, e.block_id)) fail("neighbour block id out of the 32-bit range");
      skip_spaces(p);
      if (*p == '\0') fail("incomplete neighbour entry (3 of 4 fields)");
      if (!read_number<' '>(p, e.worker_id)) fail("neighbour worker id out of the 32-bit range");
      if (e.worker_id < 0 || e.worker_id >= num_workers_) {
        char reason[128];
        std::snprintf(reason, sizeof reason, "neighbour worker %d out of range 0 to %d",
                      e.worker_id, num_workers_ - 1);
        fail(reason);
      }
      entries_.push_back(e);
    }
  }

  ReachVertex* v = new ReachVertex;
  v->id = id;
  v->block_id = block_id;
  v->worker_id = worker_id;
  v->value.in_edges.assign(entries_.begin(), entries_.end());
  v->value.out_edges.assign(entries_.begin(), entries_.end());
  if (id == src) {
    v->value.tag = 1;
    v->active = true;
  } else if (id == dst) {
    v->value.tag = 2;
    v->active = true;
  } else {
    v->value.tag = 0;
    v->active = false;
  }
  return v;
}
