#include "apps/reach/reach_vertex.h"

#include "engine/globals.h"
#include "runtime/flags.h"

int src = 0;
int dst = -1;

void ReachVertex::compute(std::vector<char>& messages) {
  if (global_step_num <= 1) return;
  char bits = 0;
  for (char m : messages) bits |= m;
  const char grown = value.tag | bits;
  if (grown == value.tag) {
    active = false;
    return;
  }
  value.tag = grown;
  if (grown == 3) forceTerminate();
}
