// The input line grammar as one table of accepted lines and one of rejected lines.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "apps/reach/reach_line.h"
#include "apps/reach/reach_worker.h"

namespace {

// Neighbour workers 0 to 3 are valid. The rejected table's "out of range 0 to 3" and random_line's
// draw of 0 to 4 both depend on this value.
constexpr int kWorkers = 4;

// The three values kept from a neighbour entry of four fields; the entry's second field is
// skipped.
struct Entry {
  int id, block_id, worker_id;
};

struct Accepted {
  const char* name;
  std::string line;
  int id, block_id, worker_id;
  std::vector<Entry> entries;
};

ReachVertex* parse_one(const std::string& text) {
  ReachLineParser parser("in/part_0", kWorkers);
  std::vector<char> line(text.begin(), text.end());
  line.push_back('\0');
  return parser.parse(line.data());
}

// In the first case the tab ends the vertex fields 17, 3, 1, and "5 0 3 1" gives neighbour 5 in
// block 3 on worker 1. Without a tab the third field runs to the end of the line, so "17 3 2 5 0 3
// 1" gives worker 2 and no entries.
const std::vector<Accepted>& accepted() {
  static const std::vector<Accepted> cases = {
      {"example", "17 3 1\t5 0 3 1 42 0 7 0", 17, 3, 1, {{5, 3, 1}, {42, 7, 0}}},
      {"no tab, no entries", "17 3 1", 17, 3, 1, {}},
      {"no tab, worker is the leading number of the rest", "17 3 2 5 0 3 1", 17, 3, 2, {}},
      {"tab last", "17 3 1\t", 17, 3, 1, {}},
      {"runs of spaces",
       "  17   3   1\t  5  0  3  1   42 0 7 0   ",
       17,
       3,
       1,
       {{5, 3, 1}, {42, 7, 0}}},
      {"skipped field holds text",
       "17 3 1\t5 w=x.y 3 1 6 99999999999999 3 2",
       17,
       3,
       1,
       {{5, 3, 1}, {6, 3, 2}}},
      {"12abc reads 12, abc reads 0", "12abc 3x 1y\tabc 0 7z 2q", 12, 3, 1, {{0, 7, 2}}},
      {"signs", "-7 -2 +0\t-1 0 -2 3 +5 0 +6 2", -7, -2, 0, {{-1, -2, 3}, {5, 6, 2}}},
      {"lone sign reads 0", "- 3 1\t-x 0 + 0", 0, 3, 1, {{0, 0, 0}}},
      {"32-bit extremes",
       "2147483647 -2147483648 0\t-2147483648 0 2147483647 3",
       2147483647,
       -2147483648,
       0,
       {{-2147483648, 2147483647, 3}}},
      {"numbers of every length, far from and next to the line end",
       "12345678 123456789 1234567890\t2147483647 0 00000000000000000042 3 1 0 87654321 2",
       12345678,
       123456789,
       1234567890,
       {{2147483647, 42, 3}, {1, 87654321, 2}}},
      {"eight digits and text",
       "12345678abc -00000000002147483648 1\t9 0 1234567x 0",
       12345678,
       -2147483648,
       1,
       {{9, 1234567, 0}}},
      {"crlf", "17 3 1\t5 0 3 1\r", 17, 3, 1, {{5, 3, 1}}},
      {"crlf after a space", "17 3 1\t5 0 3 1 \r", 17, 3, 1, {{5, 3, 1}}},
      {"crlf without entries", "17 3 1\r", 17, 3, 1, {}},
      {"tab inside the id field", "5\t9 3 1", 5, 3, 1, {}},
      {"tabs before the worker field", "17 3 \t\t1\t5 0 3 1", 17, 3, 1, {{5, 3, 1}}},
      {"worker field holds spaces", "17 3  1 junk\t5 0 3 1", 17, 3, 1, {{5, 3, 1}}},
      {"tab-led neighbour field", "17 3 1\t\t5 0 3 1", 17, 3, 1, {{5, 3, 1}}},
      {"same neighbour twice and the vertex itself",
       "4 2 0\t9 0 2 1 9 0 2 1 4 0 2 0",
       4,
       2,
       0,
       {{9, 2, 1}, {9, 2, 1}, {4, 2, 0}}},
  };
  return cases;
}

TEST(ReachLine, AcceptedLinesGiveTheirFieldsInBothLists) {
  for (const Accepted& c : accepted()) {
    SCOPED_TRACE(c.name);
    ReachVertex* v = parse_one(c.line);
    EXPECT_EQ(v->id, c.id);
    EXPECT_EQ(v->block_id, c.block_id);
    EXPECT_EQ(v->worker_id, c.worker_id);
    // The sizes must match before the loop indexes both lists by the expected entries.
    ASSERT_EQ(v->value.out_edges.size(), c.entries.size());
    ASSERT_EQ(v->value.in_edges.size(), c.entries.size());
    for (size_t i = 0; i < c.entries.size(); ++i) {
      for (const TripletList* list : {&v->value.in_edges, &v->value.out_edges}) {
        EXPECT_EQ((*list)[i].id, c.entries[i].id) << "entry " << i;
        EXPECT_EQ((*list)[i].block_id, c.entries[i].block_id) << "entry " << i;
        EXPECT_EQ((*list)[i].worker_id, c.entries[i].worker_id) << "entry " << i;
      }
    }
    // Parsing leaves both at -1 even when a neighbour shares the vertex's block, as neighbour 5
    // does in the first case.
    EXPECT_EQ(v->value.in_inblock_last, -1);
    EXPECT_EQ(v->value.out_inblock_last, -1);
    delete v;
  }
}

TEST(ReachLine, OnlyTheQueryEndsStartActiveSourceFirst) {
  struct Case {
    int id, src, dst;
    char tag;
    bool active;
  } cases[] = {
      {0, 0, -1, 1, true},
      {-1, 0, -1, 2, true},
      {5, 0, -1, 0, false},
      {7, 7, 7, 1, true},  // both ends: the source wins
  };
  // The query ends are globals that parsing reads, so they are put back for the tests that follow
  // in this process.
  const int saved_src = src, saved_dst = dst;
  for (const Case& c : cases) {
    src = c.src;
    dst = c.dst;
    ReachVertex* v = parse_one(std::to_string(c.id) + " 1 0\t3 0 1 0");
    EXPECT_EQ(v->value.tag, c.tag) << "id " << c.id;
    EXPECT_EQ(v->active, c.active) << "id " << c.id;
    delete v;
  }
  src = saved_src;
  dst = saved_dst;
}

// The grammar read the plain way, with strtok and strtoll, for comparison on random lines. Gives
// false for a line that the parser must reject.
bool reference_read(std::string line, int workers, int& id, int& block_id, int& worker_id,
                    std::vector<Entry>& entries) {
  // Only one carriage return belongs to the line end; a second one stays and counts as text.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty()) return false;
  std::vector<char> buf(line.begin(), line.end());
  buf.push_back('\0');
  bool in_range = true;
  // Reads the leading number and gives 0 where there is none: "12abc" is 12, "abc" is 0. errno is
  // cleared first because strtoll leaves it alone on success. A value outside int, such as
  // 2147483648, only clears in_range; the cast result is then discarded with the line.
  auto number = [&](const char* field) {
    errno = 0;
    const long long v = std::strtoll(field, nullptr, 10);
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) in_range = false;
    return static_cast<int>(v);
  };
  const char* f1 = std::strtok(buf.data(), " ");
  const char* f2 = f1 ? std::strtok(nullptr, " ") : nullptr;
  // Splitting at the tab alone keeps spaces inside the worker field: in "17 3  1 junk" it is " 1
  // junk", which number reads as 1.
  const char* f3 = f2 ? std::strtok(nullptr, "\t") : nullptr;
  if (!f3) return false;
  id = number(f1);
  block_id = number(f2);
  worker_id = number(f3);
  std::vector<const char*> fields;
  while (const char* f = std::strtok(nullptr, " ")) fields.push_back(f);
  // Whole entries only: five fields are one entry and a stray, two are an incomplete one.
  if (fields.size() % 4 != 0) return false;
  entries.clear();
  for (size_t i = 0; i < fields.size(); i += 4) {
    // Field i + 1 is passed over without a range check, so 99999999999999 is accepted there.
    const Entry e = {number(fields[i]), number(fields[i + 2]), number(fields[i + 3])};
    // Only a neighbour's worker is held to the worker count; the vertex's own may be any int, as
    // 1234567890 in the accepted table.
    if (e.worker_id < 0 || e.worker_id >= workers) return false;
    entries.push_back(e);
  }
  return in_range;
}

