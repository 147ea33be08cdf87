// Folds messages bound for the same key and the same worker into one before they are sent.
// The folding order is not defined, so a combiner must give the same result in any order.
// The application owns its combiner; the worker never deletes it.
#ifndef OSTRIN_ENGINE_COMBINER_H_
#define OSTRIN_ENGINE_COMBINER_H_

template <class MessageT>
class Combiner {
 public:
  // Folds new_msg into old, in place.
  virtual void combine(MessageT& old, const MessageT& new_msg) = 0;
};

#endif  // OSTRIN_ENGINE_COMBINER_H_
