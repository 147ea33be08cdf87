/*
 * Folds ints one at a time into a running seed; starting from 0, the first call leaves h itself.
 */
#include "runtime/hash_combine.h"

#include <cstdint>

int global_ghost_threshold = 0;

void hash_combine(size_t& seed, int v) {
  const uint64_t h = static_cast<uint32_t>(static_cast<uint32_t>(v) + 0x9E3779B9u);
  const uint64_t s = seed;
  seed = s ^ (h + (s << 6) + (s >> 2));
}

void set_ghost_threshold(int t) { global_ghost_threshold = t; }
