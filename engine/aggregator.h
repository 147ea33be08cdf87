// The aggregator interface: every worker folds its vertices and blocks into its aggregator while
// a superstep computes; at the end of the superstep rank 0 merges the other workers' partial
// values in rank order and its final value is broadcast into the value behind global_agg.
// PartialT and FinalT travel through the rooted gather and broadcast, so each needs a pair of
// byte-stream operators. The application owns its aggregator object.
#ifndef OSTRIN_ENGINE_AGGREGATOR_H_
#define OSTRIN_ENGINE_AGGREGATOR_H_

template <class VertexT, class BlockT, class PartialT, class FinalT>
class Aggregator {
 public:
  typedef PartialT PartialType;
  typedef FinalT FinalType;

  // Every worker, once per superstep, after the head's termination test and before any compute.
  virtual void init() = 0;
  // Every worker, after each vertex compute and each block compute.
  virtual void step_vertex(VertexT* v) = 0;
  virtual void step_block(BlockT* b) = 0;
  // Rank 0, once for every other worker's partial value, in rank order. The value is the
  // engine's and is deleted as soon as the call returns: keep a copy of what is needed.
  virtual void merge_partial(PartialT* part) = 0;
  // Every worker but rank 0: its partial value, owned by the aggregator and left unchanged.
  virtual PartialT* finish_partial() = 0;
  // Rank 0: the final value, owned by the aggregator; the engine copies it into global_agg.
  virtual FinalT* finish_final() = 0;
};

// The aggregator type of an application without an aggregator. No object of it is made and
// global_aggregator stays null, so none of its operations runs.
class BDummyAgg : public Aggregator<void, void, char, char> {
 public:
  void init() override {}
  void step_vertex(void*) override {}
  void step_block(void*) override {}
  void merge_partial(char*) override {}
  char* finish_partial() override { return &value_; }
  char* finish_final() override { return &value_; }

 private:
  char value_ = 0;
};

#endif  // OSTRIN_ENGINE_AGGREGATOR_H_
