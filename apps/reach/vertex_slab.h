// VertexSlab, the storage behind ReachVertex's own operator new: objects of one size laid end to
// end in large chunks, so the vertices that a worker loads one after another sit next to each
// other in load order, apart from their neighbour lists. The vertex phase, which tests every
// vertex in every superstep, then streams through memory instead of striding over the lists'
// heap blocks. A freed object goes to a free list; when the last live object is freed every chunk
// is returned. One thread per process: nothing here is synchronised.
#ifndef OSTRIN_APPS_REACH_VERTEX_SLAB_H_
#define OSTRIN_APPS_REACH_VERTEX_SLAB_H_

#include <cstddef>
#include <vector>

class VertexSlab {
 public:
  // 32768 vertices of 64 bytes a chunk: far fewer chunks than vertices, and since a chunk's pages
  // are all present from the start, at most 2 MB of them unused.
  static constexpr size_t kChunkBytes = size_t{2} << 20;

  // `object_size` bytes per object, a multiple of the alignment of max_align_t.
  explicit VertexSlab(size_t object_size) : object_size_(object_size) {}
  ~VertexSlab();
  VertexSlab(const VertexSlab&) = delete;
  VertexSlab& operator=(const VertexSlab&) = delete;

  // Room for one object; throws std::bad_alloc, as operator new does, when memory runs out.
  void* allocate();
  void deallocate(void* p);

  size_t live() const { return live_; }
  size_t chunk_count() const { return chunks_.size(); }

 private:
  struct FreeObject {
    FreeObject* next;
  };
  void add_chunk();
  void release_all();

  size_t object_size_;
  std::vector<char*> chunks_;
  char* next_ = nullptr;  // bump pointer into the newest chunk
  char* end_ = nullptr;
  FreeObject* free_ = nullptr;
  size_t live_ = 0;
};

#endif  // OSTRIN_APPS_REACH_VERTEX_SLAB_H_
