// The reachability block: a breadth-first search over the block's in-block entries, forward from
// its active vertices of tag 1, then backward from those of tag 2, sending the tag along every
// cross-block entry of each vertex it takes from a queue. It stops the whole run as soon as a
// vertex holds both bits.
#ifndef OSTRIN_APPS_REACH_REACH_BLOCK_H_
#define OSTRIN_APPS_REACH_REACH_BLOCK_H_

#include <vector>

#include "apps/reach/reach_vertex.h"
#include "engine/block.h"

class ReachBlock final : public Block<char, ReachVertex, char> {
 public:
  // Block messages are ignored; `vertices` is the worker's whole list, indexed by the positions
  // that the edge split wrote. Sends through the BVecs<int, char> behind global_message_buffer.
  // After a call that does not stop early the block and every vertex it took are inactive; an
  // early stop leaves the block, the vertex being walked and the queued vertices active.
  void compute(std::vector<char>& messages, std::vector<ReachVertex*>& vertices) override;
};

#endif  // OSTRIN_APPS_REACH_REACH_BLOCK_H_
