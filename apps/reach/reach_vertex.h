// The reachability vertex. Its tag is a set of bits that only ever gains bits: 1 reached forward
// from `src`, 2 reached backward from `dst`. in_edges and out_edges hold the same neighbour entries
// in the same order for the whole run; after the edge split the first count + 1 entries of each
// are in-block and carry the neighbour's position in the worker's vertex list instead of its rank.
#ifndef OSTRIN_APPS_REACH_REACH_VERTEX_H_
#define OSTRIN_APPS_REACH_REACH_VERTEX_H_

#include <cstddef>
#include <vector>

#include "apps/reach/triplet_list.h"
#include "engine/bvertex.h"

// The query's ends; nothing writes them, the line parser alone reads them.
extern int src;
extern int dst;

struct ReachVertexValue {
  char tag = 0;
  TripletList in_edges;   // walked by the backward search
  TripletList out_edges;  // walked by the forward search
  // Index of the last in-block entry. -1 until the split sets it, so a vertex the split never
  // visits (it lies in no block) is searched as if all its entries were cross-block: they still
  // carry worker ranks, which the loading checked.
  int in_inblock_last = -1;
  int out_inblock_last = -1;
};

class ReachVertex final : public BVertex<int, ReachVertexValue, char> {
 public:
  // Merges the tags that arrived; halts when they bring no new bit. Does nothing in superstep 1,
  // so the query's ends are still active when their blocks seed from them.
  void compute(std::vector<char>& messages) override;

  // Vertices come from one slab, end to end in creation order (see vertex_slab.h).
  static void* operator new(size_t size);
  static void operator delete(void* p);
};

#endif  // OSTRIN_APPS_REACH_REACH_VERTEX_H_
