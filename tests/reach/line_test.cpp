// The input line grammar as one table of accepted lines and one of rejected lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/reach/reach_line.h"

namespace {

constexpr int kWorkers = 4;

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
    ASSERT_EQ(v->value.out_edges.size(), c.entries.size());
    ASSERT_EQ(v->value.in_edges.size(), c.entries.size());
    for (size_t i = 0; i < c.entries.size(); ++i) {
      for (const std::vector<triplet>* list : {&v->value.in_edges, &v->value.out_edges}) {
        EXPECT_EQ((*list)[i].id, c.entries[i].id) << "entry " << i;
        EXPECT_EQ((*list)[i].block_id, c.entries[i].block_id) << "entry " << i;
        EXPECT_EQ((*list)[i].worker_id, c.entries[i].worker_id) << "entry " << i;
      }
    }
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

// Regex for a literal text.
std::string literal(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) r += '\\';
    r += c;
  }
  return r;
}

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
      {"17 3 1\t5", "stray field after the last neighbour entry"},
      {"17 3 1\t5 0 3 1 9", "stray field after the last neighbour entry"},
      {"17 3 1\t5 0 3 1 \r\r", "stray field after the last neighbour entry"},
      {"17 3 1\t5 0", "incomplete neighbour entry (2 of 4 fields)"},
      {"17 3 1\t5 0 3", "incomplete neighbour entry (3 of 4 fields)"},
      {"17 3 1\t5 0 3 4", "neighbour worker 4 out of range 0 to 3"},
      {"17 3 1\t5 0 3 -1", "neighbour worker -1 out of range 0 to 3"},
      {"2147483648 3 1", "vertex id out of the 32-bit range"},
      {"17 -2147483649 1", "block id out of the 32-bit range"},
      {"17 3 99999999999", "worker id out of the 32-bit range"},
      {"17 3 1\t5 0 3 4294967296", "neighbour worker id out of the 32-bit range"},
  };
  for (const Rejected& c : cases) {
    SCOPED_TRACE(c.line);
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
