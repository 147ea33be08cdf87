// The superstep loop through whole runs at 1 to 4 workers: who computes in which superstep in each
// compute mode, activation by messages and by a computing vertex, the flag bits, the head of
// superstep 1 ending the loop, message counts and the buffers a mode does not exchange.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/engine_fixture.h"

namespace {

// Worker r holds, after an optional vertex r*10+9 outside every block, the vertices r*10+0 and
// r*10+1 in block r*10 and r*10+2 and r*10+3 in block r*10+1.
std::vector<VertexLine> two_blocks(int r, bool outside_first = false, bool active = true) {
  std::vector<VertexLine> lines;
  if (outside_first) lines.push_back({r * 10 + 9, -1, active});
  for (int j = 0; j < 4; ++j) lines.push_back({r * 10 + j, r * 10 + j / 2, active});
  return lines;
}

Event v(int step, int id, std::string messages = "") { return {step, 'v', id, messages}; }
Event b(int step, int id, std::string messages = "") { return {step, 'b', id, messages}; }

// What one superstep of a mode computes on worker r when everything in a block computes.
void append_all(std::vector<Event>& log, int step, int r, bool vertices, bool blocks) {
  if (vertices) {
    for (int j = 0; j < 4; ++j) log.push_back(v(step, r * 10 + j));
  }
  if (blocks) {
    for (int j = 0; j < 2; ++j) log.push_back(b(step, r * 10 + j));
  }
}

bool has_vertex_phase(int mode) { return mode != COMPUTE_BLOCK; }
bool has_block_phase(int mode) { return mode == COMPUTE_BLOCK || mode == COMPUTE_VERTEX_BLOCK; }

std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : EngineTest::lines_of(text)) {
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
  }
  return out;
}

std::string count_line(int mode, long long vmsgs, long long bmsgs) {
  if (mode == COMPUTE_VERTEX_BLOCK) {
    return "#vmsgs: " + std::to_string(vmsgs) + ", #bmsgs: " + std::to_string(bmsgs);
  }
  if (mode == COMPUTE_BLOCK) return "#bmsgs: " + std::to_string(bmsgs);
  return "#vmsgs: " + std::to_string(vmsgs);
}

class MaxCombiner : public Combiner<char> {
 public:
  void combine(char& old, const char& new_msg) override {
    if (new_msg > old) old = new_msg;
  }
};

class Superstep : public EngineTest {};

TEST_F(Superstep, ComputeModeSelectsPhasesAndReportLine) {
  for (int mode : {COMPUTE_BLOCK, COMPUTE_VERTEX, COMPUTE_VERTEX_BLOCK, 3, -1}) {
    SCOPED_TRACE("compute_mode " + std::to_string(mode));
    script = TestScript();
    write_input(two_blocks(_my_rank));
    global_active_vnum = global_active_bnum = -7;
    std::string out;
    {
      TestWorker<> worker;
      worker.compute_mode = mode;
      out = run(worker);
    }
    std::vector<Event> expected;
    append_all(expected, 1, _my_rank, has_vertex_phase(mode), has_block_phase(mode));
    EXPECT_EQ(events(), expected);
    EXPECT_EQ(global_step_num, 2);
    // A loop without a vertex phase leaves the vertex count alone, and the other way round.
    EXPECT_EQ(global_active_vnum, has_vertex_phase(mode) ? 0 : -7);
    EXPECT_EQ(global_active_bnum, has_block_phase(mode) ? 0 : -7);
    if (_my_rank == 0) {
      EXPECT_EQ(lines_starting(out, "#"), std::vector<std::string>{count_line(mode, 0, 0)});
    }
  }
}