std::string random_line(std::mt19937& rng) {
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  // A number has 1 to 9 digits, or in a quarter of the draws 1 to 24, which is where values beyond
  // 32 bits come from. A third of the draws pick a prefix, and a sixth add trailing letters.
  auto num = [&] {
    static const char* const kShapes[] = {"", "-", "+", "0", "00", "x", "\t"};
    std::string s = pick(3) == 0 ? kShapes[pick(7)] : "";
    for (int n = 1 + pick(pick(4) == 0 ? 24 : 9); n > 0; --n)
      s += static_cast<char>('0' + pick(10));
    if (pick(6) == 0) s += "ab";
    return s;
  };
  auto gap = [&] { return std::string(1 + (pick(4) == 0 ? pick(3) : 0), ' '); };
  std::string line = (pick(8) == 0 ? gap() : "") + num() + gap() + num() + gap() + num();
  if (pick(4) != 0) {
    line += '\t';
    // Up to five entries. The worker is drawn from 0 to 4, so about one entry in five names worker
    // 4, which is out of range.
    for (int e = pick(6); e > 0; --e)
      line += num() + gap() + num() + gap() + num() + gap() + std::to_string(pick(5)) + gap();
  }
  // A few stray characters anywhere.
  static const char kStray[] = {' ', '\t', '\r', '-', '7', 'q'};
  // At most two, at any position including both ends, so a stray can split a number, merge fields
  // or end the line early.
  for (int n = pick(3) == 0 ? pick(3) : 0; n > 0; --n) {
    line.insert(line.begin() + pick(static_cast<int>(line.size()) + 1), kStray[pick(6)]);
  }
  if (pick(5) == 0) line += '\r';
  return line;
}

