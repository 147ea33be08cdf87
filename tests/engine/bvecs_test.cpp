// BVecs without MPI: position set-up, combining and counting.
#include "engine/bvecs.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace {

// Comparing two of these checks order, length, keys and sums at once, so an unsorted or unfolded
// list fails like a wrong sum does.
typedef std::vector<std::pair<int, int>> Pairs;

class SumCombiner : public Combiner<int> {
 public:
  // Folds in place: `old` is the message that stays and takes in the others of its key.
  void combine(int& old, const int& new_msg) override { old += new_msg; }
};

std::vector<msgpair<int, int>> to_list(const Pairs& pairs) {
  std::vector<msgpair<int, int>> list;
  for (const auto& p : pairs) list.push_back(msgpair<int, int>(p.first, p.second));
  return list;
}

Pairs to_pairs(const std::vector<msgpair<int, int>>& list) {
  Pairs pairs;
  for (const auto& m : list) pairs.push_back({m.key, m.msg});
  return pairs;
}

// Only id and block_id matter here. The empty compute is never run, as no test starts a superstep.
class KeyVertex : public BVertex<int, int, char> {
 public:
  void compute(std::vector<char>&) override {}
};

class KeyBlock : public Block<char, KeyVertex, char> {
 public:
  void compute(std::vector<char>&, std::vector<KeyVertex*>&) override {}
};

struct CombineCase {
  const char* name;
  Pairs in;
  Pairs out;
};

// Messages are powers of two, so every folded sum names exactly the messages folded into it.
TEST(BVecsCombine, OneMessagePerKeyInAscendingSignedOrder) {
  // In the mixed case key -2 folds 2 + 8 = 10 and key 5 folds 1 + 16 = 17. Comparing keys as
  // unsigned would put -7 behind 2147483647, so that case also pins the signed order.
  const CombineCase cases[] = {
      {"empty list stays empty", {}, {}},
      {"one message is unchanged", {{3, 1}}, {{3, 1}}},
      {"negative keys sort first",
       {{5, 1},
        {-2, 2},
        {0, 4},
        {-2, 8},
        {5, 16},
        {-7, 32},
        {2147483647, 64},
        {-2147483647 - 1, 128}},
       {{-2147483647 - 1, 128}, {-7, 32}, {-2, 10}, {0, 4}, {5, 17}, {2147483647, 64}}},
      {"one key folds into one message", {{4, 1}, {4, 2}, {4, 4}, {4, 8}}, {{4, 15}}},
      {"distinct keys are only sorted", {{9, 1}, {8, 2}, {7, 4}}, {{7, 4}, {8, 2}, {9, 1}}},
  };
  SumCombiner sum;
  for (const CombineCase& c : cases) {
    SCOPED_TRACE(c.name);
    BVecs<int, int> buffer(1);
    buffer.outgoing[0] = to_list(c.in);
    buffer.combine(sum);
    EXPECT_EQ(to_pairs(buffer.outgoing[0]), c.out);
  }
}

TEST(BVecsCombine, FoldsEachDestinationOnItsOwn) {
  // Key 1 occurs in two destinations and must stay apart: 1 + 4 = 5 for list 0 and 8 + 16 = 24 for
  // list 1. Folding across lists would give 29. The count afterwards is 2 + 1 + 0 = 3, down from
  // five messages.
  BVecs<int, int> buffer(3);
  buffer.outgoing[0] = to_list({{1, 1}, {2, 2}, {1, 4}});
  buffer.outgoing[1] = to_list({{1, 8}, {1, 16}});
  SumCombiner sum;
  buffer.combine(sum);
  EXPECT_EQ(to_pairs(buffer.outgoing[0]), (Pairs{{1, 5}, {2, 2}}));
  EXPECT_EQ(to_pairs(buffer.outgoing[1]), (Pairs{{1, 24}}));
  EXPECT_TRUE(buffer.outgoing[2].empty());
  EXPECT_EQ(buffer.message_count(), 3);
}

// A sorted and folded list is combined again in a later superstep; leftovers of the longer list
// before must not come back.
TEST(BVecsCombine, ShorterListAfterLongerOneKeepsNoLeftovers) {
  // One buffer serves both rounds on purpose, since a new one could not show state kept from the
  // first combine. A leftover would appear as one of the keys 1 to 4 beside {6, 3}.
  BVecs<int, int> buffer(1);
  SumCombiner sum;
  buffer.outgoing[0] = to_list({{1, 1}, {2, 2}, {3, 4}, {4, 8}});
  buffer.combine(sum);
  buffer.outgoing[0].clear();
  buffer.outgoing[0] = to_list({{6, 1}, {6, 2}});
  buffer.combine(sum);
  EXPECT_EQ(to_pairs(buffer.outgoing[0]), (Pairs{{6, 3}}));
}