// In superstep 1 vertex r*10 sends two messages to vertex 3 on worker 0, one to its own vertex
// r*10+2 and one to a key that the next worker does not hold; the targets compute in superstep 2.
TEST_F(Superstep, VertexMessagesReachTheirTargetsInTheNextSuperstep) {
  for (bool combine : {false, true}) {
    SCOPED_TRACE(combine ? "with a combiner" : "without a combiner");
    script = TestScript();
    write_input(two_blocks(_my_rank));
    const int r = _my_rank, p = _num_workers;
    script.vertex = [&](TestVertex& self, std::vector<char>&) {
      if (global_step_num == 1 && self.id == r * 10) {
        send_vertex_message(0, 3, static_cast<char>('a' + r));
        send_vertex_message(0, 3, static_cast<char>('A' + r));
        send_vertex_message(r, r * 10 + 2, '#');
        send_vertex_message((r + 1) % p, 9999, '!');
      }
      self.active = false;
    };
    MaxCombiner max;
    std::string out;
    {
      TestWorker<> worker;
      worker.compute_mode = COMPUTE_VERTEX;
      if (combine) {
        worker.combiner = &max;
        global_combiner = &max;
      }
      out = run(worker);
    }
    std::vector<Event> expected;
    append_all(expected, 1, r, true, false);
    if (r == 0) {
      std::string from_all;
      for (int w = 0; w < p; ++w) {
        from_all += static_cast<char>('a' + w);
        if (!combine) from_all += static_cast<char>('A' + w);
      }
      expected.push_back(v(2, 2, "#"));
      expected.push_back(v(2, 3, from_all));
    } else {
      expected.push_back(v(2, r * 10 + 2, "#"));
    }
    EXPECT_EQ(events(), expected);
    EXPECT_EQ(global_step_num, 3);
    if (r == 0) {
      // Counted as sent: the self-message and the dropped one included, folded when combining.
      EXPECT_EQ(lines_starting(out, "#vmsgs"),
                (std::vector<std::string>{count_line(COMPUTE_VERTEX, (combine ? 3 : 4) * p, 0),
                                          count_line(COMPUTE_VERTEX, 0, 0)}));
    }
  }
}

// In superstep 1 block r*10 sends two messages to block s*10+1 on the next worker s and one to a
// block id that it does not hold; the halted target computes in superstep 2.
TEST_F(Superstep, BlockMessagesActivateHaltedBlocks) {
  for (int mode : {COMPUTE_BLOCK, COMPUTE_VERTEX_BLOCK}) {
    for (bool combine : {false, true}) {
      SCOPED_TRACE("compute_mode " + std::to_string(mode) + (combine ? ", combined" : ""));
      script = TestScript();
      write_input(two_blocks(_my_rank));
      const int r = _my_rank, p = _num_workers, next = (r + 1) % p, prev = (r + p - 1) % p;
      script.block = [&](TestBlock& self, std::vector<char>&, std::vector<TestVertex*>&) {
        if (global_step_num == 1 && self.block_id == r * 10) {
          send_block_message(next, next * 10 + 1, static_cast<char>('a' + r));
          send_block_message(next, next * 10 + 1, static_cast<char>('A' + r));
          send_block_message(r, 9999, '!');
        }
        self.active = false;
      };
      MaxCombiner max;
      std::string out;
      {
        TestWorker<> worker;
        worker.compute_mode = mode;
        if (combine) {
          worker.bcombiner = &max;
          global_bcombiner = &max;
        }
        out = run(worker);
      }
      std::vector<Event> expected;
      append_all(expected, 1, r, has_vertex_phase(mode), true);
      std::string got(1, static_cast<char>('a' + prev));
      if (!combine) got += static_cast<char>('A' + prev);
      expected.push_back(b(2, r * 10 + 1, got));
      EXPECT_EQ(events(), expected);
      EXPECT_EQ(global_step_num, 3);
      if (r == 0) {
        EXPECT_EQ(lines_starting(out, "#"),
                  (std::vector<std::string>{count_line(mode, 0, (combine ? 2 : 3) * p),
                                            count_line(mode, 0, 0)}));
      }
    }
  }
}

