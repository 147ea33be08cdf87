#include "apps/reach/reach_block.h"

#include "engine/bvecs.h"
#include "engine/globals.h"
#include "runtime/flags.h"
#include "runtime/serialization.h"

namespace {

// Walks the queue from its front to its end, which grows as the walk reaches vertices. Returns
// false when a vertex reached `bit` while holding the other one: the caller stops at once.
bool search(std::vector<int>& queue, std::vector<ReachVertex*>& vertices, char bit,
            TripletList ReachVertexValue::*edges_of, int ReachVertexValue::*last_of) {
  auto& outgoing = static_cast<BVecs<int, char>*>(global_message_buffer)->outgoing;
  for (size_t head = 0; head < queue.size(); ++head) {
    ReachVertex* v = vertices[queue[head]];
    const TripletList& edges = v->value.*edges_of;
    const int last = v->value.*last_of;
    for (int j = 0; j <= last; ++j) {
      const int p = edges[j].worker_id;
      char& tag = vertices[p]->value.tag;
      if (tag & bit) continue;
      tag |= bit;
      if (tag == 3) {
        forceTerminate();
        return false;
      }
      queue.push_back(p);
    }
    const size_t n = edges.size();
    if (static_cast<size_t>(last + 1) < n) hasMsg();
    for (size_t j = static_cast<size_t>(last + 1); j < n; ++j) {
      outgoing[edges[j].worker_id].push_back(msgpair<int, char>(edges[j].id, v->value.tag));
    }
    v->active = false;
  }
  return true;
}

}  // namespace

void ReachBlock::compute(std::vector<char>& /*messages*/, std::vector<ReachVertex*>& vertices) {
  // One thread per worker: the queues keep their storage from one block to the next.
  static std::vector<int> forward, backward;
  forward.clear();
  backward.clear();
  for (int k = begin; k < begin + size; ++k) {
    const ReachVertex* v = vertices[k];
    if (!v->active) continue;
    if (v->value.tag == 1) {
      forward.push_back(k);
    } else if (v->value.tag == 2) {
      backward.push_back(k);
    } else {
      // Tag 3: the ends have met (no active vertex holds tag 0 at this point).
      forceTerminate();
      return;
    }
  }
  if (!search(forward, vertices, 1, &ReachVertexValue::out_edges,
              &ReachVertexValue::out_inblock_last))
    return;
  if (!search(backward, vertices, 2, &ReachVertexValue::in_edges,
              &ReachVertexValue::in_inblock_last))
    return;
  active = false;
}
