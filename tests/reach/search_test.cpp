// The edge split, the block search, the tag merge and the combiner on hand-made blocks of one
// worker, without MPI: the vertex buffer is a local BVecs published as the worker's.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "apps/reach/reach_block.h"
#include "apps/reach/reach_combiner.h"
#include "apps/reach/reach_line.h"
#include "apps/reach/reach_split.h"
#include "apps/reach/reach_vertex.h"
#include "engine/bvecs.h"
#include "engine/globals.h"
#include "runtime/flags.h"
#include "tests/stdout_writes.h"

namespace {

// The lines below name workers 0 to 2 only, so each send has an outgoing list to land in.
constexpr int kWorkers = 3;

struct BlockSpec {
  int block_id, begin, size;
};

// One worker's vertices parsed from input lines and its blocks made by hand.
struct Worker {
  // Both lists own their objects through raw pointers, and the destructor deletes them. An index
  // into vertices is the position that blocks and in-block entries refer to.
  std::vector<ReachVertex*> vertices;
  std::vector<ReachBlock*> blocks;
  BVecs<int, char> buffer{kWorkers};

  // Each line is copied into a mutable, NUL-terminated buffer because the parser takes a plain
  // char pointer. The constructor also publishes the buffer and clears the bitmap, both globals,
  // so only one Worker may live at a time: the destructor of another would null the pointer under
  // it.
  Worker(const std::vector<std::string>& lines, const std::vector<BlockSpec>& specs) {
    ReachLineParser parser("part_0", kWorkers);
    for (const std::string& text : lines) {
      std::vector<char> line(text.begin(), text.end());
      line.push_back('\0');
      vertices.push_back(parser.parse(line.data()));
    }
    for (const BlockSpec& s : specs) {
      ReachBlock* b = new ReachBlock;
      b->block_id = s.block_id;
      b->begin = s.begin;
      b->size = s.size;
      blocks.push_back(b);
    }
    global_message_buffer = &buffer;
    global_bor_bitmap = 0;
  }
  ~Worker() {
    for (ReachVertex* v : vertices) delete v;
    for (ReachBlock* b : blocks) delete b;
    global_message_buffer = nullptr;
  }
  void split() { reach_split_edges(vertices, blocks); }
  // Runs one block's compute with no incoming messages, so seeds come from the vertices' own flags
  // and tags. Call split first, since the search tells in-block entries from cross-block ones by
  // what split leaves behind.
  void search(int block_index) {
    std::vector<char> none;
    blocks[block_index]->compute(none, vertices);
  }
  ReachVertex& at(int position) { return *vertices[position]; }
};

using List = std::vector<std::vector<int>>;  // entries as {id, block_id, worker_id}

List entries(const TripletList& list) {
  List out;
  for (const triplet& e : list) out.push_back({e.id, e.block_id, e.worker_id});
  return out;
}

using Msgs = std::vector<std::pair<int, int>>;  // {key, msg}

// Keeps the order in which messages were pushed, so a comparison checks the order of the search as
// well as its result.
Msgs sent(const Worker& w, int to) {
  Msgs out;
  for (const msgpair<int, char>& m : w.buffer.outgoing[to]) out.push_back({m.key, m.msg});
  return out;
}

bool bit_set(int b) { return getBit(b, global_bor_bitmap) != 0; }

// ---- edge split

struct SplitCase {
  const char* name;
  std::vector<std::string> lines;
  std::vector<BlockSpec> blocks;
  int position;   // the vertex checked
  // For an in-block entry the third number is no longer a worker but the neighbour's position in
  // vertices: {11, 3, 1} means vertex 11 of block 3 at position 1. Cross-block entries still hold
  // the worker there.
  List expected;  // its lists after the split
  // The index of the last in-block entry rather than their number: two in-block entries give 1,
  // and none gives -1.
  int last;       // its counts after the split
};

// In the first case 11 and 12 stand at positions 1 and 2 and move ahead of 20 and 21, so the list
// starts {11, 3, 1}, {12, 3, 2} and the last index is 1. The case with two runs checks position 2:
// vertex 12 finds vertex 10 at position 0 although another block lies between them, so a lookup
// covers all runs of a block id.
TEST(ReachSplit, InBlockEntriesFirstAsPositionsThenCrossBlockUnchanged) {
  const std::vector<SplitCase> cases = {
      {"in-block first, order kept",
       {"10 3 0\t11 0 3 0 20 0 7 2 12 0 3 0 21 0 7 1", "11 3 0", "12 3 0"},
       {{3, 0, 3}},
       0,
       {{11, 3, 1}, {12, 3, 2}, {20, 7, 2}, {21, 7, 1}},
       1},
      {"no entries", {"10 3 0"}, {{3, 0, 1}}, 0, {}, -1},
      {"cross-block only keeps its order",
       {"10 3 0\t9 0 4 1 8 0 5 2 9 0 4 1"},
       {{3, 0, 1}},
       0,
       {{9, 4, 1}, {8, 5, 2}, {9, 4, 1}},
       -1},
      {"in-block only, self entry and a repeated id",
       {"10 3 0\t11 0 3 0 10 0 3 0 11 0 3 0", "11 3 0"},
       {{3, 0, 2}},
       0,
       {{11, 3, 1}, {10, 3, 0}, {11, 3, 1}},
       2},
      {"only the block id is compared, not the worker",
       {"10 3 0\t11 0 3 2", "11 3 0"},
       {{3, 0, 2}},
       0,
       {{11, 3, 1}},
       0},
      {"of two vertices with one id the later wins",
       {"10 3 0\t11 0 3 0", "11 3 0", "11 3 0"},
       {{3, 0, 3}},
       0,
       {{11, 3, 2}},
       0},
      {"two runs of one block id point into each other",
       {"10 3 0\t12 0 3 0", "11 4 0", "12 3 0\t10 0 3 0"},
       {{3, 0, 1}, {4, 1, 1}, {3, 2, 1}},
       2,
       {{10, 3, 0}},
       0},
      {"a vertex in no block keeps its lists and counts",
       {"10 -1 0\t11 0 -1 0 12 0 3 2", "11 3 0\t10 0 -1 0"},
       {{3, 1, 1}},
       0,
       {{11, -1, 0}, {12, 3, 2}},
       -1},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Worker w(c.lines, c.blocks);
    // The split prints progress lines; capturing them keeps them out of the test log.
    testing::internal::CaptureStdout();
    w.split();
    testing::internal::GetCapturedStdout();
    const ReachVertexValue& v = w.at(c.position).value;
    EXPECT_EQ(entries(v.in_edges), c.expected);
    EXPECT_EQ(entries(v.out_edges), c.expected);
    EXPECT_EQ(v.in_inblock_last, c.last);
    EXPECT_EQ(v.out_inblock_last, c.last);
  }
}

TEST(ReachSplit, RankZeroReportsTheSplitEvenWithNothingToSplit) {
  Worker w({}, {});
  // Unbuffered, as MPI_Init leaves standard output: each line must still leave in one write.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  EXPECT_EQ(stdout_writes([&] { w.split(); }),
            (std::vector<std::string>{"Splitting in/out-block edges ...\n",
                                      "In/out-block edges split\n"}));
}

