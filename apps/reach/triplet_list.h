// TripletList, the growable list of neighbour entries that a reachability vertex holds twice. It
// is 12 bytes (a pointer and a size, packed to 4-byte alignment) so that the whole vertex fits
// one 64-byte cache line; the capacity and the number of lists holding the storage sit in the 8
// bytes in front of the entries. A copy shares its source's storage until either of them is
// written (copy on write), so the vertex's two equal lists cost one storage. Storage comes from
// TripletArena, a bump allocator that never reuses storage given back and returns all of its
// chunks once no list holds storage any more: lists that are filled once and released together,
// as a worker's vertices are, cost no heap block each and free in bulk. One thread per process:
// nothing here is synchronised.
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

  // Room for `capacity` (1 or more) entries, with the capacity and one holder stored in front of
  // it; throws std::bad_alloc, as operator new does, when memory runs out.
  triplet* allocate(uint32_t capacity);
  void release(triplet* p);

  size_t live() const { return live_; }
  size_t chunk_count() const { return chunks_.size(); }

  // The arena behind every TripletList: never destroyed, so that a list released during static
  // destruction still finds it.
  static TripletArena& shared();

 private:
  void release_all();

  struct Chunk {
    char* start;
    size_t bytes;
  };
  std::vector<Chunk> chunks_;
  char* next_ = nullptr;  // bump pointer into the newest ordinary chunk
  char* end_ = nullptr;
  size_t live_ = 0;  // allocations not yet released
};

class __attribute__((packed, aligned(4))) TripletList {
 public:
  TripletList() = default;
  TripletList(const TripletList& other) : data_(other.data_), size_(other.size_) {
    if (data_ != nullptr) ++holders(data_);
  }
  TripletList& operator=(const TripletList& other) {
    if (data_ != other.data_) {
      if (other.data_ != nullptr) ++holders(other.data_);
      drop();
      data_ = other.data_;
    }
    size_ = other.size_;
    return *this;
  }
  ~TripletList() { drop(); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_t capacity() const { return data_ == nullptr ? 0 : header(data_)[kCapacity]; }
  const triplet* begin() const { return data_; }
  const triplet* end() const { return data_ + size_; }
  const triplet& operator[](size_t i) const { return data_[i]; }
  // Writable access makes the list the only holder of its storage first; what it returns stays
  // valid until the list is next copied or changed in size.
  triplet* begin() {
    own();
    return data_;
  }
  triplet* end() { return begin() + size_; }
  triplet& operator[](size_t i) { return begin()[i]; }

  // The entries [first, last): in the storage held when the list is its only holder and it is
  // large enough, else in new storage of exactly their number.
  void assign(const triplet* first, const triplet* last);
  void push_back(const triplet& e);
  // Keeps the storage unless it is shared.
  void clear();

 private:
  enum { kCapacity = 0, kHolders = 1 };
  static uint32_t* header(triplet* p) { return reinterpret_cast<uint32_t*>(p) - 2; }
  static uint32_t& holders(triplet* p) { return header(p)[kHolders]; }
  bool shared() const { return data_ != nullptr && header(data_)[kHolders] > 1; }
  // Gives up this list's hold on its storage; the storage goes back when no list holds it.
  void drop();
  void own();
  // Moves the entries into new storage of `capacity` entries, at least size().
  void move_to_new(uint32_t capacity);

  triplet* data_ = nullptr;
  uint32_t size_ = 0;
};

static_assert(sizeof(TripletList) == 12, "a list is a pointer and a 32-bit size");

#endif  // OSTRIN_APPS_REACH_TRIPLET_LIST_H_
