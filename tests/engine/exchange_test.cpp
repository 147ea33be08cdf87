// BVecs exchange at 1 to 4 workers: delivery by position, sources in rank order, unknown keys
// dropped, duplicate keys at set-up, outgoing lists emptied.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/bvecs.h"
#include "runtime/workers.h"

namespace {

class KeyVertex : public BVertex<int, int, char> {
 public:
  void compute(std::vector<char>&) override {}
};

// Worker w holds the keys w*100 + j, j = 0..2, and w*100 + 0 once more at position 3.
std::vector<int> keys_of(int w) { return {w * 100, w * 100 + 1, w * 100 + 2, w * 100}; }

// What worker r appends for worker w, in order: one message for a key that depends on r, one for
// key w*100+1, one for a key that w does not hold, one more for w*100+1.
std::vector<msgpair<int, char>> sent(int r, int w) {
  return {msgpair<int, char>(w * 100 + r % 3, static_cast<char>('a' + r)),
          msgpair<int, char>(w * 100 + 1, static_cast<char>('A' + r)),
          msgpair<int, char>(w * 100 + 99, '?'),
          msgpair<int, char>(w * 100 + 1, static_cast<char>('0' + r))};
}

TEST(BVecsExchange, DeliversBySourceRankThenListOrderDroppingUnknownKeys) {
  std::vector<KeyVertex> items(4);
  std::vector<KeyVertex*> vertices;
  const std::vector<int> keys = keys_of(_my_rank);
  for (int j = 0; j < 4; ++j) {
    items[j].id = keys[j];
    vertices.push_back(&items[j]);
  }
  BVecs<int, char> buffer(_num_workers);
  buffer.set_positions(vertices);
  for (int w = 0; w < _num_workers; ++w) buffer.outgoing[w] = sent(_my_rank, w);
  EXPECT_EQ(buffer.message_count(), 4LL * _num_workers);

  buffer.exchange();

  // Model: sources in rank order, each source's list in order; key me*100 is at position 3.
  std::vector<std::string> expected(4);
  for (int r = 0; r < _num_workers; ++r) {
    for (const msgpair<int, char>& m : sent(r, _my_rank)) {
      const int local = m.key - _my_rank * 100;
      if (local == 0) expected[3] += m.msg;
      if (local == 1 || local == 2) expected[local] += m.msg;
    }
  }
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(std::string(buffer.incoming[j].begin(), buffer.incoming[j].end()), expected[j])
        << "position " << j;
  }
  EXPECT_TRUE(buffer.incoming[0].empty()) << "a key given twice reaches its later position only";
  for (int w = 0; w < _num_workers; ++w) EXPECT_TRUE(buffer.outgoing[w].empty()) << "list " << w;
  EXPECT_EQ(buffer.message_count(), 0);

  // An exchange with nothing to send leaves what was delivered as it is.
  buffer.exchange();
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(std::string(buffer.incoming[j].begin(), buffer.incoming[j].end()), expected[j]);
  }
}

class MaxCombiner : public Combiner<char> {
 public:
  void combine(char& old, const char& new_msg) override {
    if (new_msg > old) old = new_msg;
  }
};

// With a combiner, messages from one worker to one key arrive folded; from different workers they
// arrive one per worker, lower source rank first.
TEST(BVecsExchange, CombinedMessagesArriveOnePerSourceInRankOrder) {
  KeyVertex target;
  target.id = 7;
  std::vector<KeyVertex*> vertices;
  if (_my_rank == 0) vertices.push_back(&target);
  BVecs<int, char> buffer(_num_workers);
  buffer.set_positions(vertices);
  for (int k = 0; k < 3; ++k) {
    buffer.outgoing[0].push_back(msgpair<int, char>(7, static_cast<char>('a' + _my_rank + k)));
  }
  MaxCombiner max;
  buffer.combine(max);
  EXPECT_EQ(buffer.message_count(), 1);
  buffer.exchange();
  if (_my_rank == 0) {
    std::string expected;
    for (int r = 0; r < _num_workers; ++r) expected += static_cast<char>('a' + r + 2);
    EXPECT_EQ(std::string(buffer.incoming[0].begin(), buffer.incoming[0].end()), expected);
  }
}

}  // namespace
