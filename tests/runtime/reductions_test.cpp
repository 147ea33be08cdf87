#include <gtest/gtest.h>

#include "runtime/flags.h"
#include "runtime/workers.h"

TEST(Workers, RankAndCountAreSet) {
  EXPECT_GE(_num_workers, 1);
  EXPECT_GE(_my_rank, 0);
  EXPECT_LT(_my_rank, _num_workers);
}

TEST(Reductions, SumsReachEveryWorker) {
  const int p = _num_workers;
  EXPECT_EQ(all_sum(_my_rank), p * (p - 1) / 2);
  const long long big = 1LL << 40;
  EXPECT_EQ(all_sum_LL(big + _my_rank), big * p + p * (p - 1) / 2);
}

TEST(Reductions, MasterSumOnlyOnRankZero) {
  const int p = _num_workers;
  long long got = master_sum_LL(_my_rank + 1);
  EXPECT_EQ(got, _my_rank == 0 ? static_cast<long long>(p) * (p + 1) / 2 : 0);
}

TEST(Reductions, BitwiseOrOfFlagBytes) {
  struct Case {
    char on_rank0, on_rank1, elsewhere;
  };
  const Case cases[] = {
      {0x02, 0x04, 0},
      {0, 0, 0},
      {static_cast<char>(0x80), 0x01, 0x10},
  };
  for (const Case& c : cases) {
    char mine = _my_rank == 0 ? c.on_rank0 : _my_rank == 1 ? c.on_rank1 : c.elsewhere;
    char expected = static_cast<char>(c.on_rank0 | (_num_workers > 1 ? c.on_rank1 : 0) |
                                      (_num_workers > 2 ? c.elsewhere : 0));
    EXPECT_EQ(all_bor(mine), expected);
  }
}

TEST(Workers, BarrierReturns) { worker_barrier(); }

// One worker asks for the end and reports messages; every worker sees both in the reduced byte at
// the next head, and not again at the head after, once each has cleared its own byte.
TEST(FlagByte, ReducedAtTheNextHeadOnly) {
  clearBits();
  if (_my_rank == _num_workers - 1) {
    hasMsg();
    forceTerminate();
  }
  char head = all_bor(global_bor_bitmap);
  EXPECT_EQ(head, 0x06);
  EXPECT_EQ(getBit(BIT_FORCE_TERMINATE, head), 1);
  EXPECT_EQ(getBit(BIT_HAS_MSG, head), 1);
  EXPECT_EQ(getBit(BIT_WAKE_ALL, head), 0);
  clearBits();
  EXPECT_EQ(all_bor(global_bor_bitmap), 0);
}
