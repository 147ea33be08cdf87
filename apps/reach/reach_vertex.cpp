#include "apps/reach/reach_vertex.h"

#include <cstddef>

#include "apps/reach/vertex_slab.h"
#include "engine/globals.h"
#include "runtime/flags.h"

namespace {

// Never destroyed, so that a vertex freed during static destruction still finds it; it returns
// its chunks itself once the last vertex is gone.
VertexSlab& slab() {
  static VertexSlab* s = new VertexSlab(sizeof(ReachVertex));
  return *s;
}

}  // namespace

void* ReachVertex::operator new(size_t size) {
  static_assert(sizeof(ReachVertex) % alignof(std::max_align_t) == 0,
                "slab objects follow one another without padding");
  // The vertex phase tests every vertex in every superstep: one cache line each.
  static_assert(sizeof(ReachVertex) == 64, "a vertex fills one cache line");
  // The class is final, so only its own size comes here.
  (void)size;
  return slab().allocate();
}

void ReachVertex::operator delete(void* p) { slab().deallocate(p); }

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