// Messages sent in superstep 1 arrive in a wake-all superstep 2, which computes every vertex and
// block and consumes them; superstep 3 runs only because of a bare has-messages bit, and nothing
// in it may compute as if those messages were still waiting.
TEST_F(Superstep, MessagesConsumedInAWakeAllSuperstepAreNotSeenAgain) {
  script = TestScript();
  write_input(two_blocks(_my_rank));
  const int r = _my_rank;
  script.vertex = [&](TestVertex& self, std::vector<char>&) {
    if (global_step_num == 1 && self.id == r * 10) {
      send_vertex_message(r, r * 10 + 1, 'v');
      wakeAll();
    }
    if (global_step_num == 2 && self.id == r * 10) hasMsg();
    self.active = false;
  };
  script.block = [&](TestBlock& self, std::vector<char>&, std::vector<TestVertex*>&) {
    if (global_step_num == 1 && self.block_id == r * 10) send_block_message(r, r * 10 + 1, 'b');
    self.active = false;
  };
  {
    TestWorker<> worker;
    worker.compute_mode = COMPUTE_VERTEX_BLOCK;
    run(worker);
  }
  std::vector<Event> expected;
  append_all(expected, 1, r, true, true);
  for (int j = 0; j < 4; ++j) expected.push_back(v(2, r * 10 + j, j == 1 ? "v" : ""));
  for (int j = 0; j < 2; ++j) expected.push_back(b(2, r * 10 + j, j == 1 ? "b" : ""));
  EXPECT_EQ(events(), expected);
  EXPECT_EQ(global_step_num, 4);
  clearBits();
}

// Vertex r*10+1 stays active through superstep 2, when its block, which halted in superstep 1,
// computes because of it and halts it. The vertex was counted active after the vertex phase, so
// superstep 3 still runs, with nothing left to compute.
TEST_F(Superstep, ComputingVertexMakesItsBlockComputeInTheSameSuperstep) {
  write_input(two_blocks(_my_rank));
  const int r = _my_rank;
  script.vertex = [&](TestVertex& self, std::vector<char>&) {
    self.active = self.id == r * 10 + 1 && global_step_num <= 2;
  };
  script.block = [&](TestBlock& self, std::vector<char>&, std::vector<TestVertex*>& vertices) {
    if (global_step_num == 2) vertices[self.begin + 1]->active = false;
    self.active = false;
  };
  std::string out;
  {
    TestWorker<> worker;
    worker.compute_mode = COMPUTE_VERTEX_BLOCK;
    out = run(worker);
  }
  std::vector<Event> expected;
  append_all(expected, 1, r, true, true);
  expected.push_back(v(2, r * 10 + 1));
  expected.push_back(b(2, r * 10));
  EXPECT_EQ(events(), expected);
  EXPECT_EQ(global_step_num, 4);
  if (r == 0) {
    EXPECT_EQ(lines_starting(out, "Superstep ").size(), 3u);
  }
}

struct FlagCase {
  const char* name;
  int mode;
  bool force, wake, has_msg;
  int step_num;          // at the head that ends the loop
  bool wake_superstep2;  // superstep 2 computes everything
};

// Everything halts when it computes, except, in the force-terminate cases, vertex r*10+1 and
// block r*10, so that only the bit can end the loop. In superstep 1 the first item of worker 0
// sets the case's bits.
TEST_F(Superstep, FlagBitsTakeEffectAtTheNextHead) {
  const FlagCase cases[] = {
      {"no bit", COMPUTE_VERTEX_BLOCK, false, false, false, 2, false},
      {"wake-all", COMPUTE_VERTEX_BLOCK, false, true, false, 3, true},
      {"wake-all, vertex mode", COMPUTE_VERTEX, false, true, false, 3, true},
      {"wake-all, block mode", COMPUTE_BLOCK, false, true, false, 3, true},
      {"force-terminate", COMPUTE_VERTEX_BLOCK, true, false, false, 2, false},
      {"force-terminate and wake-all", COMPUTE_VERTEX_BLOCK, true, true, false, 2, false},
      {"has-messages alone", COMPUTE_VERTEX_BLOCK, false, false, true, 3, false},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.name);
    script = TestScript();
    write_input(two_blocks(_my_rank, /*outside_first=*/true));
    const int r = _my_rank, p = _num_workers;
    int seen_vnum = -1, seen_bnum = -1;
    auto set_bits = [&]() {
      if (c.force) forceTerminate();
      if (c.wake) wakeAll();
      if (c.has_msg) hasMsg();
    };
    script.vertex = [&](TestVertex& self, std::vector<char>&) {
      if (global_step_num == 1 && self.id == 0) set_bits();
      if (global_step_num == 2) seen_vnum = global_active_vnum;
      self.active = c.force && self.id == r * 10 + 1;
    };
    script.block = [&](TestBlock& self, std::vector<char>&, std::vector<TestVertex*>&) {
      if (global_step_num == 1 && self.block_id == 0 && c.mode == COMPUTE_BLOCK) set_bits();
      if (global_step_num == 2) seen_bnum = global_active_bnum;
      self.active = c.force && self.block_id == r * 10;
    };
    std::string out;
    {
      TestWorker<> worker;
      worker.compute_mode = c.mode;
      out = run(worker);
    }
    const bool vs = has_vertex_phase(c.mode), bs = has_block_phase(c.mode);
    std::vector<Event> expected;
    append_all(expected, 1, r, vs, bs);
    if (c.wake_superstep2) append_all(expected, 2, r, vs, bs);
    EXPECT_EQ(events(), expected);
    EXPECT_EQ(global_step_num, c.step_num);
    if (c.wake_superstep2) {
      // A wake-all head counts everything as active; vertex r*10+9 lies in no block and still
      // does not compute.
      if (vs) {
        EXPECT_EQ(seen_vnum, 5 * p);
      }
      if (bs) {
        EXPECT_EQ(seen_bnum, 2 * p);
      }
    }
    if (r == 0) {
      EXPECT_EQ(lines_starting(out, "Superstep ").size(), size_t(c.step_num - 1)) << out;
    }
    clearBits();
  }
}

