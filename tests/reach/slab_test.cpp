/*
 * Checks that the slab places objects back to back, reuses freed slots and gives up its chunks
 * once nothing is live, first on raw 96-byte slots and then through new and delete of ReachVertex.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "apps/reach/reach_vertex.h"
#include "apps/reach/vertex_slab.h"

TEST(VertexSlab, LaysObjectsEndToEndAcrossChunksAndReturnsThemWhenAllAreFreed) {
  VertexSlab slab(96);
  // Enough objects to need a second chunk.
  const size_t n = VertexSlab::kChunkBytes / 96 + 10;
  std::vector<char*> objects;
  for (size_t i = 0; i < n; ++i) objects.push_back(static_cast<char*>(slab.allocate()));
  EXPECT_EQ(slab.live(), n);
  EXPECT_EQ(slab.chunk_count(), 2u);
  size_t adjacent = 0;
  for (size_t i = 1; i < n; ++i) adjacent += objects[i] == objects[i - 1] + 96;
  EXPECT_EQ(adjacent, n - 2);  // every step but the one into the second chunk
  for (char* p : objects) EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);

  // A freed object is handed out again before the chunk grows.
  slab.deallocate(objects[5]);
  EXPECT_EQ(slab.allocate(), objects[5]);
  slab.deallocate(nullptr);
  EXPECT_EQ(slab.live(), n);

  for (char* p : objects) slab.deallocate(p);
  EXPECT_EQ(slab.live(), 0u);
  EXPECT_EQ(slab.chunk_count(), 0u);
  // A slab that has returned all its chunks must still be able to start a new one.
  void* again = slab.allocate();
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(slab.chunk_count(), 1u);
  slab.deallocate(again);
}

TEST(VertexSlab, VerticesCreatedInTurnSitNextToEachOther) {
  std::vector<ReachVertex*> vs;
  for (int i = 0; i < 1000; ++i) {
    vs.push_back(new ReachVertex);
    vs.back()->id = i;
    vs.back()->value.out_edges.push_back(triplet{i, 0, 0});
  }
  // Pointer steps of one whole vertex: this expects all 1000 in one chunk, with no freed slot
  // reused among them.
  for (int i = 1; i < 1000; ++i) EXPECT_EQ(vs[i], vs[i - 1] + 1);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(vs[i]->id, i);
    EXPECT_EQ(vs[i]->value.out_edges[0].id, i);
  }
  for (ReachVertex* v : vs) delete v;
}
