#include "runtime/gather.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gathers `value_of(rank)` from every worker; checks on rank 0 that slot i holds worker i's value
// and that slot 0 keeps what the caller put there.
template <class T>
void check_gather(T (*value_of)(int rank)) {
  if (_my_rank == 0) {
    T own = value_of(0);
    std::vector<T*> slots(_num_workers, nullptr);
    slots[0] = &own;
    masterGather(slots);
    EXPECT_EQ(slots[0], &own);
    for (int i = 1; i < _num_workers; ++i) {
      EXPECT_NE(slots[i], nullptr) << "slot " << i;
      if (slots[i] == nullptr) continue;
      EXPECT_EQ(*slots[i], value_of(i)) << "slot " << i;
      delete slots[i];
    }
  } else {
    T mine = value_of(_my_rank);
    slaveGather(mine);
    EXPECT_EQ(mine, value_of(_my_rank));
  }
}

char char_of(int rank) { return static_cast<char>('A' + rank); }
// Lengths differ, and some are 0 bytes of text, so a wrong displacement shifts every later value.
std::string text_of(int rank) { return std::string(static_cast<size_t>(rank * 3 % 4), '0' + rank); }
std::vector<int> list_of(int rank) { return std::vector<int>(static_cast<size_t>(rank), -rank); }

TEST(Gather, EveryWorkerValueReachesItsSlot) {
  check_gather(char_of);
  check_gather(text_of);
  check_gather(list_of);
}

// With only rank 0 nothing arrives and no slot is filled, a slot beyond the workers included.
TEST(Gather, SlotsBeyondTheWorkersStayUntouched) {
  if (_my_rank == 0) {
    std::vector<char*> slots(_num_workers + 1, nullptr);
    masterGather(slots);
    EXPECT_EQ(slots[0], nullptr);
    EXPECT_EQ(slots[_num_workers], nullptr);
    for (int i = 1; i < _num_workers; ++i) delete slots[i];
  } else {
    char c = char_of(_my_rank);
    slaveGather(c);
  }
}

template <class T>
void check_bcast(const T& root_value, T other_value) {
  if (_my_rank == 0) {
    T value = root_value;
    masterBcast(value);
    EXPECT_EQ(value, root_value);
  } else {
    slaveBcast(other_value);
    EXPECT_EQ(other_value, root_value);
  }
}

TEST(Bcast, EveryWorkerReceivesRootValue) {
  check_bcast('z', 'q');
  check_bcast(std::string("final value"), std::string("a longer previous value here"));
  check_bcast(std::string(), std::string("not empty"));
  check_bcast(std::vector<int>{1, 2, 3}, std::vector<int>(7, 9));
}

// Gathers and broadcasts follow one another in the same order on every worker.
TEST(GatherAndBcast, AggregatorRoundTrip) {
  char partial = static_cast<char>(1 << (_my_rank % 7));
  char final_value = 0;
  if (_my_rank == 0) {
    std::vector<char*> slots(_num_workers, nullptr);
    masterGather(slots);
    final_value = partial;
    for (int i = 1; i < _num_workers; ++i) {
      final_value = static_cast<char>(final_value | *slots[i]);
      delete slots[i];
    }
    masterBcast(final_value);
  } else {
    slaveGather(partial);
    slaveBcast(final_value);
  }
  char expected = 0;
  for (int r = 0; r < _num_workers; ++r) expected = static_cast<char>(expected | (1 << (r % 7)));
  EXPECT_EQ(final_value, expected);
}

}  // namespace
