// PositionMap, the message buffers' map from key to local position: open addressing with linear
// probing over one array of (key, position) slots, so a delivery costs one hash and usually one
// cache line. A position of -1 marks an empty slot; the array is a power of two in size and at
// most half full. Keys are never removed. When the caller knows that its integer keys lie in a
// range at most twice as wide as their number, the map is instead a direct table of positions
// over that range (dense), a quarter of the hash table's size; a key outside the range turns it
// back into the hash table.
#ifndef OSTRIN_ENGINE_POSITION_MAP_H_
#define OSTRIN_ENGINE_POSITION_MAP_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

template <class KeyT>
class PositionMap {
 public:
  PositionMap() { rehash(kMinSlots); }

  // Room for n keys without growing.
  void reserve(size_t n) {
    if (n > slots_.size() / 2) rehash(slots_for(n));
  }

  // Room for n keys that all lie in [lo, hi]. Call it on an empty map.
  void reserve_range(const KeyT& lo, const KeyT& hi, size_t n) {
    if constexpr (std::is_integral<KeyT>::value) {
      if (size_ == 0 && lo <= hi) {
        const uint64_t width = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
        if (width <= 2 * static_cast<uint64_t>(n) + kMinSlots) {
          dense_.assign(static_cast<size_t>(width), -1);
          lo_ = static_cast<int64_t>(lo);
          std::vector<Slot>().swap(slots_);
          return;
        }
      }
    }
    reserve(n);
  }

  // Enters every item of `items` at its index, its key being key_of(item), into an empty map; a
  // key given twice keeps its last index. One pass first finds the keys' range, so that a compact
  // range of keys gets the direct table.
  template <class ItemT, class KeyOf>
  void assign_positions(const std::vector<ItemT*>& items, KeyOf key_of) {
    const size_t n = items.size();
    if (n == 0) return;
    KeyT lo = key_of(items[0]), hi = lo;
    for (size_t j = 1; j < n; ++j) {
      const KeyT k = key_of(items[j]);
      if (k < lo) lo = k;
      if (hi < k) hi = k;
    }
    reserve_range(lo, hi, n);
    for (size_t j = 0; j < n; ++j) assign(key_of(items[j]), static_cast<int>(j));
  }

  // Enters key at `position` (0 or more), or moves a key already present there.
  void assign(const KeyT& key, int position) {
    if (!dense_.empty()) {
      const int64_t i = dense_index(key);
      if (i >= 0) {
        if (dense_[i] < 0) ++size_;
        dense_[i] = position;
        return;
      }
      leave_dense();
    }
    if (size_ + 1 > slots_.size() / 2) rehash(slots_for(size_ + 1));
    size_t i = home(key);
    while (slots_[i].position >= 0) {
      if (slots_[i].key == key) {
        slots_[i].position = position;
        return;
      }
      i = (i + 1) & mask_;
    }
    slots_[i].key = key;
    slots_[i].position = position;
    ++size_;
  }

  // The key's position, or -1 when it is not present.
  int find(const KeyT& key) const {
    if (!dense_.empty()) {
      const int64_t i = dense_index(key);
      return i < 0 ? -1 : dense_[i];
    }
    size_t i = home(key);
    for (;;) {
      const Slot& s = slots_[i];
      if (s.position < 0 || s.key == key) return s.position;
      i = (i + 1) & mask_;
    }
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  bool dense() const { return !dense_.empty(); }

 private:
  struct Slot {
    KeyT key;
    int position;
  };

  static constexpr size_t kMinSlots = 16;

  static size_t slots_for(size_t n) {
    size_t slots = kMinSlots;
    while (slots / 2 < n) slots *= 2;
    return slots;
  }

  // Fibonacci hashing: the top bits of the product, so that consecutive ids spread out even when
  // the key's own hash is the identity.
  size_t home(const KeyT& key) const {
    return static_cast<size_t>(
        (static_cast<uint64_t>(std::hash<KeyT>()(key)) * UINT64_C(0x9E3779B97F4A7C15)) >> shift_);
  }

  // The key's index in the direct table, or -1 when it lies outside the range.
  int64_t dense_index(const KeyT& key) const {
    if constexpr (std::is_integral<KeyT>::value) {
      const uint64_t i = static_cast<uint64_t>(static_cast<int64_t>(key) - lo_);
      if (i < dense_.size()) return static_cast<int64_t>(i);
    }
    return -1;
  }

  void leave_dense() {
    std::vector<int> table;
    table.swap(dense_);
    const size_t n = size_;
    size_ = 0;
    rehash(slots_for(n + 1));
    for (size_t i = 0; i < table.size(); ++i) {
      if (table[i] >= 0) assign(static_cast<KeyT>(lo_ + static_cast<int64_t>(i)), table[i]);
    }
  }

  void rehash(size_t slots) {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(slots, Slot{KeyT(), -1});
    mask_ = slots - 1;
    shift_ = 64;
    for (size_t s = slots; s > 1; s >>= 1) --shift_;
    size_ = 0;
    for (const Slot& s : old) {
      if (s.position >= 0) assign(s.key, s.position);
    }
  }

  std::vector<Slot> slots_;
  std::vector<int> dense_;  // positions of keys lo_, lo_ + 1, ...; empty in hash mode
  int64_t lo_ = 0;
  size_t mask_ = 0;
  unsigned shift_ = 64;
  size_t size_ = 0;
};

#endif  // OSTRIN_ENGINE_POSITION_MAP_H_
