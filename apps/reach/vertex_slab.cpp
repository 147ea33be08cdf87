#include "apps/reach/vertex_slab.h"

#include "apps/reach/populated_chunk.h"

VertexSlab::~VertexSlab() { release_all(); }

void* VertexSlab::allocate() {
  ++live_;
  if (free_ != nullptr) {
    FreeObject* o = free_;
    free_ = o->next;
    return o;
  }
  if (static_cast<size_t>(end_ - next_) < object_size_) add_chunk();
  void* p = next_;
  next_ += object_size_;
  return p;
}

void VertexSlab::deallocate(void* p) {
  if (p == nullptr) return;
  FreeObject* o = static_cast<FreeObject*>(p);
  o->next = free_;
  free_ = o;
  // A worker frees all its vertices at its end: give the memory back then, so a later worker in
  // the same process starts from empty chunks again.
  if (--live_ == 0) release_all();
}

void VertexSlab::add_chunk() {
  // Huge pages were tried and made loading slower: the kernel compacts memory on their faults.
  // Page aligned, so that an object of 64 bytes is one cache line.
  char* chunk = map_populated(kChunkBytes);
  chunks_.push_back(chunk);
  next_ = chunk;
  end_ = next_ + kChunkBytes;
}

void VertexSlab::release_all() {
  for (char* c : chunks_) unmap_populated(c, kChunkBytes);
  chunks_.clear();
  next_ = end_ = nullptr;
  free_ = nullptr;
}
