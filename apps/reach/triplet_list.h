// TripletList, the growable list of neighbour entries that a reachability vertex holds twice. It
// is 12 bytes (a pointer and a size, packed to 4-byte alignment) so that the whole vertex fits
// one 64-byte cache line; the capacity sits in the 4 bytes in front of the entries. Storage comes
// from TripletArena, a bump allocator that never reuses storage a list gave back and returns all
// of its chunks once no list holds storage any more: lists that are filled once and released
// together, as a worker's vertices are, cost no heap block each and free in bulk. One thread per
// process: nothing here is synchronised.
#ifndef OSTRIN_APPS_REACH_TRIPLET_LIST_H_
#define OSTRIN_APPS_REACH_TRIPLET_LIST_H_

#include <cstddef>
#include <cstdint>
#include <vector>

// One neighbour entry.
struct triplet {
  int id;
  int block_id;
  // The neighbour's worker rank; in an in-block entry, after the split, its position.
  int worker_id;
};

class TripletArena {
 public:
  TripletArena() = default;
  ~TripletArena();
  TripletArena(const TripletArena&) = delete;
  TripletArena& operator=(const TripletArena&) = delete;

  // Room for `capacity` (1 or more) entries, its capacity stored in front of it; throws
  // std::bad_alloc, as operator new does, when memory runs out.
  triplet* allocate(uint32_t capacity);
  void release(triplet* p);

  size_t live() const { return live_; }
  size_t chunk_count() const { return chunks_.size(); }

  // The arena behind every TripletList: never destroyed, so that a list released during static
  // destruction still finds it.
  static TripletArena& shared();

 private:
  void release_all();

  std::vector<char*> chunks_;
  char* next_ = nullptr;  // bump pointer into the newest ordinary chunk
  char* end_ = nullptr;
  size_t live_ = 0;  // allocations not yet released
};

class __attribute__((packed, aligned(4))) TripletList {
 public:
  TripletList() = default;
  TripletList(const TripletList& other) { assign(other.begin(), other.end()); }
  TripletList& operator=(const TripletList& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  ~TripletList() {
    if (data_ != nullptr) TripletArena::shared().release(data_);
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_t capacity() const { return data_ == nullptr ? 0 : header(data_); }
  triplet* begin() { return data_; }
  triplet* end() { return data_ + size_; }
  const triplet* begin() const { return data_; }
  const triplet* end() const { return data_ + size_; }
  triplet& operator[](size_t i) { return data_[i]; }
  const triplet& operator[](size_t i) const { return data_[i]; }

  // The entries [first, last) at exactly their number of entries, or in the storage held when it
  // is large enough.
  void assign(const triplet* first, const triplet* last);
  void push_back(const triplet& e);
  // Keeps the storage.
  void clear() { size_ = 0; }

 private:
  static uint32_t& header(triplet* p) { return reinterpret_cast<uint32_t*>(p)[-1]; }
  void reserve_exactly(uint32_t capacity);

  triplet* data_ = nullptr;
  uint32_t size_ = 0;
};

static_assert(sizeof(TripletList) == 12, "a list is a pointer and a 32-bit size");

#endif  // OSTRIN_APPS_REACH_TRIPLET_LIST_H_
