#include "apps/reach/reach_split.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/position_map.h"
#include "engine/reports.h"
#include "runtime/workers.h"

namespace {

// Stable partition of `list` into in-block entries, rewritten to positions, then the rest.
// Returns the index of the last in-block entry, -1 when there is none.
int split_list(TripletList& list, const ReachVertex& v, int block_id,
               const PositionMap<int>& position, std::vector<triplet>& cross) {
  cross.clear();
  size_t in_block = 0;
  for (const triplet& e : list) {
    if (e.block_id != block_id) {
      cross.push_back(e);
      continue;
    }
    const int p = position.find(e.id);
    if (p < 0) {
      std::fprintf(stderr,
                   "Vertex %d of block %d names neighbour %d in its own block, but worker %d "
                   "holds no vertex %d\n",
                   v.id, block_id, e.id, _my_rank, e.id);
      std::exit(255);
    }
    triplet moved = e;
    moved.worker_id = p;
    list[in_block++] = moved;  // in_block never passes the entry being read
  }
  if (!cross.empty()) {
    std::memcpy(list.begin() + in_block, cross.data(), cross.size() * sizeof(triplet));
  }
  return static_cast<int>(in_block) - 1;
}

bool same_entries(const TripletList& a, const TripletList& b) {
  return a.size() == b.size() &&
         (a.begin() == b.begin() ||
          std::memcmp(a.begin(), b.begin(), a.size() * sizeof(triplet)) == 0);
}

}  // namespace

void reach_split_edges(std::vector<ReachVertex*>& vertices, std::vector<ReachBlock*>& blocks) {
  PositionMap<int> position;
  position.assign_positions(vertices, [](const ReachVertex* v) { return v->id; });

  if (_my_rank == 0) print_line("Splitting in/out-block edges ...\n");
  std::vector<triplet> cross;
  for (ReachBlock* b : blocks) {
    for (int k = b->begin; k < b->begin + b->size; ++k) {
      ReachVertex* v = vertices[k];
      ReachVertexValue& val = v->value;
      // The loader gives both lists the same entries, and the same rule splits them: split the
      // in-list alone, in place once the out-list has let go of the storage they share, and let
      // the out-list share the result.
      if (same_entries(val.in_edges, val.out_edges)) {
        val.out_edges.clear();
        val.in_inblock_last = split_list(val.in_edges, *v, b->block_id, position, cross);
        val.out_edges = val.in_edges;
        val.out_inblock_last = val.in_inblock_last;
      } else {
        val.in_inblock_last = split_list(val.in_edges, *v, b->block_id, position, cross);
        val.out_inblock_last = split_list(val.out_edges, *v, b->block_id, position, cross);
      }
    }
  }
  if (_my_rank == 0) print_line("In/out-block edges split\n");
}
