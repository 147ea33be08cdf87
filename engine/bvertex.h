// The vertex base that an application derives from. The worker holds vertices as pointers in
// input-line order and deletes them as the application's vertex class, so there is no virtual
// destructor: a vertex class must not rely on deletion through this base.
#ifndef OSTRIN_ENGINE_BVERTEX_H_
#define OSTRIN_ENGINE_BVERTEX_H_

#include <vector>

template <class KeyT, class ValueT, class MessageT>
class BVertex {
 public:
  typedef KeyT KeyType;
  typedef ValueT ValueType;
  typedef MessageT MessageType;

  // The key of vertex messages and of the vertex buffer's position map.
  KeyT id{};
  // Consecutive vertices with equal block_id form one block.
  int block_id = 0;
  // Rank of the worker that holds the vertex, as the input gives it; the engine never reads it.
  int worker_id = 0;
  ValueT value{};
  // Set: computes in the next phase that visits it even without messages; compute clears it to
  // vote to halt.
  bool active = true;

  // Called only by the superstep loop, with this superstep's incoming messages; the loop empties
  // the list afterwards. May send messages, halt, and set the flag bits.
  virtual void compute(std::vector<MessageT>& messages) = 0;
};

#endif  // OSTRIN_ENGINE_BVERTEX_H_