struct HeadCase {
  const char* name;
  int mode;
  bool in_blocks, active;
  char bits;  // set on worker 0 before the run
  int step_num;
  bool vertices_compute, blocks_compute;  // in superstep 1
};

TEST_F(Superstep, HeadOfSuperstepOneCanEndTheLoop) {
  const HeadCase cases[] = {
      {"no active vertex", COMPUTE_VERTEX, true, false, 0, 1, false, false},
      {"no block", COMPUTE_BLOCK, false, true, 0, 1, false, false},
      {"no active vertex and no block", COMPUTE_VERTEX_BLOCK, false, false, 0, 1, false, false},
      {"blocks but no active vertex", COMPUTE_VERTEX_BLOCK, true, false, 0, 2, false, true},
      {"force-terminate before the loop", COMPUTE_VERTEX_BLOCK, true, true, 0x04, 1, false, false},
      {"has-messages before the loop", COMPUTE_VERTEX, true, false, 0x02, 2, false, false},
      {"wake-all before the loop", COMPUTE_VERTEX, true, false, 0x08, 2, true, false},
  };
  for (const HeadCase& c : cases) {
    SCOPED_TRACE(c.name);
    script = TestScript();
    std::vector<VertexLine> lines;
    for (int j = 0; j < 4; ++j) {
      lines.push_back({_my_rank * 10 + j, c.in_blocks ? _my_rank * 10 + j / 2 : -1, c.active});
    }
    write_input(lines);
    std::string out;
    {
      TestWorker<> worker;
      worker.compute_mode = c.mode;
      if (_my_rank == 0) global_bor_bitmap = c.bits;
      out = run(worker);
    }
    std::vector<Event> expected;
    append_all(expected, 1, _my_rank, c.vertices_compute, c.blocks_compute);
    EXPECT_EQ(events(), expected);
    EXPECT_EQ(global_step_num, c.step_num);
    if (_my_rank == 0) {
      EXPECT_EQ(lines_starting(out, "Superstep ").size(), size_t(c.step_num - 1)) << out;
      EXPECT_EQ(lines_starting(out, "Total Computational Time : ").size(), 1u) << out;
    }
    clearBits();
  }
}

