// The block base that an application derives from. A block is the contiguous range of the
// worker's vertex list from `begin` up to, not including, `begin` + `size`: it stores no vertex
// list of its own. The worker creates and deletes blocks as the application's block class, so
// there is no virtual destructor.
#ifndef OSTRIN_ENGINE_BLOCK_H_
#define OSTRIN_ENGINE_BLOCK_H_

#include <vector>

template <class ValueT, class VertexT, class MessageT>
class Block {
 public:
  typedef ValueT ValueType;
  typedef VertexT VertexType;
  typedef MessageT MessageType;

  // The key of block messages and of the block buffer's position map.
  int block_id = 0;
  // Position of the block's first vertex in the worker's vertex list.
  int begin = 0;
  int size = 0;
  // The application's; the engine neither sets nor reads it.
  ValueT value{};
  // Blocks are created active; compute clears it to vote to halt.
  bool active = true;

  // Called only by the superstep loop, with the block's incoming messages (emptied by the loop
  // afterwards) and the worker's whole vertex list, of which this block's vertices are the
  // entries at its positions.
  virtual void compute(std::vector<MessageT>& messages, std::vector<VertexT*>& vertices) = 0;
};

#endif  // OSTRIN_ENGINE_BLOCK_H_
