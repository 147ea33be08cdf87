/*
 * Checks table by table how flag operations change a shared byte, how timer slots turn clock
 * readings into elapsed seconds, how a hash seed absorbs an int, and how a threshold is stored.
 * The flag byte, clock reader, timer slots and threshold are process-wide, so flag tests clear the
 * byte around their work and timer tests run in a fixture that installs a hand-set clock.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "runtime/flags.h"
#include "runtime/hash_combine.h"
#include "runtime/timers.h"

namespace {

// Index b stands for mask 2 << b: setBit(0) gives 0x02 and setBit(6) gives 0x80. Setting index 3
// twice still gives 0x10, so bits are ORed in, neither toggled nor added.
TEST(FlagByte, OperationsSetTheirMasks) {
  struct Case {
    const char* name;
    std::function<void()> op;
    char byte;
  };
  const Case cases[] = {
      {"hasMsg", [] { hasMsg(); }, 0x02},
      {"setBit(0)", [] { setBit(0); }, 0x02},
      {"forceTerminate", [] { forceTerminate(); }, 0x04},
      {"setBit(1)", [] { setBit(1); }, 0x04},
      {"wakeAll", [] { wakeAll(); }, 0x08},
      {"setBit(2)", [] { setBit(2); }, 0x08},
      {"setBit(6)", [] { setBit(6); }, static_cast<char>(0x80)},
      {"hasMsg and forceTerminate", [] { hasMsg(), forceTerminate(); }, 0x06},
      {"setBit twice", [] { setBit(3), setBit(3); }, 0x10},
  };
  for (const Case& c : cases) {
    // Operations accumulate in the global byte, so without this a case would also see the bits of
    // the one before it.
    clearBits();
    c.op();
    EXPECT_EQ(global_bor_bitmap, c.byte) << c.name;
  }
  clearBits();
  EXPECT_EQ(global_bor_bitmap, 0);
}

TEST(FlagByte, NoOperationSetsTheLowestBit) {
  clearBits();
  for (int b = 0; b <= 6; ++b) setBit(b);
  hasMsg();
  forceTerminate();
  wakeAll();
  // As a signed char the byte would promote to -2 and never equal 0xFE, hence the cast.
  EXPECT_EQ(static_cast<unsigned char>(global_bor_bitmap), 0xFE);
  clearBits();
}

TEST(FlagByte, GetBitTestsTheGivenByte) {
  struct Case {
    int b;
    char bits;
    int expected;
  };
  const Case cases[] = {
      {BIT_HAS_MSG, 0x06, 1},
      {BIT_FORCE_TERMINATE, 0x06, 1},
      {BIT_WAKE_ALL, 0x06, 0},
      {BIT_HAS_MSG, 0x01, 0},  // the lowest bit belongs to no index
      {BIT_WAKE_ALL, 0x08, 1},
      {6, static_cast<char>(0x80), 1},  // negative as a char
      {5, static_cast<char>(0x80), 0},
      {0, 0, 0},
  };
  clearBits();
  // With index 0 set in the global, the last case (index 0 of a zero byte) would yield 1 if getBit
  // read the global instead of its argument.
  hasMsg();  // the global plays no part
  for (const Case& c : cases) {
    EXPECT_EQ(getBit(c.b, c.bits), c.expected) << "bit " << c.b << " of " << int{c.bits};
  }
  clearBits();
}

// A clock that tests set by hand, one reading at a time.
timeval g_now;
void read_fake_clock(timeval* now) { *now = g_now; }
void set_clock(double seconds) {
  g_now.tv_sec = static_cast<time_t>(seconds);
  // The fraction becomes whole microseconds: 6.5 is stored as 6 s and 500000 us.
  g_now.tv_usec = static_cast<suseconds_t>((seconds - static_cast<double>(g_now.tv_sec)) * 1e6);
}

class Timers : public ::testing::Test {
 protected:
  void SetUp() override {
    set_clock_for_tests(read_fake_clock);
    set_clock(0);
    init_timers();
  }
  void TearDown() override { set_clock_for_tests(nullptr); }
};

TEST_F(Timers, ClockReadingCombinesSecondsAndMicroseconds) {
  g_now.tv_sec = 10;
  g_now.tv_usec = 500000;
  EXPECT_DOUBLE_EQ(get_current_time(), 10.5);
  g_now.tv_sec = 1700000000;
  g_now.tv_usec = 1;
  EXPECT_DOUBLE_EQ(get_current_time(), 1700000000.000001);
}

// Stop adds the time since the mark and leaves the mark in place: reset at 10, stops at 12 and 15
// add 2 and 5, giving 7. After an init at 20 the mark is still 10, so a stop at 22 gives 12.
TEST_F(Timers, IntervalRules) {
  struct Step {
    enum { kStart, kReset, kStop, kInit } op;
    double at;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    double expected;
  };
  const Case cases[] = {
      {"reset then stop", {{Step::kReset, 10}, {Step::kStop, 12}}, 2},
      {"a second stop adds from the same mark",
       {{Step::kReset, 10}, {Step::kStop, 12}, {Step::kStop, 15}},
       7},
      {"start accumulates",
       {{Step::kStart, 1}, {Step::kStop, 2}, {Step::kStart, 5}, {Step::kStop, 7}},
       3},
      {"reset clears what accumulated",
       {{Step::kStart, 1}, {Step::kStop, 4}, {Step::kReset, 6}, {Step::kStop, 6.5}},
       0.5},
      {"init zeroes the value but keeps the mark",
       {{Step::kReset, 10}, {Step::kStop, 11}, {Step::kInit, 20}, {Step::kStop, 22}},
       12},
  };
  for (const Case& c : cases) {
    for (int slot = 0; slot < 5; ++slot) {
      set_clock(0);
      // SetUp runs once for the whole table, and init_timers would leave the old mark, so a reset
      // at time 0 gives every case the same start.
      reset_timer(slot);
      for (const Step& s : c.steps) {
        set_clock(s.at);
        switch (s.op) {
          case Step::kStart:
            start_timer(slot);
            break;
          case Step::kReset:
            reset_timer(slot);
            break;
          case Step::kStop:
            stop_timer(slot);
            break;
          case Step::kInit:
            init_timers();
            break;
        }
      }
      EXPECT_DOUBLE_EQ(get_timer(slot), c.expected) << c.name << ", slot " << slot;
    }
  }
}

// The intervals overlap on purpose: phase runs from 1 to 5 and step from 2 to 5, so a shared mark
// or value would spoil the 4 or the 3.
TEST_F(Timers, SlotsAreIndependent) {
  set_clock(1);
  reset_timer(TIMER_PHASE);
  set_clock(2);
  reset_timer(TIMER_STEP);
  start_timer(TIMER_COMM);
  set_clock(5);
  stop_timer(TIMER_STEP);
  stop_timer(TIMER_PHASE);
  EXPECT_DOUBLE_EQ(get_timer(TIMER_PHASE), 4);
  EXPECT_DOUBLE_EQ(get_timer(TIMER_STEP), 3);
  EXPECT_DOUBLE_EQ(get_timer(TIMER_COMM), 0);  // started, never stopped
  EXPECT_DOUBLE_EQ(get_timer(TIMER_SERIALIZE), 0);
  EXPECT_DOUBLE_EQ(get_timer(TIMER_TRANSFER), 0);
}

// The expected values follow seed ^ (sum + (seed << 6) + (seed >> 2)), where sum is v + 0x9E3779B9
// cut to 32 bits. For v = 1640531527 that sum is exactly 2^32, which wraps to 0.
TEST(HashCombine, MixesUnsigned32BitSumIntoSeed) {
  struct Case {
    uint64_t seed;
    int v;
    uint64_t expected;
  };
  const Case cases[] = {
      {0, 0, 0x9E3779B9ull},
      {0, -1, 0x9E3779B8ull},  // the 32-bit sum wraps and is not sign-extended
      {0, 1640531527, 0},
      {0x8000000000000000ull, 0, 0xA00000009E3779B9ull},  // logical right shift
      {1, 0, (0x9E3779B9ull + 64) ^ 1},                   // the left shift moves the seed up
  };
  for (const Case& c : cases) {
    // hash_combine updates its argument in place, so it gets a copy; the case with the top bit set
    // needs a 64-bit size_t.
    size_t seed = c.seed;
    hash_combine(seed, c.v);
    EXPECT_EQ(seed, c.expected) << std::hex << "seed " << c.seed << ", v " << c.v;
  }
}

// The first check holds only while nothing earlier in the process has set the threshold, and -3
// stays in place afterwards. Negative values are stored as given.
TEST(GhostThreshold, SetStoresValue) {
  EXPECT_EQ(global_ghost_threshold, 0);
  set_ghost_threshold(-3);
  EXPECT_EQ(global_ghost_threshold, -3);
}

}  // namespace