// What compute code appends to the buffer that the mode does not exchange stays in its outgoing
// list, uncombined and undelivered, although a combiner is installed for it.
TEST_F(Superstep, BufferOutsideTheModeIsLeftUntouched) {
  for (int mode : {COMPUTE_VERTEX, COMPUTE_BLOCK}) {
    SCOPED_TRACE("compute_mode " + std::to_string(mode));
    script = TestScript();
    write_input(two_blocks(_my_rank));
    const int r = _my_rank;
    // Keys of this worker's own blocks (vertex mode) or vertices (block mode), larger key first.
    const std::vector<msgpair<int, char>> appended = {msgpair<int, char>(r * 10 + 1, 'x'),
                                                      msgpair<int, char>(r * 10, 'y'),
                                                      msgpair<int, char>(r * 10 + 1, 'z')};
    auto append = [&]() {
      BVecs<int, char>* buffer = static_cast<BVecs<int, char>*>(
          mode == COMPUTE_VERTEX ? global_bmessage_buffer : global_message_buffer);
      for (const auto& m : appended) buffer->outgoing[r].push_back(m);
    };
    script.vertex = [&](TestVertex& self, std::vector<char>&) {
      if (global_step_num == 1 && self.id == r * 10) append();
      self.active = false;
    };
    script.block = [&](TestBlock& self, std::vector<char>&, std::vector<TestVertex*>&) {
      if (global_step_num == 1 && self.block_id == r * 10) append();
      self.active = false;
    };
    MaxCombiner max;
    std::string out;
    {
      TestWorker<> worker;
      worker.compute_mode = mode;
      global_combiner = &max;
      global_bcombiner = &max;
      out = run(worker);
      BVecs<int, char>* buffer =
          mode == COMPUTE_VERTEX ? worker.bmessage_buffer : worker.vmessage_buffer;
      for (int w = 0; w < _num_workers; ++w) {
        std::vector<std::pair<int, char>> got, want;
        for (const auto& m : buffer->outgoing[w]) got.push_back({m.key, m.msg});
        if (w == r) {
          for (const auto& m : appended) want.push_back({m.key, m.msg});
        }
        EXPECT_EQ(got, want) << "outgoing list " << w;
      }
      for (const auto& list : buffer->incoming) EXPECT_TRUE(list.empty());
    }
    EXPECT_EQ(global_step_num, 2);
    if (r == 0) {
      EXPECT_EQ(lines_starting(out, "#"), std::vector<std::string>{count_line(mode, 0, 0)});
    }
  }
}

// The incoming lists of this worker's vertex and block buffers, as application code reaches them.
std::vector<std::vector<char>>& vertex_lists() {
  return static_cast<BVecs<int, char>*>(global_message_buffer)->incoming;
}
std::vector<std::vector<char>>& block_lists() {
  return static_cast<BVecs<int, char>*>(global_bmessage_buffer)->incoming;
}

struct WriterCase {
  const char* name;
  int mode;
  bool all_active;  // else only vertex r*10 starts active
  // Runs in every vertex compute ('v') and block compute ('b'), given the item's id less r*10
  // and its flag, cleared just before; in blockInit ('i'); and in the aggregator's init ('a').
  std::function<void(char at, int step, int j, bool& active)> act;
  std::vector<Event> expected;
};

