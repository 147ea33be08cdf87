// The dump and rank 0's report lines through whole runs at 1 to 4 workers: one-file and part
// modes with exact file contents, the 8 MiB rolling rule, empty files for workers without blocks,
// vertices outside blocks never dumped, the completion marker, and every report line in order
// and format, each in one write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/timers.h"
#include "tests/engine/engine_fixture.h"

namespace {

class Output : public EngineTest {};

std::string file_name(int dump_mode, int rank, int part) {
  return dump_mode == DUMP_PARTS ? "part_" + std::to_string(rank) + "_" + std::to_string(part)
                                 : "part_" + std::to_string(rank);
}

// Even workers: vertex r*10+9 outside every block, then r*10+0 .. r*10+3 in two blocks; vertex
// r*10+1 appends nothing. Odd workers: only vertices outside every block.
TEST_F(Output, DumpWritesTheVerticesOfEveryBlockInOrder) {
  for (int mode : {DUMP_SINGLE_FILE, DUMP_PARTS, 2, -1}) {
    SCOPED_TRACE("dump_mode " + std::to_string(mode));
    script = TestScript();
    const int r = _my_rank;
    std::vector<VertexLine> lines = {{r * 10 + 9, -1}};
    if (r % 2 == 0) {
      for (int j = 0; j < 4; ++j) lines.push_back({r * 10 + j, r * 10 + j / 2});
    } else {
      lines.push_back({r * 10 + 8, -1});
    }
    write_input(lines);
    script.line = [](TestBlock*, TestVertex* v, BufferedWriter& writer) {
      if (v->id % 10 != 1) writer.write(("id " + std::to_string(v->id) + "\n").c_str());
    };
    {
      TestWorker<> worker;
      worker.compute_mode = COMPUTE_VERTEX_BLOCK;
      worker.dump_mode = mode;
      run(worker);
    }
    std::vector<int> dumped;
    std::string text;
    if (r % 2 == 0) {
      dumped = {r * 10, r * 10 + 1, r * 10 + 2, r * 10 + 3};
      text = "id " + std::to_string(r * 10) + "\nid " + std::to_string(r * 10 + 2) + "\nid " +
             std::to_string(r * 10 + 3) + "\n";
    }
    EXPECT_EQ(script.dumped, dumped) << "toline sees every vertex of every block, only those";
    EXPECT_EQ(read_file(output_dir() + "/" + file_name(mode, r, 0)), text);
    if (r == 0) {
      // Rank 0 marks the result complete once every worker is past the teardown's barrier.
      std::vector<std::string> names = {"_SUCCESS"};
      for (int w = 0; w < _num_workers; ++w) names.push_back(file_name(mode, w, 0));
      std::sort(names.begin(), names.end());
      EXPECT_EQ(output_names(), names);
      EXPECT_EQ(read_file(output_dir() + "/_SUCCESS"), "");
    }
    MPI_Barrier(MPI_COMM_WORLD);  // rank 0 lists the directory before the next case replaces it
  }
}

struct RollCase {
  const char* name;
  int dump_mode;
  int vertices;
  bool last_appends_nothing;
  std::vector<size_t> sizes;  // of the worker's files, in part order
};

// Every vertex appends a line of 1000 bytes. The check before vertex k+1 sees 1000*k bytes, so
// the first roll comes before vertex 8389, when 8389000 bytes (over 8388607) are pending.
TEST_F(Output, PartsRollOnceEightMiBArePending) {
  const RollCase cases[] = {
      {"two parts", DUMP_PARTS, 9000, false, {8389000, 611000}},
      {"empty last part", DUMP_PARTS, 8390, true, {8389000, 0}},
      {"one file never rolls", DUMP_SINGLE_FILE, 9000, false, {9000000}},
  };
  for (const RollCase& c : cases) {
    SCOPED_TRACE(c.name);
    script = TestScript();
    std::vector<VertexLine> lines;
    // Blocks of 100 vertices, so that parts also roll inside a block.
    for (int k = 0; k < c.vertices; ++k) lines.push_back({k, k / 100, false});
    write_input(lines);
    const int last = c.vertices - 1;
    auto line_of = [](int k) {
      char text[1001];
      std::snprintf(text, sizeof text, "%0999d\n", k);
      return std::string(text);
    };
    script.line = [&](TestBlock*, TestVertex* v, BufferedWriter& writer) {
      if (!(c.last_appends_nothing && v->id == last)) writer.write(line_of(v->id).c_str());
    };
    {
      TestWorker<> worker;
      worker.compute_mode = COMPUTE_VERTEX;
      worker.dump_mode = c.dump_mode;
      run(worker);
    }
    int k = 0;
    for (size_t part = 0; part < c.sizes.size(); ++part) {
      const std::string text =
          read_file(output_dir() + "/" + file_name(c.dump_mode, _my_rank, static_cast<int>(part)));
      EXPECT_EQ(text.size(), c.sizes[part]) << "part " << part;
      std::string expected;
      for (; expected.size() < c.sizes[part]; ++k) expected += line_of(k);
      EXPECT_TRUE(text == expected) << "part " << part << " holds other lines";
    }
    if (_my_rank == 0) {
      EXPECT_EQ(output_names().size(), c.sizes.size() * _num_workers + 1);  // and _SUCCESS
    }
    MPI_Barrier(MPI_COMM_WORLD);
  }
}

// Every reading of the clock moves it on by a quarter of a second, so every time is a multiple of
// 0.25 and the superstep line's notation shows: "1.5", never "1.500000".
void quarter_second_clock(struct timeval* now) {
  static long long quarters = 0;
  ++quarters;
  now->tv_sec = quarters / 4;
  now->tv_usec = (quarters % 4) * 250000;
}

TEST_F(Output, RankZeroPrintsTheReportLinesInOrder) {
  const int r = _my_rank, p = _num_workers;
  write_input({{r * 10, r * 10}, {r * 10 + 1, r * 10}, {r * 10 + 2, r * 10 + 1}});
  // Superstep 1: every vertex r*10 sends one message to vertex s*10+1 of the next worker s.
  script.vertex = [&](TestVertex& self, std::vector<char>&) {
    if (global_step_num == 1 && self.id == r * 10) {
      send_vertex_message((r + 1) % p, ((r + 1) % p) * 10 + 1, 'm');
    }
    self.active = false;
  };
  set_clock_for_tests(quarter_second_clock);
  std::string out;
  {
    TestWorker<> worker;
    worker.compute_mode = COMPUTE_VERTEX_BLOCK;
    // The launcher forwards each write as it comes, between other workers' writes, so a line
    // that took two writes could be cut by another worker's line.
    for (const std::string& w : run_writes(worker)) {
      EXPECT_TRUE(!w.empty() && w.find('\n') == w.size() - 1) << "a write of \"" << w << "\"";
      out += w;
    }
  }
  set_clock_for_tests(nullptr);
  const std::string load_line = "Worker " + std::to_string(r) + ": \"" + input_file() + "\" loaded";
  if (r != 0) {
    EXPECT_EQ(lines_of(out), std::vector<std::string>{load_line});
    return;
  }
  const std::vector<std::string> expected = {
      load_line,
      "Load Time : T seconds",
      "* #{blocks} = " + std::to_string(2 * p) + ", #{vertices} = " + std::to_string(3 * p),
      "Superstep 1 done. Time elapsed: T seconds",
      "#vmsgs: " + std::to_string(p) + ", #bmsgs: 0",
      "Superstep 2 done. Time elapsed: T seconds",
      "#vmsgs: 0, #bmsgs: 0",
      "Communication Time : T seconds",
      "- Serialization Time : T seconds",
      "- Transfer Time : T seconds",
      "Total Computational Time : T seconds",
      "Dump Time : T seconds",
  };
  EXPECT_EQ(masked_lines(out), expected) << out;
}

}  // namespace
