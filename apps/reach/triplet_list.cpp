#include "apps/reach/triplet_list.h"

#include <cstring>

#include "apps/reach/populated_chunk.h"

namespace {

// A worker's lists fill a few dozen chunks, whose pages are all present from the start; a list
// larger than a quarter chunk gets its own.
constexpr size_t kChunkBytes = size_t{2} << 20;
// Capacity, then the number of lists holding the storage.
constexpr size_t kHeaderBytes = 2 * sizeof(uint32_t);

}  // namespace

TripletArena::~TripletArena() { release_all(); }

TripletArena& TripletArena::shared() {
  static TripletArena* arena = new TripletArena;
  return *arena;
}

triplet* TripletArena::allocate(uint32_t capacity) {
  const size_t bytes = kHeaderBytes + size_t{capacity} * sizeof(triplet);
  char* at;
  if (bytes > kChunkBytes / 4) {
    at = map_populated(bytes);
    chunks_.push_back({at, bytes});
  } else {
    if (static_cast<size_t>(end_ - next_) < bytes) {
      next_ = map_populated(kChunkBytes);
      chunks_.push_back({next_, kChunkBytes});
      end_ = next_ + kChunkBytes;
    }
    at = next_;
    next_ += bytes;
  }
  ++live_;
  const uint32_t header[2] = {capacity, 1};
  std::memcpy(at, header, kHeaderBytes);
  return reinterpret_cast<triplet*>(at + kHeaderBytes);
}

void TripletArena::release(triplet* p) {
  if (p == nullptr) return;
  // Storage is never handed out twice, so nothing is written back: a worker's teardown then
  // touches no list's memory.
  if (--live_ == 0) release_all();
}

void TripletArena::release_all() {
  for (const Chunk& c : chunks_) unmap_populated(c.start, c.bytes);
  chunks_.clear();
  next_ = end_ = nullptr;
}

void TripletList::drop() {
  if (data_ == nullptr) return;
  if (--holders(data_) == 0) TripletArena::shared().release(data_);
  data_ = nullptr;
}

void TripletList::move_to_new(uint32_t capacity) {
  triplet* fresh = TripletArena::shared().allocate(capacity);
  if (size_ > 0) std::memcpy(fresh, data_, size_t{size_} * sizeof(triplet));
  drop();
  data_ = fresh;
}

void TripletList::own() {
  if (!shared()) return;
  if (size_ == 0) {
    drop();
  } else {
    move_to_new(size_);
  }
}

void TripletList::assign(const triplet* first, const triplet* last) {
  const size_t n = static_cast<size_t>(last - first);
  if (n > 0 && (shared() || n > capacity())) {
    // `first` may point into the storage given up here; the arena never reuses it while this
    // list still counts as a holder, so take the new storage and copy before dropping the old.
    triplet* fresh = TripletArena::shared().allocate(static_cast<uint32_t>(n));
    std::memcpy(fresh, first, n * sizeof(triplet));
    drop();
    data_ = fresh;
  } else if (n > 0) {
    std::memmove(data_, first, n * sizeof(triplet));
  } else if (shared()) {
    drop();
  }
  size_ = static_cast<uint32_t>(n);
}

void TripletList::push_back(const triplet& e) {
  if (shared() || size_ == capacity()) {
    // `e` may lie in the storage about to be given up.
    const triplet copy = e;
    move_to_new(size_ < 2 ? 4 : size_ * 2);
    data_[size_++] = copy;
    return;
  }
  data_[size_++] = e;
}

void TripletList::clear() {
  if (shared()) drop();
  size_ = 0;
}
