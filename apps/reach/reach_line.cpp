#include "apps/reach/reach_line.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the digit scan reads bytes in little-endian order");

// White space that a number may start with, as the C library's isspace sees it.
inline bool is_white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// Moves p to the end of the field it is in: the next `sep` or the end of the line.
template <char sep>
inline void to_field_end(const char*& p) {
  if (sep == ' ') {
    // One test for both ends: only ' ' and NUL have no bit but 0x20.
    while ((static_cast<unsigned char>(*p) | 0x20) != 0x20) ++p;
  } else {
    while (*p != sep && *p != '\0') ++p;
  }
}

// The number of leading decimal digits in the 8 bytes at q, and their value.
inline int eight_digits(const char* q, unsigned long long& value) {
  uint64_t chunk;
  std::memcpy(&chunk, q, 8);
  // A byte is a digit when its high nibble is 3 and adding 6 keeps it 3. A carry out of a byte
  // reaches only later bytes, which lie past the first non-digit anyway.
  const uint64_t nondigit = ((chunk & 0xF0F0F0F0F0F0F0F0ULL) |
                             (((chunk + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL) >> 4)) ^
                            0x3333333333333333ULL;
  const int n = nondigit == 0 ? 8 : __builtin_ctzll(nondigit) >> 3;
  if (n == 0) return 0;
  // Drop the bytes after the digits; the zeros shifted in read as leading zero digits.
  chunk <<= 8 * (8 - n);
  chunk = (chunk & 0x0F0F0F0F0F0F0F0FULL) * 2561 >> 8;
  chunk = (chunk & 0x00FF00FF00FF00FFULL) * 6553601 >> 16;
  chunk = (chunk & 0x0000FFFF0000FFFFULL) * 42949672960001ULL >> 32;
  value = chunk;
  return n;
}

// Reads the leading number of the field at p, which ends at `sep` or at the end of the line
// (`end`, the NUL), and moves p to the field's end. Leading white space other than `sep` is
// skipped, then an optional sign and the digits; whatever follows them in the field is ignored.
// Returns false when the value does not fit a signed 32-bit int.
template <char sep>
inline bool read_number(const char*& p, const char* end, int& out) {
  const char* q = p;
  bool negative = false;
  if (!is_digit(*q)) {
    while (*q != sep && is_white(*q)) ++q;
    if (*q == '-' || *q == '+') negative = *q++ == '-';
  }
  unsigned long long v = 0;
  // Digits of varying length would cost a mispredicted branch per number; eight at a time
  // cost none for ids of up to eight digits. The line's NUL bounds the bytes read.
  int n = 8;
  if (end - q >= 7) {
    n = eight_digits(q, v);
    q += n;
  }
  if (n == 8) {
    for (; is_digit(*q); ++q) {
      // Past 2^31 the value is out of range whatever follows; stop growing so nothing wraps.
      if (v <= 2147483648ULL) v = v * 10 + static_cast<unsigned>(*q - '0');
    }
  }
  p = q;
  to_field_end<sep>(p);
  if (v > (negative ? 2147483648ULL : 2147483647ULL)) return false;
  out = negative ? static_cast<int>(-static_cast<long long>(v)) : static_cast<int>(v);
  return true;
}

inline void skip_spaces(const char*& p) {
  while (*p == ' ') ++p;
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
  const char* const end = line + len;
  skip_spaces(p);
  if (*p == '\0') fail(kFewFields);
  if (!read_number<' '>(p, end, id)) fail("vertex id out of the 32-bit range");
  if (*p == '\0') fail(kFewFields);
  ++p;
  skip_spaces(p);
  if (*p == '\0') fail(kFewFields);
  if (!read_number<' '>(p, end, block_id)) fail("block id out of the 32-bit range");
  if (*p == '\0') fail(kFewFields);
  ++p;
  while (*p == '\t') ++p;
  if (*p == '\0') fail(kFewFields);
  if (!read_number<'\t'>(p, end, worker_id)) fail("worker id out of the 32-bit range");

  entries_.clear();
  if (*p == '\t') {
    ++p;
    for (;;) {
      triplet e;
      skip_spaces(p);
      if (*p == '\0') break;
      if (!read_number<' '>(p, end, e.id)) fail("neighbour id out of the 32-bit range");
      skip_spaces(p);
      if (*p == '\0') {
        fail(entries_.empty() ? "incomplete neighbour entry (1 of 4 fields)"
                              : "stray field after the last neighbour entry");
      }
      to_field_end<' '>(p);
      skip_spaces(p);
      if (*p == '\0') fail("incomplete neighbour entry (2 of 4 fields)");
      if (!read_number<' '>(p, end, e.block_id)) fail("neighbour block id out of the 32-bit range");
      skip_spaces(p);
      if (*p == '\0') fail("incomplete neighbour entry (3 of 4 fields)");
      if (!read_number<' '>(p, end, e.worker_id))
        fail("neighbour worker id out of the 32-bit range");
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
  const triplet* first = entries_.data();
  v->value.in_edges.assign(first, first + entries_.size());
  // Shares the storage: the two lists hold the same entries until something writes one.
  v->value.out_edges = v->value.in_edges;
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
