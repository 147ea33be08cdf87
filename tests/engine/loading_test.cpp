// Loading and block forming through a whole run at 1 to 4 workers: the blocks that blockInit
// sees, which vertices compute and are dumped, the load line and the counts line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/engine_fixture.h"

namespace {

struct FormingCase {
  const char* name;
  // Block ids of this worker's lines; vertex j gets the id rank*100 + j.
  std::vector<int> (*block_ids)(int rank);
  std::vector<BlockRecord> (*blocks)(int rank);
  // Positions that lie in a block, in dump order.
  std::vector<int> (*in_blocks)(int rank);
};

const FormingCase kFormingCases[] = {
    {"equal ids apart form two blocks",
     [](int) {
       return std::vector<int>{5, 5, 7, 5};
     },
     [](int) {
       return std::vector<BlockRecord>{{5, 0, 2, true}, {7, 2, 1, true}, {5, 3, 1, true}};
     },
     [](int) {
       return std::vector<int>{0, 1, 2, 3};
     }},
    {"a leading run of -1 forms no block",
     [](int) {
       return std::vector<int>{-1, -1, 4, -1};
     },
     [](int) {
       return std::vector<BlockRecord>{{4, 2, 1, true}, {-1, 3, 1, true}};
     },
     [](int) {
       return std::vector<int>{2, 3};
     }},
    {"only -1 forms nothing",
     [](int) {
       return std::vector<int>{-1, -1};
     },
     [](int) { return std::vector<BlockRecord>{}; }, [](int) { return std::vector<int>{}; }},
    {"empty files everywhere", [](int) { return std::vector<int>{}; },
     [](int) { return std::vector<BlockRecord>{}; }, [](int) { return std::vector<int>{}; }},
    {"empty files on odd workers",
     [](int r) {
       return r % 2 ? std::vector<int>{} : std::vector<int>{r, r, r + 1};
     },
     [](int r) {
       return r % 2 ? std::vector<BlockRecord>{}
                    : std::vector<BlockRecord>{{r, 0, 2, true}, {r + 1, 2, 1, true}};
     },
     [](int r) {
       return r % 2 ? std::vector<int>{} : std::vector<int>{0, 1, 2};
     }},
};

class Loading : public EngineTest {};

TEST_F(Loading, BlocksAreMaximalRunsOfEqualIds) {
  for (const FormingCase& c : kFormingCases) {
    SCOPED_TRACE(c.name);
    script = TestScript();
    const std::vector<int> ids = c.block_ids(_my_rank);
    std::vector<VertexLine> lines;
    for (size_t j = 0; j < ids.size(); ++j) lines.push_back({_my_rank * 100 + int(j), ids[j]});
    write_input(lines);
    int total_vertices = 0, total_blocks = 0;
    for (int r = 0; r < _num_workers; ++r) {
      total_vertices += int(c.block_ids(r).size());
      total_blocks += int(c.blocks(r).size());
    }

    std::string out;
    std::vector<int> loaded;
    {
      TestWorker<> worker;
      worker.compute_mode = COMPUTE_VERTEX;
      out = run(worker);
      for (TestVertex* v : worker.vertices) loaded.push_back(v->id);
      EXPECT_EQ(global_vnum, total_vertices);
      EXPECT_EQ(global_bnum, total_blocks);
      EXPECT_EQ(worker.run_status, 0);
    }

    std::vector<int> expected_ids;
    for (size_t j = 0; j < ids.size(); ++j) expected_ids.push_back(_my_rank * 100 + int(j));
    EXPECT_EQ(loaded, expected_ids) << "vertices in file order";
    EXPECT_EQ(script.block_init_calls, 1);
    EXPECT_EQ(script.block_init_vertices, ids.size());
    EXPECT_EQ(script.block_init_blocks, c.blocks(_my_rank));

    // Every loaded vertex starts active, but only those in blocks compute and are dumped.
    std::vector<Event> computed;
    std::vector<int> dumped;
    std::string dump_text;
    for (int k : c.in_blocks(_my_rank)) {
      computed.push_back({1, 'v', _my_rank * 100 + k, ""});
      dumped.push_back(_my_rank * 100 + k);
      dump_text += std::to_string(_my_rank * 100 + k) + "\n";
    }
    EXPECT_EQ(events(), computed);
    EXPECT_EQ(script.dumped, dumped);
    EXPECT_EQ(read_file(output_dir() + "/part_" + std::to_string(_my_rank)), dump_text);
    EXPECT_EQ(global_step_num, total_vertices > 0 ? 2 : 1);

    const std::vector<std::string> printed = lines_of(out);
    const std::string load_line =
        "Worker " + std::to_string(_my_rank) + ": \"" + input_file() + "\" loaded";
    EXPECT_EQ(std::count(printed.begin(), printed.end(), load_line), 1) << out;
    if (_my_rank == 0) {
      const std::string counts = "* #{blocks} = " + std::to_string(total_blocks) +
                                 ", #{vertices} = " + std::to_string(total_vertices);
      EXPECT_EQ(std::count(printed.begin(), printed.end(), counts), 1) << out;
    } else {
      EXPECT_EQ(printed, std::vector<std::string>{load_line});
    }
  }
}

// toVertex receives every line the reader hands on, an empty one as an empty string, and a
// vertex that comes back halted is loaded but not counted as active.
TEST_F(Loading, EveryLineBecomesAVertexAndOnlyActiveOnesCount) {
  // Lines: an active vertex, an empty line (sscanf leaves id 0, block 0), a halted vertex, and a
  // last line without its line end.
  write_input_text("7 3 1\n\n8 3 0\n9 4 1");
  TestWorker<> worker;
  worker.compute_mode = COMPUTE_VERTEX;
  int loaded_active = -1;
  // Superstep 1 of a vertex loop starts with the counts after loading.
  script.vertex = [&](TestVertex& v, std::vector<char>&) {
    if (loaded_active < 0) loaded_active = global_active_vnum;
    v.active = false;
  };
  run(worker);
  ASSERT_EQ(worker.vertices.size(), 4u);
  EXPECT_EQ(worker.vertices[1]->id, 0);
  EXPECT_EQ(loaded_active, 3 * _num_workers);
  EXPECT_EQ(script.block_init_blocks,
            (std::vector<BlockRecord>{
                {3, 0, 1, true}, {0, 1, 1, true}, {3, 2, 1, true}, {4, 3, 1, true}}));
}

}  // namespace
