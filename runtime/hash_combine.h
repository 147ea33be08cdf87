// Two free helpers offered to applications: hash mixing and the ghost threshold setting.
// Nothing in the system calls them, and nothing reads global_ghost_threshold.
#ifndef OSTRIN_RUNTIME_HASH_COMBINE_H_
#define OSTRIN_RUNTIME_HASH_COMBINE_H_

#include <cstddef>

extern int global_ghost_threshold;

// seed ^= h + (seed << 6) + (seed >> 2), where h is v + 0x9E3779B9 in unsigned 32-bit arithmetic,
// widened without sign; the rest is unsigned 64-bit arithmetic.
void hash_combine(size_t& seed, int v);

void set_ghost_threshold(int t);

#endif  // OSTRIN_RUNTIME_HASH_COMBINE_H_
