// The compute phases of one superstep. The vertex phase visits the vertices block by block, in
// list order and by ascending position, so a vertex that lies in no block is never visited; the
// block phase visits the blocks in list order. Position k's incoming list belongs to the item at
// index k, so no lookup is made. Whether an item has messages is read from its list at the moment
// of its visit and from nowhere else: any compute, blockInit or aggregator may have appended to,
// replaced or cleared any list since the exchange. Each phase returns the number of items active
// after their compute. `agg` is the installed aggregator or null.
#ifndef OSTRIN_ENGINE_PHASES_H_
#define OSTRIN_ENGINE_PHASES_H_

#include <vector>

// How many positions ahead the vertex phase fetches the vertex it will test.
inline constexpr int kVertexPrefetch = 48;

// Computes every vertex with messages (made active first) or active; a vertex that computes makes
// its block active, so in vertex-then-block mode the block computes in the same superstep.
template <class BlockT, class VertexT, class MessageT, class AggregatorT>
int vertex_phase(std::vector<BlockT*>& blocks, std::vector<VertexT*>& vertices,
                 std::vector<std::vector<MessageT>>& incoming, AggregatorT* agg) {
  int active = 0;
  VertexT* const* vs = vertices.data();
  std::vector<MessageT>* in = incoming.data();
  const int n = static_cast<int>(vertices.size());
  for (BlockT* b : blocks) {
    const int end = b->begin + b->size;
    for (int k = b->begin; k < end; ++k) {
      VertexT* v = vs[k];
      std::vector<MessageT>& m = in[k];
      // Nearly every visit only tests the flag of a vertex that is not in cache, and the
      // hardware does not fetch through the pointer list by itself.
      if (k + kVertexPrefetch < n) __builtin_prefetch(&vs[k + kVertexPrefetch]->active);
      if (!m.empty()) {
        b->active = true;
        v->active = true;
        v->compute(m);
        m.clear();
      } else if (v->active) {
        b->active = true;
        // What this compute leaves in its empty list is delivered to its next compute.
        v->compute(m);
      } else {
        continue;
      }
      if (agg != nullptr) agg->step_vertex(v);
      if (v->active) ++active;
    }
  }
  return active;
}

// Wake-all form: every vertex of every block is made active and computes, messages or not.
template <class BlockT, class VertexT, class MessageT, class AggregatorT>
int vertex_phase_wake_all(std::vector<BlockT*>& blocks, std::vector<VertexT*>& vertices,
                          std::vector<std::vector<MessageT>>& incoming, AggregatorT* agg) {
  int active = 0;
  VertexT* const* vs = vertices.data();
  std::vector<MessageT>* in = incoming.data();
  for (BlockT* b : blocks) {
    b->active = true;
    const int end = b->begin + b->size;
    for (int k = b->begin; k < end; ++k) {
      VertexT* v = vs[k];
      std::vector<MessageT>& m = in[k];
      v->active = true;
      v->compute(m);
      m.clear();
      if (agg != nullptr) agg->step_vertex(v);
      if (v->active) ++active;
    }
  }
  return active;
}

// Computes every block with messages (made active first) or active.
template <class BlockT, class VertexT, class MessageT, class AggregatorT>
int block_phase(std::vector<BlockT*>& blocks, std::vector<VertexT*>& vertices,
                std::vector<std::vector<MessageT>>& incoming, AggregatorT* agg) {
  int active = 0;
  const int n = static_cast<int>(blocks.size());
  for (int j = 0; j < n; ++j) {
    BlockT* b = blocks[j];
    std::vector<MessageT>& m = incoming[j];
    if (!m.empty()) {
      b->active = true;
      b->compute(m, vertices);
      m.clear();
    } else if (b->active) {
      b->compute(m, vertices);
    } else {
      continue;
    }
    if (agg != nullptr) agg->step_block(b);
    if (b->active) ++active;
  }
  return active;
}

// Wake-all form: every block is made active and computes, messages or not.
template <class BlockT, class VertexT, class MessageT, class AggregatorT>
int block_phase_wake_all(std::vector<BlockT*>& blocks, std::vector<VertexT*>& vertices,
                         std::vector<std::vector<MessageT>>& incoming, AggregatorT* agg) {
  int active = 0;
  const int n = static_cast<int>(blocks.size());
  for (int j = 0; j < n; ++j) {
    BlockT* b = blocks[j];
    std::vector<MessageT>& m = incoming[j];
    b->active = true;
    b->compute(m, vertices);
    m.clear();
    if (agg != nullptr) agg->step_block(b);
    if (b->active) ++active;
  }
  return active;
}

#endif  // OSTRIN_ENGINE_PHASES_H_