struct LargeCase {
  const char* name;
  size_t n;
  // Both ends are inclusive, so low == high gives a list with a single key.
  int low, high;  // keys drawn from [low, high]
};

// Long lists take another sorting path than short ones; the result must be the same: one message
// per key, keys ascending, each the sum of that key's messages.
TEST(BVecsCombine, LongListsFoldLikeAModel) {
  const LargeCase cases[] = {
      {"just below the long-list size", 255, -40, 40},
      {"at the long-list size", 256, -40, 40},
      {"few keys", 5000, 0, 9},
      {"one key", 3000, 77, 77},
      {"keys differing in the low byte only", 4000, 0x12345600, 0x123456ff},
      {"negative and non-negative", 20000, -1000000, 1000000},
      {"the whole signed range", 70000, INT_MIN, INT_MAX},
      {"around zero", 10000, -3, 3},
  };
  // The fixed seed makes a failing list come up again on the next run.
  std::mt19937 rng(7);
  SumCombiner sum;
  for (const LargeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::uniform_int_distribution<int> key(c.low, c.high);
    // Small values keep the sums within int: even 70000 messages of 1000 on one key give only
    // 70000000.
    std::uniform_int_distribution<int> value(1, 1000);
    // List 0 stays empty, so combine also meets an empty list ahead of the long one.
    BVecs<int, int> buffer(2);
    std::map<int, int> model;
    for (size_t i = 0; i < c.n; ++i) {
      // Random draws would hardly ever hit the ends of a wide range, so every 97th message is
      // forced onto one: i = 0 takes high, i = 97 takes low, i = 194 takes high again. Even the
      // shortest list thus holds both ends.
      const int k = i % 97 == 0 ? (i % 2 ? c.low : c.high) : key(rng);
      const int v = value(rng);
      buffer.outgoing[1].push_back(msgpair<int, int>(k, v));
      // The map starts a new key at 0 and iterates in ascending signed order, which is the order
      // combine has to produce.
      model[k] += v;
    }
    buffer.combine(sum);
    EXPECT_EQ(to_pairs(buffer.outgoing[1]), Pairs(model.begin(), model.end()));
  }
}

TEST(PositionMap, FindsWhatWasAssignedAcrossGrowth) {
  PositionMap<int> map;
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(map.find(0), -1);
  // Far more keys than the first table holds, spread over the signed range and packed together.
  std::vector<int> keys = {INT_MIN, INT_MAX, 0, -1, 1};
  // These keys all share their low six bits, which would crowd a table indexed by low bits alone.
  // The next group goes down to -1999644998, still within int. No key repeats, so the size must
  // equal the length of the list.
  for (int k = 0; k < 5000; ++k) keys.push_back(k * 64 + 3);
  for (int k = 0; k < 5000; ++k) keys.push_back(-7 - k * 400009);
  for (size_t j = 0; j < keys.size(); ++j) map.assign(keys[j], static_cast<int>(j));
  EXPECT_EQ(map.size(), keys.size());
  for (size_t j = 0; j < keys.size(); ++j) ASSERT_EQ(map.find(keys[j]), static_cast<int>(j));
  EXPECT_EQ(map.find(2), -1);
  // 324 lies right beside the stored key 323, so a near miss must still give -1.
  EXPECT_EQ(map.find(5 * 64 + 4), -1);
  // Assigning a known key again replaces its position and adds no entry.
  map.assign(INT_MAX, 123456);
  EXPECT_EQ(map.find(INT_MAX), 123456);
  EXPECT_EQ(map.size(), keys.size());
}