// Lines that the reference rejects are skipped, since parsing one would end this process; the
// death test below covers them.
TEST(ReachLine, AgreesWithAStrtokReadingOnRandomLines) {
  std::mt19937 rng(12345);
  int accepted = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string line = random_line(rng);
    int id, block_id, worker_id;
    std::vector<Entry> want;
    if (!reference_read(line, kWorkers, id, block_id, worker_id, want)) continue;
    ++accepted;
    ReachVertex* v = parse_one(line);
    bool same = v->id == id && v->block_id == block_id && v->worker_id == worker_id;
    for (const TripletList* list : {&v->value.in_edges, &v->value.out_edges}) {
      // The size is compared first, and a mismatch stops the inner loop before it indexes past the
      // shorter list.
      same = same && list->size() == want.size();
      for (size_t j = 0; same && j < want.size(); ++j) {
        const triplet& e = (*list)[j];
        same = e.id == want[j].id && e.block_id == want[j].block_id &&
               e.worker_id == want[j].worker_id;
      }
    }
    EXPECT_TRUE(same) << "line: \"" << line << "\"";
    delete v;
  }
  // Guards against an empty comparison: if the generator or the reference turned nearly every line
  // away, the loop alone would still pass.
  EXPECT_GT(accepted, 5000);
}

TEST(ReachLineDeathTest, RejectsWhatAStrtokReadingRejectsOnRandomLines) {
  std::mt19937 rng(54321);
  int rejected = 0;
  // Counts rejected lines rather than draws. Each one costs a child process, hence far fewer than
  // the 20000 lines above.
  while (rejected < 40) {
    const std::string line = random_line(rng);
    int id, block_id, worker_id;
    std::vector<Entry> entries;
    if (reference_read(line, kWorkers, id, block_id, worker_id, entries)) continue;
    ++rejected;
    // Only the file and line prefix is matched, because the reference tells that a line is bad but
    // not why.
    EXPECT_EXIT(delete parse_one(line), ::testing::ExitedWithCode(255), "^in/part_0:1: ")
        << "line: \"" << line << "\"";
  }
}