// Code other than the exchange appends to, replaces or clears incoming lists; who computes, and
// with which messages, follows from the lists alone, as they stand when the phase visits them.
TEST_F(Superstep, ComputesFollowTheIncomingListsWhoeverWroteThem) {
  const int r = _my_rank, r0 = r * 10;
  auto V = [&](int step, int j, std::string m = "") { return v(step, r0 + j, m); };
  auto B = [&](int step, int j, std::string m = "") { return b(step, r0 + j, m); };
  const WriterCase cases[] = {
      {"compute appends to a halted vertex's list",
       COMPUTE_VERTEX,
       false,
       [&](char at, int step, int j, bool&) {
         if (at == 'v' && step == 1 && j == 0) vertex_lists()[2].push_back('x');
       },
       {V(1, 0), V(1, 2, "x")}},
      {"compute appends to an active vertex's list",
       COMPUTE_VERTEX,
       true,
       [&](char at, int step, int j, bool&) {
         if (at == 'v' && step == 1 && j == 0) {
           vertex_lists()[2].push_back('x');
           hasMsg();  // a superstep 2 in which the message must not come again
         }
       },
       {V(1, 0), V(1, 1), V(1, 2, "x"), V(1, 3)}},
      {"compute clears a delivered vertex list",
       COMPUTE_VERTEX,
       true,
       [&](char at, int step, int j, bool& active) {
         if (at != 'v' || j != 1) return;
         if (step == 1) send_vertex_message(r, r0 + 2, 'm');
         if (step == 2) vertex_lists()[2].clear();
         active = step == 1;
       },
       {V(1, 0), V(1, 1), V(1, 2), V(1, 3), V(2, 1)}},
      {"vertex appends to its block's list",
       COMPUTE_VERTEX_BLOCK,
       true,
       [&](char at, int step, int j, bool&) {
         if (at == 'v' && step == 1 && j == 0) {
           block_lists()[0].push_back('x');
           hasMsg();
         }
       },
       {V(1, 0), V(1, 1), V(1, 2), V(1, 3), B(1, 0, "x"), B(1, 1)}},
      {"blockInit fills a halted vertex's list",
       COMPUTE_VERTEX,
       false,
       [&](char at, int, int, bool&) {
         if (at != 'i') return;
         // The buffer is not set up yet; setting it up keeps what the lists hold.
         vertex_lists() = std::vector<std::vector<char>>(4);
         vertex_lists()[1] = {'i'};
       },
       {V(1, 0), V(1, 1, "i")}},
      {"aggregator fills a halted vertex's list at the head",
       COMPUTE_VERTEX,
       false,
       [&](char at, int step, int, bool&) {
         if (at == 'a' && step == 1) vertex_lists()[3] = {'a', 'b'};
       },
       {V(1, 0), V(1, 3, "ab")}},
      {"wake-all compute appends to a visited vertex's list",
       COMPUTE_VERTEX,
       true,
       [&](char at, int step, int j, bool&) {
         if (at != 'v') return;
         if (step == 1 && j == 0) wakeAll();
         if (step == 2 && j == 3) {
           vertex_lists()[0].push_back('w');
           hasMsg();
         }
       },
       {V(1, 0), V(1, 1), V(1, 2), V(1, 3), V(2, 0), V(2, 1), V(2, 2), V(2, 3), V(3, 0, "w")}},
      {"block appends to a halted block's list",
       COMPUTE_BLOCK,
       true,
       [&](char at, int step, int j, bool& active) {
         if (at != 'b' || j != 0) return;
         if (step == 2) block_lists()[1].push_back('x');
         active = step == 1;
       },
       {B(1, 0), B(1, 1), B(2, 0), B(2, 1, "x")}},
      {"block clears a delivered block list",
       COMPUTE_BLOCK,
       true,
       [&](char at, int step, int j, bool& active) {
         if (at != 'b' || j != 0) return;
         if (step == 1) send_block_message(r, r0 + 1, 'm');
         if (step == 2) block_lists()[1].clear();
         active = step == 1;
       },
       {B(1, 0), B(1, 1), B(2, 0)}},
      {"wake-all block appends to a visited block's list",
       COMPUTE_BLOCK,
       true,
       [&](char at, int step, int j, bool&) {
         if (at != 'b') return;
         if (step == 1 && j == 0) wakeAll();
         if (step == 2 && j == 1) {
           block_lists()[0].push_back('w');
           hasMsg();
         }
       },
       {B(1, 0), B(1, 1), B(2, 0), B(2, 1), B(3, 0, "w")}},
  };
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.name);
    script = TestScript();
    std::vector<VertexLine> lines = two_blocks(r);
    for (size_t j = 1; j < lines.size(); ++j) lines[j].active = c.all_active;
    write_input(lines);
    script.vertex = [&](TestVertex& self, std::vector<char>&) {
      self.active = false;
      c.act('v', global_step_num, self.id - r0, self.active);
    };
    script.block = [&](TestBlock& self, std::vector<char>&, std::vector<TestVertex*>&) {
      self.active = false;
      c.act('b', global_step_num, self.block_id - r0, self.active);
    };
    bool unused = false;
    script.block_init = [&](std::vector<TestVertex*>&, std::vector<TestBlock*>&) {
      c.act('i', 0, 0, unused);
    };
    CharAgg agg;
    agg.at_init = [&]() { c.act('a', global_step_num, 0, unused); };
    {
      TestWorker<CharAgg> worker;
      worker.compute_mode = c.mode;
      worker.aggregator = &agg;
      global_aggregator = &agg;
      global_agg = new char(0);
      run(worker);
    }
    EXPECT_EQ(events(), c.expected);
    clearBits();
  }
}

}  // namespace
