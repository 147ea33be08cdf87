// Rank 0's phase-time report line, "<name> : <seconds, six decimals> seconds", flushed. All report
// lines go through std::cout, so that they keep their order.
#ifndef OSTRIN_ENGINE_REPORTS_H_
#define OSTRIN_ENGINE_REPORTS_H_

#include <cstdio>
#include <iostream>

inline void print_phase_time(const char* name, double seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", seconds);
  std::cout << name << " : " << text << " seconds" << std::endl;
}

#endif  // OSTRIN_ENGINE_REPORTS_H_