// Regex for a literal text.
std::string literal(const std::string& s) {
  std::string r;
  for (char c : s) {
    // The reasons hold parentheses: "(1 of 4 fields)" becomes "\(1 of 4 fields\)", which would
    // otherwise be read as a group and not match the brackets themselves.
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) r += '\\';
    r += c;
  }
  return r;
}

// The reason is the message text after the "in/part_0:1: " prefix, which the test adds.
struct Rejected {
  std::string line;
  std::string reason;
};

TEST(ReachLineDeathTest, RejectedLinesEndTheLoadNamingFileLineAndFault) {
  const std::string few = "fewer than the three vertex fields (id, block, worker)";
  const std::vector<Rejected> cases = {
      {"", "empty line"},
      {"\r", "empty line"},
      {"   ", few},
      {"17", few},
      {"17 3", few},
      {"17 3 ", few},
      {"17 3 \t", few},
      {"17 3 1\t5", "incomplete neighbour entry (1 of 4 fields)"},
      {"17 3 1\t 5 ", "incomplete neighbour entry (1 of 4 fields)"},
      {"17 3 1\t5 0 3 1 9", "stray field after the last neighbour entry"},
      {"17 3 1\t5 0 3 1 \r\r", "stray field after the last neighbour entry"},
      {"17 3 1\t5 0", "incomplete neighbour entry (2 of 4 fields)"},
      {"17 3 1\t5 0 3", "incomplete neighbour entry (3 of 4 fields)"},
      {"17 3 1\t5 0 3 4", "neighbour worker 4 out of range 0 to 3"},
      {"17 3 1\t5 0 3 -1", "neighbour worker -1 out of range 0 to 3"},
      {"2147483648 3 1", "vertex id out of the 32-bit range"},
      {"99999999999999999999999 3 1", "vertex id out of the 32-bit range"},
      {"00000000002147483648 3 1\t5 0 3 1", "vertex id out of the 32-bit range"},
      {"17 -2147483649 1", "block id out of the 32-bit range"},
      {"17 3 99999999999", "worker id out of the 32-bit range"},
      {"17 3 1\t5 0 3 4294967296", "neighbour worker id out of the 32-bit range"},
  };
  for (const Rejected& c : cases) {
    SCOPED_TRACE(c.line);
    // Anchored at both ends, so the message must be all that the child writes to stderr.
    EXPECT_EXIT(delete parse_one(c.line), ::testing::ExitedWithCode(255),
                "^" + literal("in/part_0:1: " + c.reason) + "\n$");
  }
}

TEST(ReachLineDeathTest, LineNumbersCountEveryLineHandedOn) {
  ReachLineParser parser("dir/part_2", kWorkers);
  char good[] = "1 0 0\t2 0 0 0";
  delete parser.parse(good);
  char good2[] = "2 0 0";
  delete parser.parse(good2);
  char empty[] = "";
  EXPECT_EXIT(parser.parse(empty), ::testing::ExitedWithCode(255),
              literal("dir/part_2:3: empty line"));
}

}  // namespace

TEST(ReachResultLine, IsTheIdInDecimalAndALineEnd) {
  // Covers both signs, the steps from one digit to two and from two to three, and INT_MIN, whose
  // negation does not fit an int. That is also the longest text: 11 characters, the line end and
  // the NUL, so the buffer needs at least 13 bytes.
  for (int id : {0, 7, -1, 10, -10, 99, 100, 123456789, -987654321, INT_MAX, INT_MIN}) {
    char want[32];
    std::snprintf(want, sizeof want, "%d\n", id);
    char text[kResultLineSize];
    EXPECT_STREQ(result_line(id, text), want);
  }
}
