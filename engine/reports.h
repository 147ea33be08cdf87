// Lines on standard output: each one is formatted whole and written with one call, then flushed.
// MPI_Init leaves standard output unbuffered (MPICH's process-manager client calls
// setbuf(stdout, NULL)), so a line streamed piece by piece leaves in as many writes, and the
// launcher, which forwards each write as it comes, mixes those pieces with other workers' lines.
// All lines go through std::cout, so that they keep their order.
#ifndef OSTRIN_ENGINE_REPORTS_H_
#define OSTRIN_ENGINE_REPORTS_H_

#include <cstdio>
#include <iostream>
#include <string>

// `line` ends with its line feed.
inline void print_line(const std::string& line) {
  std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
  std::cout.flush();
}

// Rank 0's phase-time report line, "<name> : <seconds, six decimals> seconds".
inline void print_phase_time(const char* name, double seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", seconds);
  print_line(std::string(name) + " : " + text + " seconds\n");
}

#endif  // OSTRIN_ENGINE_REPORTS_H_
