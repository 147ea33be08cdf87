// BVecs, a message buffer: the messages of one kind of target (vertices or blocks) from the
// superstep that sends them to the superstep whose computes read them.
// outgoing[w] collects, in appending order, the messages for targets that worker w holds (the
// sender names w; the buffer does not route by key). Between supersteps every outgoing list of
// an exchanged buffer is empty. incoming[p] holds the messages delivered to the item at position
// p of the worker's vertex or block list; position_map maps a key to that position.
#ifndef OSTRIN_ENGINE_BVECS_H_
#define OSTRIN_ENGINE_BVECS_H_

#include <cstddef>
#include <vector>

#include "engine/block.h"
#include "engine/bvertex.h"
#include "engine/combiner.h"
#include "engine/key_sort.h"
#include "engine/position_map.h"
#include "runtime/communication.h"
#include "runtime/serialization.h"

// The key under which set_positions enters an item: a vertex by its id, a block by its block id.
template <class KeyT, class ValueT, class MessageT>
KeyT position_key(const BVertex<KeyT, ValueT, MessageT>* v) {
  return v->id;
}
template <class ValueT, class VertexT, class MessageT>
int position_key(const Block<ValueT, VertexT, MessageT>* b) {
  return b->block_id;
}

template <class KeyT, class MessageT>
class BVecs {
 public:
  int worker_count;
  std::vector<std::vector<msgpair<KeyT, MessageT>>> outgoing;
  PositionMap<KeyT> position_map;
  std::vector<std::vector<MessageT>> incoming;

  explicit BVecs(int worker_count) : worker_count(worker_count), outgoing(worker_count) {}

  // Once, before the first superstep, with the worker's vertex or block list: item j gets the
  // incoming list j. A key given twice maps to its last position, so the earlier item with that
  // key receives no messages.
  template <class ItemT>
  void set_positions(const std::vector<ItemT*>& items) {
    incoming.resize(items.size());
    position_map.assign_positions(items, [](const ItemT* item) { return position_key(item); });
  }

  // Leaves one message per key in every outgoing list, keys ascending; messages with one key are
  // folded into the first of them in no defined order. Sorts and folds in place, so each list
  // keeps its storage for the next superstep.
  void combine(Combiner<MessageT>& combiner) {
    for (std::vector<msgpair<KeyT, MessageT>>& list : outgoing) {
      if (list.size() < 2) continue;
      sort_by_key(list);
      size_t last = 0;
      for (size_t i = 1; i < list.size(); ++i) {
        if (list[i].key == list[last].key) {
          combiner.combine(list[last].msg, list[i].msg);
        } else {
          list[++last] = list[i];
        }
      }
      list.resize(last + 1);
    }
  }

  // Messages in all outgoing lists, this worker's own list included: what the next exchange
  // sends, counted before receivers drop unknown keys.
  long long message_count() const {
    long long n = 0;
    for (const std::vector<msgpair<KeyT, MessageT>>& list : outgoing) n += list.size();
    return n;
  }

  // Collective: every worker exchanges the same buffers in the same order. Sends every outgoing
  // list to its worker and delivers what arrives, sources in ascending rank order (this worker's
  // own list, never transferred, at its place), each source's messages in its list order. A key
  // this worker does not hold is dropped without a word. The outgoing lists end empty.
  void exchange() {
    all_to_all(outgoing);
    for (std::vector<msgpair<KeyT, MessageT>>& list : outgoing) {
      for (const msgpair<KeyT, MessageT>& m : list) {
        const int position = position_map.find(m.key);
        if (position >= 0) incoming[position].push_back(m.msg);
      }
      list.clear();
    }
  }
};

#endif  // OSTRIN_ENGINE_BVECS_H_
