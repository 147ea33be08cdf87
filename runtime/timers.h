// Five wall-clock timer slots of the worker, for rank 0's reports.
// A slot has a start mark (_timers) and accumulated seconds (_acc_time). start_timer opens an
// interval, reset_timer clears the slot and opens one, stop_timer adds the time since the mark and
// leaves the mark where it is. Slots 1 to 3 accumulate across supersteps inside the communication
// functions; TIMER_COMM encloses TIMER_SERIALIZE and TIMER_TRANSFER, which never run at once.
// Slot indices are the constants below; they are not range-checked.
#ifndef OSTRIN_RUNTIME_TIMERS_H_
#define OSTRIN_RUNTIME_TIMERS_H_

#include <sys/time.h>

inline constexpr int TIMER_PHASE = 0;
inline constexpr int TIMER_SERIALIZE = 1;
inline constexpr int TIMER_TRANSFER = 2;
inline constexpr int TIMER_COMM = 3;
inline constexpr int TIMER_STEP = 4;

extern double _timers[5];
extern double _acc_time[5];

// Seconds since the epoch, microseconds included.
double get_current_time();

// Zeroes every slot's accumulated seconds; the start marks stay.
void init_timers();
void start_timer(int i);
void reset_timer(int i);
void stop_timer(int i);
double get_timer(int i);

// Test seam: the clock that get_current_time reads instead of gettimeofday; null restores it.
void set_clock_for_tests(void (*read_clock)(struct timeval* now));

#endif  // OSTRIN_RUNTIME_TIMERS_H_
