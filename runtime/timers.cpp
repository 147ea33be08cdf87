/*
 * Every reading goes through get_current_time, which asks gettimeofday unless a replacement clock
 * is installed; marks and sums live in plain globals without locking.
 */
#include "runtime/timers.h"

double _timers[5] = {0, 0, 0, 0, 0};
double _acc_time[5] = {0, 0, 0, 0, 0};

namespace {

void (*g_read_clock)(struct timeval* now) = nullptr;

}  // namespace

double get_current_time() {
  timeval t;
  if (g_read_clock != nullptr) {
    g_read_clock(&t);
  } else {
    gettimeofday(&t, nullptr);
  }
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1000000.0;
}

void init_timers() {
  for (double& acc : _acc_time) acc = 0;
}

void start_timer(int i) { _timers[i] = get_current_time(); }

void reset_timer(int i) {
  _timers[i] = get_current_time();
  _acc_time[i] = 0;
}

void stop_timer(int i) {
  double now = get_current_time();
  // A second stop without a new start counts from the same mark: started at 10, stops at 12 and 15
  // add 2 and then 5.
  _acc_time[i] += now - _timers[i];
}

double get_timer(int i) { return _acc_time[i]; }

void set_clock_for_tests(void (*read_clock)(struct timeval* now)) { g_read_clock = read_clock; }
