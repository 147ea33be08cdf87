#include "apps/reach/reach_split.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "runtime/workers.h"

namespace {

// Stable partition of `list` into in-block entries, rewritten to positions, then the rest.
// Returns the index of the last in-block entry, -1 when there is none.
int split_list(TripletList& list, const ReachVertex& v, int block_id,
               const std::unordered_map<int, int>& position, std::vector<triplet>& cross) {
  cross.clear();
  size_t in_block = 0;
  for (const triplet& e : list) {
    if (e.block_id != block_id) {
      cross.push_back(e);
      continue;
    }
    auto it = position.find(e.id);
    if (it == position.end()) {
      std::fprintf(stderr,
                   "Vertex %d of block %d names neighbour %d in its own block, but worker %d "
                   "holds no vertex %d\n",
                   v.id, block_id, e.id, _my_rank, e.id);
      std::exit(255);
    }
    triplet moved = e;
    moved.worker_id = it->second;
    list[in_block++] = moved;  // in_block never passes the entry being read
  }
  std::copy(cross.begin(), cross.end(), list.begin() + in_block);
  return static_cast<int>(in_block) - 1;
}

}  // namespace

void reach_split_edges(std::vector<ReachVertex*>& vertices, std::vector<ReachBlock*>& blocks) {
  std::unordered_map<int, int> position;
  position.reserve(vertices.size());
  for (size_t i = 0; i < vertices.size(); ++i) position[vertices[i]->id] = static_cast<int>(i);

  if (_my_rank == 0) {
    std::printf("Splitting in/out-block edges ...\n");
    std::fflush(stdout);
  }
  std::vector<triplet> cross;
  for (ReachBlock* b : blocks) {
    for (int k = b->begin; k < b->begin + b->size; ++k) {
      ReachVertex* v = vertices[k];
      ReachVertexValue& val = v->value;
      val.in_inblock_last = split_list(val.in_edges, *v, b->block_id, position, cross);
      val.out_inblock_last = split_list(val.out_edges, *v, b->block_id, position, cross);
    }
  }
  if (_my_rank == 0) {
    std::printf("In/out-block edges split\n");
    std::fflush(stdout);
  }
}