TEST(ReachSplitDeathTest, InBlockNeighbourThatTheWorkerLacksEndsTheRun) {
  // The statement runs in a child process, so the Worker made there leaves this process's globals
  // alone. Vertex 10 resolves its neighbour 11; it is the entry 77 of vertex 11 that ends the run.
  EXPECT_EXIT(
      {
        Worker w({"10 3 0\t11 0 3 0", "11 3 0\t77 0 3 0"}, {{3, 0, 2}});
        w.split();
      },
      ::testing::ExitedWithCode(255),
      "Vertex 11 of block 3 names neighbour 77 in its own block, but worker 0 holds no vertex 77");
}

// ---- block search

TEST(ReachSearch, ForwardRunsToItsEndBeforeBackwardAndSendsAlongCrossEntriesOnly) {
  Worker w(
      {
          "-1 1 0\t5 0 1 0 90 0 2 1",                   // dst, seeded backward
          "0 1 0\t3 0 1 0 80 0 2 2",                    // src, seeded forward
          "3 1 0\t4 0 1 0 81 0 2 2 81 0 2 2 82 0 2 2",  // a repeated cross entry sends twice
          "4 1 0\t0 0 1 0 83 0 2 1",                    // back to src, which holds the bit
          "5 1 0\t84 0 2 1",
          "6 1 0\t85 0 2 1",  // never reached
      },
      {{1, 0, 6}});
  testing::internal::CaptureStdout();
  w.split();
  testing::internal::GetCapturedStdout();
  global_step_num = 1;
  w.search(0);
  // In-block neighbours are tagged directly, so the worker sends itself nothing.
  EXPECT_EQ(sent(w, 0), Msgs{});
  // dst stands at position 0, ahead of src, yet 83 with tag 1 comes before 90 and 84 with tag 2.
  // That order is what shows the forward search finishing before the backward one starts.
  EXPECT_EQ(sent(w, 1), (Msgs{{83, 1}, {90, 2}, {84, 2}}));
  EXPECT_EQ(sent(w, 2), (Msgs{{80, 1}, {81, 1}, {81, 1}, {82, 1}}));
  // By position: -1 and 5 carry the backward tag 2, 0, 3 and 4 the forward tag 1, and 6 stays 0.
  const char tags[] = {2, 1, 1, 1, 2, 0};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(w.at(k).value.tag, tags[k]) << "position " << k;
    EXPECT_FALSE(w.at(k).active) << "position " << k;
  }
  EXPECT_FALSE(w.blocks[0]->active);
  EXPECT_TRUE(bit_set(BIT_HAS_MSG));
  EXPECT_FALSE(bit_set(BIT_FORCE_TERMINATE));
}

