// Sorting an outgoing message list by key, in place, as the combining needs it: ascending signed
// key order; messages with equal keys end up next to each other in no defined order. 32-bit keys
// take an in-place most-significant-digit radix sort over bytes (about twice as fast as a
// comparison sort on large lists); other keys and short lists a comparison sort.
#ifndef OSTRIN_ENGINE_KEY_SORT_H_
#define OSTRIN_ENGINE_KEY_SORT_H_

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "runtime/serialization.h"

// Below this many messages a range is sorted by comparison.
inline constexpr size_t kRadixSortMin = 256;

// The key as an unsigned number in the same order as the signed key.
template <class KeyT>
inline uint32_t ordered_key(KeyT key) {
  return static_cast<uint32_t>(key) ^ UINT32_C(0x80000000);
}

// One byte of the ordered key per pass, from `shift` down to 0; each pass permutes the range into
// its 256 buckets by cycles of swaps (American flag sort), then sorts each bucket by the next
// byte.
template <class T>
void radix_sort_by_key(T* a, size_t n, int shift) {
  if (n < kRadixSortMin) {
    std::sort(a, a + n);
    return;
  }
  size_t count[256] = {0};
  for (size_t i = 0; i < n; ++i) ++count[(ordered_key(a[i].key) >> shift) & 0xFF];
  size_t next[256], end[256];
  size_t start = 0;
  for (int b = 0; b < 256; ++b) {
    next[b] = start;
    start += count[b];
    end[b] = start;
  }
  for (unsigned b = 0; b < 256; ++b) {
    while (next[b] < end[b]) {
      T x = a[next[b]];
      unsigned d = (ordered_key(x.key) >> shift) & 0xFF;
      while (d != b) {
        std::swap(x, a[next[d]++]);
        d = (ordered_key(x.key) >> shift) & 0xFF;
      }
      a[next[b]++] = x;
    }
  }
  if (shift == 0) return;
  size_t begin = 0;
  for (int b = 0; b < 256; ++b) {
    if (count[b] > 1) radix_sort_by_key(a + begin, count[b], shift - 8);
    begin += count[b];
  }
}

template <class KeyT, class MessageT>
void sort_by_key(std::vector<msgpair<KeyT, MessageT>>& list) {
  if constexpr (std::is_integral<KeyT>::value && std::is_signed<KeyT>::value && sizeof(KeyT) == 4) {
    if (list.size() >= kRadixSortMin) {
      // Bytes above the highest one in which the keys differ are equal in every key: skip them.
      uint32_t low = UINT32_MAX, high = 0;
      for (const msgpair<KeyT, MessageT>& m : list) {
        low = std::min(low, ordered_key(m.key));
        high = std::max(high, ordered_key(m.key));
      }
      const uint32_t differ = low ^ high;
      if (differ == 0) return;
      int top_bit = 31;
      while (!(differ >> top_bit)) --top_bit;
      radix_sort_by_key(list.data(), list.size(), top_bit / 8 * 8);
      return;
    }
  }
  std::sort(list.begin(), list.end());
}

#endif  // OSTRIN_ENGINE_KEY_SORT_H_
