// Block forming: one pass over the worker's vertex list, no sorting. Every maximal run of
// consecutive vertices with equal block id becomes one block, in list order, except that a run of
// block id -1 at the start of the list forms none: the previous id starts as -1.
#ifndef OSTRIN_ENGINE_BLOCK_FORMING_H_
#define OSTRIN_ENGINE_BLOCK_FORMING_H_

#include <vector>

// Appends the blocks, each created with new as BlockT and active; the caller owns them.
template <class BlockT, class VertexT>
void form_blocks(const std::vector<VertexT*>& vertices, std::vector<BlockT*>& blocks) {
  const int n = static_cast<int>(vertices.size());
  int previous_id = -1;
  BlockT* current = nullptr;
  for (int j = 0; j < n; ++j) {
    const int id = vertices[j]->block_id;
    if (id == previous_id) continue;
    if (current != nullptr) {
      current->size = j - current->begin;
      blocks.push_back(current);
    }
    current = new BlockT();
    current->block_id = id;
    current->begin = j;
    current->active = true;
    previous_id = id;
  }
  if (current != nullptr) {
    current->size = n - current->begin;
    blocks.push_back(current);
  }
}

#endif  // OSTRIN_ENGINE_BLOCK_FORMING_H_