// src is expanded whole: it tags 7 and 8, then sends to 70. Expanding 7 next gives dst 2 | 1 = 3,
// which ends the call before 7 sends to 71 or 8 to 73.
TEST(ReachSearch, ForwardMeetingTheSeededDestinationStopsTheCallAtOnce) {
  Worker w(
      {
          "0 1 0\t7 0 1 0 8 0 1 0 70 0 2 1",  // src
          "7 1 0\t-1 0 1 0 71 0 2 1",         // meets dst before its cross entry
          "-1 1 0\t72 0 2 1",                 // dst
          "8 1 0\t73 0 2 1",                  // queued when the call stops
      },
      {{1, 0, 4}});
  testing::internal::CaptureStdout();
  w.split();
  testing::internal::GetCapturedStdout();
  global_step_num = 1;
  w.search(0);
  // Only src's message left; the backward search never ran.
  EXPECT_EQ(sent(w, 1), (Msgs{{70, 1}}));
  EXPECT_EQ(w.at(2).value.tag, 3);
  EXPECT_EQ(w.at(1).value.tag, 1);
  EXPECT_EQ(w.at(3).value.tag, 1);
  EXPECT_FALSE(w.at(0).active);
  EXPECT_TRUE(w.at(2).active);   // seeded, still queued
  EXPECT_FALSE(w.at(1).active);  // reached, keeps the flag it was loaded with
  EXPECT_FALSE(w.at(3).active);
  // After an early stop the block does not halt, unlike after a search that runs to its end.
  EXPECT_TRUE(w.blocks[0]->active);
  EXPECT_TRUE(bit_set(BIT_FORCE_TERMINATE));
  // The message to 70 was already in the buffer, so this bit is set along with the terminate bit.
  EXPECT_TRUE(bit_set(BIT_HAS_MSG));
}

TEST(ReachSearch, ActiveVertexHoldingBothTagsStopsTheSeeding) {
  Worker w({"0 1 0\t50 0 2 1", "4 1 0\t51 0 2 1"}, {{1, 0, 2}});
  testing::internal::CaptureStdout();
  w.split();
  testing::internal::GetCapturedStdout();
  // Set by hand to the state a merge of both tags leaves behind. Merges take effect from superstep
  // 2 on, hence the step below.
  w.at(1).value.tag = 3;
  w.at(1).active = true;
  global_step_num = 2;
  w.search(0);
  // Vertex 0 comes first and is active, but the 3 at position 1 is found before anything is
  // expanded, so neither 50 nor 51 gets a message.
  EXPECT_EQ(sent(w, 1), Msgs{});
  EXPECT_TRUE(w.at(0).active);
  EXPECT_TRUE(w.blocks[0]->active);
  EXPECT_TRUE(bit_set(BIT_FORCE_TERMINATE));
  EXPECT_FALSE(bit_set(BIT_HAS_MSG));
}

