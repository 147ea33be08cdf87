// Folds the tags that one worker sends to the same vertex in one superstep into their OR.
#ifndef OSTRIN_APPS_REACH_REACH_COMBINER_H_
#define OSTRIN_APPS_REACH_REACH_COMBINER_H_

#include "engine/combiner.h"

class ReachCombiner final : public Combiner<char> {
 public:
  void combine(char& old, const char& new_msg) override { old |= new_msg; }
};

#endif  // OSTRIN_APPS_REACH_REACH_COMBINER_H_