TEST(PositionMap, DirectTableOverACompactRangeFallsBackToHashingOutsideIt) {
  struct Case {
    const char* name;
    int lo, hi;
    std::vector<int> keys;  // assigned at positions 0, 1, ...; the last one of a key wins
    bool dense_after;
  };
  // In the compact case key 100 is assigned at 1 and then at 3, so find gives 3 and the size is 3,
  // not 4. In the case below the range, 9 arrives after 10 and 11, whose positions 0 and 1 must
  // survive the change to hashing.
  const Case cases[] = {
      {"compact", 100, 104, {104, 100, 102, 100}, true},
      {"negative range", -3, 1, {-3, 1, -1}, true},
      {"too wide for its keys", 0, 1000000, {0, 1000000}, false},
      {"a key below the range", 10, 12, {10, 11, 9, 12}, false},
      {"a key above the range", 10, 12, {12, INT_MAX, 10}, false},
      {"extreme ends", INT_MIN + 1, INT_MIN + 3, {INT_MIN + 3, INT_MIN + 1, INT_MAX}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PositionMap<int> map;
    map.reserve_range(c.lo, c.hi, c.keys.size());
    std::map<int, int> model;
    for (size_t j = 0; j < c.keys.size(); ++j) {
      map.assign(c.keys[j], static_cast<int>(j));
      model[c.keys[j]] = static_cast<int>(j);
    }
    EXPECT_EQ(map.dense(), c.dense_after);
    EXPECT_EQ(map.size(), model.size());
    for (const auto& kv : model) EXPECT_EQ(map.find(kv.first), kv.second) << kv.first;
    // lo + 1 probes a gap inside the range, such as 101 in the compact case, where an unfilled
    // slot must read as absent. The extreme case starts at INT_MIN + 1 so that lo - 1 does not
    // overflow.
    for (int absent : {c.lo - 1, c.hi + 1, c.lo + 1, 7777777}) {
      if (model.count(absent) == 0) {
        EXPECT_EQ(map.find(absent), -1) << absent;
      }
    }
  }
}

TEST(BVecsCount, SumsEveryOutgoingListOwnIncluded) {
  BVecs<int, int> buffer(4);
  EXPECT_EQ(buffer.message_count(), 0);
  // Equal messages count separately as long as nothing combines them: 2 + 0 + 3 + 0 = 5.
  buffer.outgoing[0] = to_list({{1, 1}, {1, 1}});
  buffer.outgoing[2] = to_list({{5, 1}, {6, 1}, {7, 1}});
  EXPECT_EQ(buffer.message_count(), 5);
}

TEST(BVecsSetPositions, KeysVerticesByIdAndBlocksByBlockIdLastPositionWins) {
  // Sized up front because `vertices` keeps pointers into it, which growth would invalidate.
  std::vector<KeyVertex> vs(4);
  const int ids[] = {10, -20, 10, 30};
  std::vector<KeyVertex*> vertices;
  for (int j = 0; j < 4; ++j) {
    vs[j].id = ids[j];
    vs[j].block_id = 1000 + j;  // must not be the key
    vertices.push_back(&vs[j]);
  }
  BVecs<int, char> vbuf(1);
  vbuf.set_positions(vertices);
  EXPECT_EQ(vbuf.incoming.size(), 4u);
  // Id 10 stands at positions 0 and 2, so four incoming lists go with three keys, and list 0 is
  // reached by no key.
  EXPECT_EQ(vbuf.position_map.size(), 3u);
  EXPECT_EQ(vbuf.position_map.find(10), 2);
  EXPECT_EQ(vbuf.position_map.find(-20), 1);
  EXPECT_EQ(vbuf.position_map.find(30), 3);
  EXPECT_EQ(vbuf.position_map.find(1000), -1) << "a block id is no vertex key";

  std::vector<KeyBlock> bs(3);
  const int block_ids[] = {5, 7, 5};
  std::vector<KeyBlock*> blocks;
  for (int j = 0; j < 3; ++j) {
    bs[j].block_id = block_ids[j];
    // Differs from the index j, so a map that stored begin would give 102 instead of 2.
    bs[j].begin = 100 + j;
    blocks.push_back(&bs[j]);
  }
  BVecs<int, char> bbuf(1);
  bbuf.set_positions(blocks);
  EXPECT_EQ(bbuf.incoming.size(), 3u);
  EXPECT_EQ(bbuf.position_map.size(), 2u);
  EXPECT_EQ(bbuf.position_map.find(5), 2);
  EXPECT_EQ(bbuf.position_map.find(7), 1);
}

// No positions means no incoming lists, yet the two outgoing lists remain, so a worker without
// vertices can still send.
TEST(BVecsSetPositions, EmptyListGivesNoPositions) {
  std::vector<KeyVertex*> none;
  BVecs<int, char> buffer(2);
  buffer.set_positions(none);
  EXPECT_TRUE(buffer.incoming.empty());
  EXPECT_TRUE(buffer.position_map.empty());
  EXPECT_EQ(buffer.outgoing.size(), 2u);
}

}  // namespace