TEST(ReachSearch, BlockWithoutActiveVerticesSendsNothingAndHalts) {
  Worker w({"4 1 0\t5 0 1 0 50 0 2 1", "5 1 0\t51 0 2 2"}, {{1, 0, 2}});
  testing::internal::CaptureStdout();
  w.split();
  testing::internal::GetCapturedStdout();
  w.at(1).value.tag = 1;  // holds a tag but halted: not a seed
  w.search(0);
  EXPECT_EQ(sent(w, 1), Msgs{});
  EXPECT_EQ(sent(w, 2), Msgs{});
  EXPECT_EQ(w.at(0).value.tag, 0);
  EXPECT_FALSE(w.blocks[0]->active);
  EXPECT_EQ(global_bor_bitmap, 0);
}

TEST(ReachSearch, VertexInNoBlockIsSearchedThroughTheRanksOfAllItsEntries) {
  // Position 0 opens no block; src names it as an in-block neighbour.
  Worker w({"5 -1 0\t60 0 9 1 0 0 -1 0", "0 1 0\t5 0 1 0"}, {{1, 1, 1}});
  testing::internal::CaptureStdout();
  w.split();
  testing::internal::GetCapturedStdout();
  global_step_num = 1;
  w.search(0);
  EXPECT_EQ(w.at(0).value.tag, 1);
  // The split passes over vertex 5, so its last in-block index stays -1 and the search treats both
  // of its entries as cross-block. The entry for 0 therefore goes out as a message to worker 0,
  // the rank in its third field, and not as a direct step.
  EXPECT_EQ(sent(w, 1), (Msgs{{60, 1}}));
  EXPECT_EQ(sent(w, 0), (Msgs{{0, 1}}));
  EXPECT_FALSE(w.blocks[0]->active);
}

// ---- tag merge and combiner

TEST(ReachMerge, TagsGrowFromMessagesFromSuperstepTwoOn) {
  struct Case {
    int step;
    char tag;
    std::vector<char> messages;
    char tag_after;
    bool active_after;
    bool terminate;
  } cases[] = {
      {1, 0, {1}, 0, true, false},     // superstep 1 changes nothing
      {2, 0, {1, 1}, 1, true, false},  // grew: stays active for its block
      {2, 1, {1}, 1, false, false},    // nothing new: halts
      {3, 1, {}, 1, false, false},     // active without messages: halts
      {2, 2, {1}, 3, true, true},      // meets the other end
      {2, 0, {3}, 3, true, true},      // a combined 3 at once
      {2, 0, {1, 2}, 3, true, true},   // two workers' messages
  };
  // Tags combine by OR, so 2 with a message 1 gives 3. The vertex starts active each time, so a
  // false flag afterwards means that compute halted it, and the bitmap is cleared so that one
  // case's terminate bit cannot leak into the next.
  for (const Case& c : cases) {
    ReachVertex v;
    v.value.tag = c.tag;
    v.active = true;
    global_bor_bitmap = 0;
    global_step_num = c.step;
    std::vector<char> messages = c.messages;
    v.compute(messages);
    EXPECT_EQ(v.value.tag, c.tag_after) << "step " << c.step << " tag " << int(c.tag);
    EXPECT_EQ(v.active, c.active_after) << "step " << c.step << " tag " << int(c.tag);
    EXPECT_EQ(bit_set(BIT_FORCE_TERMINATE), c.terminate)
        << "step " << c.step << " tag " << int(c.tag);
  }
}

TEST(ReachCombine, FoldsOneWorkersMessagesToAVertexIntoTheirOr) {
  BVecs<int, char> buffer(2);
  for (auto [key, msg] : Msgs{{5, 1}, {7, 1}, {5, 2}, {-3, 2}, {-3, 2}, {5, 1}}) {
    buffer.outgoing[1].push_back(msgpair<int, char>(key, static_cast<char>(msg)));
  }
  ReachCombiner combiner;
  buffer.combine(combiner);
  Msgs folded;
  for (const msgpair<int, char>& m : buffer.outgoing[1]) folded.push_back({m.key, m.msg});
  // Vertex 5 gets 1 | 2 | 1 = 3 and the repeated 2 for -3 stays 2, where a sum would give 4 for
  // both. The folded messages come out in ascending key order.
  EXPECT_EQ(folded, (Msgs{{-3, 2}, {5, 3}, {7, 1}}));
}

}  // namespace
