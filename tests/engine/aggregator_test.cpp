// Aggregator synchronisation through whole runs at 1 to 4 workers, with an aggregator whose merge
// depends on order: the calls on each worker, rank-order merging, partial values freed right
// after their merge, the final value on every worker, and its deletion by the worker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/engine_fixture.h"

namespace {

// Partial and final value: a text that counts its live objects.
struct Text {
  static inline int live = 0;
  std::string s;
  Text() { ++live; }
  Text(const Text& o) : s(o.s) { ++live; }
  Text& operator=(const Text&) = default;
  ~Text() { --live; }
};

ibinstream& operator<<(ibinstream& m, const Text& t) { return m << t.s; }
obinstream& operator>>(obinstream& m, Text& t) { return m >> t.s; }

// Folds the ids of what computed into a text; rank 0 appends each merged partial value behind
// "|", so the final value shows the order of merging.
class TextAgg : public Aggregator<TestVertex, TestBlock, Text, Text> {
 public:
  std::vector<std::string> calls;
  // Live Text objects at each merge, the aggregator's own two included.
  std::vector<int> live_at_merge;

  void init() override {
    calls.push_back("init");
    acc_.clear();
  }
  void step_vertex(TestVertex* v) override {
    acc_ += "v" + std::to_string(v->id) + "/" + std::to_string(global_step_num);
  }
  void step_block(TestBlock* b) override {
    acc_ += "b" + std::to_string(b->block_id) + "/" + std::to_string(global_step_num);
  }
  void merge_partial(Text* part) override {
    calls.push_back("merge " + part->s);
    live_at_merge.push_back(Text::live);
    acc_ += "|" + part->s;
  }
  Text* finish_partial() override {
    calls.push_back("partial");
    partial_.s = acc_;
    return &partial_;
  }
  Text* finish_final() override {
    calls.push_back("final");
    final_.s = acc_;
    return &final_;
  }

 private:
  std::string acc_;
  Text partial_, final_;
};

// What worker r folds in superstep s: its vertices r*10, r*10+1, then its block r*10.
std::string folded(int r, int step) {
  const std::string s = "/" + std::to_string(step);
  return "v" + std::to_string(r * 10) + s + "v" + std::to_string(r * 10 + 1) + s + "b" +
         std::to_string(r * 10) + s;
}

std::string final_of(int step) {
  std::string f = folded(0, step);
  for (int r = 1; r < _num_workers; ++r) f += "|" + folded(r, step);
  return f;
}

class AggregatorSync : public EngineTest {};

// Both vertices and their block compute in supersteps 1 and 2, and then halt. Every compute of
// superstep 2 reads the final value of superstep 1.
TEST_F(AggregatorSync, MergesInRankOrderAndEveryWorkerReadsTheFinalValue) {
  const int r = _my_rank, p = _num_workers;
  write_input({{r * 10, r * 10}, {r * 10 + 1, r * 10}});
  std::vector<std::string> read_in_step2;
  script.vertex = [&](TestVertex& self, std::vector<char>&) {
    if (global_step_num == 2) read_in_step2.push_back(static_cast<Text*>(global_agg)->s);
    self.active = global_step_num == 1;
  };
  TextAgg agg;
  const int live_before = Text::live;
  std::string final_after;
  {
    TestWorker<TextAgg> worker;
    worker.compute_mode = COMPUTE_VERTEX_BLOCK;
    worker.aggregator = &agg;
    global_aggregator = &agg;
    global_agg = new Text;
    run(worker);
    final_after = static_cast<Text*>(global_agg)->s;
  }
  EXPECT_EQ(Text::live, live_before) << "the worker deletes the final value, and only it";
  EXPECT_EQ(read_in_step2, (std::vector<std::string>{final_of(1), final_of(1)}));
  EXPECT_EQ(final_after, final_of(2));

  std::vector<std::string> calls;
  std::vector<int> live;
  for (int step = 1; step <= 2; ++step) {
    calls.push_back("init");
    if (r == 0) {
      for (int w = 1; w < p; ++w) {
        calls.push_back("merge " + folded(w, step));
        // The final value and the gathered values of workers w to p-1; merged ones are gone.
        live.push_back(live_before + 1 + (p - w));
      }
      calls.push_back("final");
    } else {
      calls.push_back("partial");
    }
  }
  EXPECT_EQ(agg.calls, calls);
  EXPECT_EQ(agg.live_at_merge, live);
}

// Without an aggregator nothing of it runs and global_agg stays null.
TEST_F(AggregatorSync, NothingRunsWithoutAnAggregator) {
  write_input({{_my_rank * 10, 0}});
  {
    TestWorker<> worker;
    worker.compute_mode = COMPUTE_VERTEX_BLOCK;
    run(worker);
    EXPECT_EQ(global_aggregator, nullptr);
    EXPECT_EQ(global_agg, nullptr);
    worker.agg_sync();  // enters no collective: no other worker takes part
  }
  EXPECT_EQ(global_step_num, 2);
}

}  // namespace
