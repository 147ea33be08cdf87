// A small application for the engine's tests. Input lines are "id block active". Vertices and
// blocks log every compute (superstep, kind, id, messages) into the current TestScript and then
// run its hooks; without a hook they vote to halt. Both classes count their live objects, so a
// test can see that the worker's destructor freed every one.
#ifndef OSTRIN_TESTS_ENGINE_TEST_APP_H_
#define OSTRIN_TESTS_ENGINE_TEST_APP_H_

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/bworker.h"

class TestVertex;
class TestBlock;

struct Event {
  int step;
  char kind;  // 'v' or 'b'
  int id;
  std::string messages;

  bool operator==(const Event& o) const {
    return step == o.step && kind == o.kind && id == o.id && messages == o.messages;
  }
};

inline std::ostream& operator<<(std::ostream& os, const Event& e) {
  return os << "{step " << e.step << " " << e.kind << e.id << " \"" << e.messages << "\"}";
}

struct BlockRecord {
  int block_id, begin, size;
  bool active;

  bool operator==(const BlockRecord& o) const {
    return block_id == o.block_id && begin == o.begin && size == o.size && active == o.active;
  }
};

inline std::ostream& operator<<(std::ostream& os, const BlockRecord& b) {
  return os << "{block " << b.block_id << " begin " << b.begin << " size " << b.size
            << (b.active ? " active}" : " halted}");
}

struct TestScript {
  std::function<void(TestVertex&, std::vector<char>&)> vertex;
  std::function<void(TestBlock&, std::vector<char>&, std::vector<TestVertex*>&)> block;
  // Default: the vertex id and a line end.
  std::function<void(TestBlock*, TestVertex*, BufferedWriter&)> line;
  // Runs at the end of blockInit.
  std::function<void(std::vector<TestVertex*>&, std::vector<TestBlock*>&)> block_init;
  std::vector<Event> log;
  // Vertex ids in the order toline saw them.
  std::vector<int> dumped;
  int block_init_calls = 0;
  size_t block_init_vertices = 0;
  std::vector<BlockRecord> block_init_blocks;
};

inline TestScript* current_script = nullptr;

class TestVertex : public BVertex<int, int, char> {
 public:
  static inline int live = 0;
  TestVertex() { ++live; }
  ~TestVertex() { --live; }

  void compute(std::vector<char>& messages) override {
    current_script->log.push_back(
        {global_step_num, 'v', id, std::string(messages.begin(), messages.end())});
    if (current_script->vertex) {
      current_script->vertex(*this, messages);
    } else {
      active = false;
    }
  }
};

class TestBlock : public Block<char, TestVertex, char> {
 public:
  static inline int live = 0;
  TestBlock() { ++live; }
  ~TestBlock() { --live; }

  void compute(std::vector<char>& messages, std::vector<TestVertex*>& vertices) override {
    current_script->log.push_back(
        {global_step_num, 'b', block_id, std::string(messages.begin(), messages.end())});
    if (current_script->block) {
      current_script->block(*this, messages, vertices);
    } else {
      active = false;
    }
  }
};

template <class AggregatorT = BDummyAgg>
class TestWorker : public BWorker<TestBlock, AggregatorT> {
 public:
  TestVertex* toVertex(char* line) override {
    TestVertex* v = new TestVertex;
    int active = 1;
    std::sscanf(line, "%d %d %d", &v->id, &v->block_id, &active);
    v->worker_id = _my_rank;
    v->value = v->id;
    v->active = active != 0;
    return v;
  }

  void toline(TestBlock* b, TestVertex* v, BufferedWriter& writer) override {
    current_script->dumped.push_back(v->id);
    if (current_script->line) {
      current_script->line(b, v, writer);
    } else {
      writer.write((std::to_string(v->id) + "\n").c_str());
    }
  }

  void blockInit(std::vector<TestVertex*>& vertices, std::vector<TestBlock*>& blocks) override {
    ++current_script->block_init_calls;
    current_script->block_init_vertices = vertices.size();
    for (TestBlock* b : blocks) {
      current_script->block_init_blocks.push_back({b->block_id, b->begin, b->size, b->active});
    }
    if (current_script->block_init) current_script->block_init(vertices, blocks);
  }
};

// An aggregator of one char that folds nothing; at every superstep head it runs `at_init`, when
// set.
class CharAgg : public Aggregator<TestVertex, TestBlock, char, char> {
 public:
  std::function<void()> at_init;
  void init() override {
    if (at_init) at_init();
  }
  void step_vertex(TestVertex*) override {}
  void step_block(TestBlock*) override {}
  void merge_partial(char*) override {}
  char* finish_partial() override { return &value_; }
  char* finish_final() override { return &value_; }

 private:
  char value_ = 0;
};

// Appends a vertex message for `key` on worker w, as application compute code does.
inline void send_vertex_message(int w, int key, char msg) {
  static_cast<BVecs<int, char>*>(global_message_buffer)
      ->outgoing[w]
      .push_back(msgpair<int, char>(key, msg));
  hasMsg();
}

inline void send_block_message(int w, int key, char msg) {
  static_cast<BVecs<int, char>*>(global_bmessage_buffer)
      ->outgoing[w]
      .push_back(msgpair<int, char>(key, msg));
  hasMsg();
}

// One input line of the test application.
struct VertexLine {
  int id, block;
  bool active = true;
};

inline std::string input_text(const std::vector<VertexLine>& lines) {
  std::string text;
  for (const VertexLine& l : lines) {
    text +=
        std::to_string(l.id) + " " + std::to_string(l.block) + " " + (l.active ? "1" : "0") + "\n";
  }
  return text;
}

#endif  // OSTRIN_TESTS_ENGINE_TEST_APP_H_
