// The query end to end: reach_runner (the reach main with its directories from the command line)
// under mpiexec at 1 to 4 workers, on inputs written here. Result files are compared line by line
// with a plain BFS over the same graph, or with what the query's rules give for a hand-made graph;
// rank 0's report is compared with its times masked.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/reach/test_graph.h"

namespace fs = std::filesystem;

namespace {

using Ids = std::vector<std::vector<int>>;  // per worker, in file order

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One scratch directory per test, emptied first.
fs::path scratch() {
  const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(t->test_suite_name()) + "." + t->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  const fs::path dir = fs::path(REACH_TEST_SCRATCH) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

struct RunResult {
  int status = -1;
  std::vector<std::string> out, err;  // per rank
};

// Runs `exe` (with `args`) on `workers` workers; each rank's stdout and stderr land in files of
// their own under `dir`.
RunResult run_workers(const std::string& exe, const std::string& args, int workers,
                      const fs::path& dir) {
  const std::string logs = (dir / "log").string();
  fs::create_directories(logs);
  // MPICH leaves a small allocation at exit that no suppression can name.
  const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 '" MPIEXEC "' -n " +
                          std::to_string(workers) + " -outfile-pattern '" + logs +
                          "/out.%r' -errfile-pattern '" + logs + "/err.%r' '" + exe + "' " + args +
                          " >'" + logs + "/mpiexec' 2>&1";
  RunResult r;
  const int raw = std::system(cmd.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  for (int k = 0; k < workers; ++k) {
    r.out.push_back(slurp(logs + "/out." + std::to_string(k)));
    r.err.push_back(slurp(logs + "/err." + std::to_string(k)));
  }
  return r;
}

// mpiexec passes on the faulty worker's 255, or says 9 when it reports first a worker it ended
// itself; either way the job failed.
void expect_job_ended_by_fault(const RunResult& r) {
  EXPECT_TRUE(r.status == 255 || r.status == 9) << "mpiexec exited with " << r.status;
}

RunResult run_reach(const fs::path& in, const fs::path& out, int workers, const fs::path& dir) {
  return run_workers(REACH_RUNNER, "'" + in.string() + "' '" + out.string() + "'", workers, dir);
}

// Result text of one worker: "%d\n" per id.
std::string result_text(const std::vector<int>& ids) {
  std::string s;
  for (int id : ids) s += std::to_string(id) + "\n";
  return s;
}

void expect_results(const fs::path& out, const Ids& expected) {
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(slurp(out / ("part_" + std::to_string(k))), result_text(expected[k]))
        << "worker " << k;
  }
}

std::string mask_times(const std::string& text) {
  static const std::regex number(R"([-+0-9.e]+ seconds)");
  return std::regex_replace(text, number, "T seconds");
}

// Rank 0's report of a run that loads `in`, forms the given counts and sends `vmsgs` vertex
// messages in its supersteps.
std::string expected_report(const fs::path& in, int blocks, int vertices,
                            const std::vector<long long>& vmsgs) {
  std::string s = "Worker 0: \"" + (in / "part_0").string() + "\" loaded\n";
  s += "Load Time : T seconds\n";
  s += "* #{blocks} = " + std::to_string(blocks) + ", #{vertices} = " + std::to_string(vertices) +
       "\n";
  s += "Splitting in/out-block edges ...\nIn/out-block edges split\n";
  for (size_t i = 0; i < vmsgs.size(); ++i) {
    s += "Superstep " + std::to_string(i + 1) + " done. Time elapsed: T seconds\n";
    s += "#vmsgs: " + std::to_string(vmsgs[i]) + ", #bmsgs: 0\n";
  }
  s += "Communication Time : T seconds\n- Serialization Time : T seconds\n";
  s += "- Transfer Time : T seconds\nTotal Computational Time : T seconds\n";
  s += "Dump Time : T seconds\n";
  return s;
}

void write_file(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// ---- generated graphs against the BFS

struct GraphCase {
  const char* kind;
  unsigned seed;
  int workers;
};

void PrintTo(const GraphCase& c, std::ostream* os) {
  *os << c.kind << " seed " << c.seed << " at " << c.workers << " workers";
}

std::string case_name(const testing::TestParamInfo<GraphCase>& info) {
  return std::string(info.param.kind) + "_seed" + std::to_string(info.param.seed) + "_np" +
         std::to_string(info.param.workers);
}

class ReachGenerated : public testing::TestWithParam<GraphCase> {};

TEST_P(ReachGenerated, ResultFilesListWhatTheBfsReaches) {
  const GraphCase& c = GetParam();
  const unsigned seed = c.seed * 100 + c.workers;
  TestGraph g;
  if (std::string(c.kind) == "random") {
    // The third seed's parts span several read chunks.
    g = random_graph(seed, c.workers, c.seed == 3 ? 6000 : 40 + 60 * c.seed, 2 + c.seed % 3);
  } else {
    g = grid_graph(seed, c.workers, 2 + c.seed % 2, 8 + 3 * c.seed, 9 + 2 * c.seed, 3);
  }
  const fs::path dir = scratch(), in = dir / "in", out = dir / "out";
  fs::create_directories(in);
  write_parts(g, in.string(), seed, /*crlf=*/c.seed == 2);
  const Ids expected = reached_per_worker(g, 0);
  size_t reached = 0, total = 0;
  for (size_t k = 0; k < expected.size(); ++k) {
    reached += expected[k].size();
    total += g.parts[k].size();
  }
  ASSERT_GT(reached, 1u);
  ASSERT_LT(reached, total);  // some vertices out of reach

  const RunResult r = run_reach(in, out, c.workers, dir);
  ASSERT_EQ(r.status, 0) << r.err[0];
  expect_results(out, expected);
  for (int k = 0; k < c.workers; ++k) {
    EXPECT_EQ(r.err[k], "") << "worker " << k;
    EXPECT_NE(r.out[k].find("Worker " + std::to_string(k) + ": \"" +
                            (in / ("part_" + std::to_string(k))).string() + "\" loaded\n"),
              std::string::npos)
        << r.out[k];
  }
}

std::vector<GraphCase> graph_cases() {
  std::vector<GraphCase> cases;
  for (const char* kind : {"random", "grid"}) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      for (int workers = 1; workers <= 4; ++workers) cases.push_back({kind, seed, workers});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Graphs, ReachGenerated, testing::ValuesIn(graph_cases()), case_name);

// ---- the bundled example

TEST(ReachExample, FourWorkersGiveTheDocumentedResultAndReport) {
  const fs::path dir = scratch(), in = REACH_EXAMPLE_DIR, out = dir / "out";
  // What examples/README.md states.
  const Ids documented = {
      {0, 1, 2, 3, 4, 5, 6}, {8, 9, 10, 12, 13, 14, 15}, {16, 17, 18, 19, 20, 21}, {24, 25, 26}};
  const RunResult r = run_reach(in, out, 4, dir);
  ASSERT_EQ(r.status, 0) << r.err[0];
  expect_results(out, documented);
  EXPECT_EQ(mask_times(r.out[0]), expected_report(in, 8, 32, {2, 2, 2, 1, 0}));
}

// ---- the meeting case

// Six blocks in a chain; dst (-1) is in the last block and its entries lead back into block 30,
// where the two searches meet:
//   block 10: 0 -> 1, 0 -> 12, 1 -> 2         block 40: 6 -> 7, 7 -> 8
//   block 20: 2 -> 3, 3 -> 4                  block 50: -1 -> 9, 8 -> 9, 9 -> 5
//   block 30: 4 -> 5, 4 -> 11, 5 -> 6         block 60: 11 -> 13
// Superstep 1: block 10 tags 0, 1, 12 with 1 and sends 1 to 2; block 50 tags -1, 9 with 2 and
// sends 2 to 5. Superstep 2: 2 and 3 get 1, 3 sends 1 to 4; 5 gets 2 and sends 2 to 6.
// Superstep 3: block 30 searches forward from 4, reaches 5 (tag 2) first and stops the run
// before 4 sends to 11; block 40 tags 6, 7 with 2 and sends 2 to 8, which is never merged.
// Tag exactly 1: 0, 1, 12, 2, 3, 4; vertex 5 holds 3. Blocks go round-robin to the workers.
const std::vector<std::pair<int, std::vector<std::pair<int, std::vector<int>>>>> kMeeting = {
    {10, {{0, {1, 12}}, {1, {2}}, {12, {}}}}, {20, {{2, {3}}, {3, {4}}}},
    {30, {{4, {5, 11}}, {5, {6}}}},           {40, {{6, {7}}, {7, {8}}}},
    {50, {{-1, {9}}, {8, {9}}, {9, {5}}}},    {60, {{11, {13}}, {13, {}}}},
};

class ReachMeeting : public testing::TestWithParam<int> {};

TEST_P(ReachMeeting, ResultHoldsTheForwardTagAloneAndTheReportStopsAtTheMeeting) {
  const int workers = GetParam();
  TestGraph g;
  g.parts.resize(workers);
  for (size_t b = 0; b < kMeeting.size(); ++b) {
    for (const auto& [id, neighbours] : kMeeting[b].second) {
      g.parts[b % workers].push_back(
          {id, kMeeting[b].first, static_cast<int>(b % workers), neighbours});
    }
  }
  Ids expected(workers);
  for (size_t b = 0; b < 3; ++b) {  // the tag-1 vertices lie in the first three blocks
    for (const auto& [id, neighbours] : kMeeting[b].second) {
      if (id != 5) expected[b % workers].push_back(id);
    }
  }
  const fs::path dir = scratch(), in = dir / "in", out = dir / "out";
  fs::create_directories(in);
  write_parts(g, in.string(), 7, false);
  const RunResult r = run_reach(in, out, workers, dir);
  ASSERT_EQ(r.status, 0) << r.err[0];
  expect_results(out, expected);
  EXPECT_EQ(mask_times(r.out[0]), expected_report(in, 6, 14, {2, 2, 1}));
}

INSTANTIATE_TEST_SUITE_P(Workers, ReachMeeting, testing::Values(1, 2, 3, 4),
                         [](const testing::TestParamInfo<int>& i) {
                           return "np" + std::to_string(i.param);
                         });

// ---- directories and input faults

class ReachDirs : public testing::TestWithParam<int> {};

TEST_P(ReachDirs, MissingInputDirectoryFailsTheCheckAndTouchesNothing) {
  const int workers = GetParam();
  const fs::path dir = scratch(), in = dir / "absent", out = dir / "out";
  const RunResult r = run_reach(in, out, workers, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err[0], "Input path \"" + in.string() + "\" does not exist!\n");
  for (int k = 0; k < workers; ++k) {
    EXPECT_EQ(r.out[k], "") << "worker " << k;
    if (k > 0) {
      EXPECT_EQ(r.err[k], "") << "worker " << k;
    }
  }
  EXPECT_FALSE(fs::exists(out));
}

TEST_P(ReachDirs, ExistingOutputDirectoryIsReplaced) {
  const int workers = GetParam();
  const fs::path dir = scratch(), in = dir / "in", out = dir / "out";
  fs::create_directories(in);
  const TestGraph g = random_graph(5, workers, 60, 2);
  write_parts(g, in.string(), 5, false);
  // What an earlier run of more workers left.
  fs::create_directories(out);
  write_file(out / "part_7", "99\n");
  write_file(out / "part_0", "99\n98\n97\n96\n95\n94\n93\n92\n91\n90\n");
  write_file(out / "_SUCCESS", "");
  const RunResult r = run_reach(in, out, workers, dir);
  ASSERT_EQ(r.status, 0) << r.err[0];
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(out)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected_names = {"_SUCCESS"};
  for (int k = 0; k < workers; ++k) expected_names.push_back("part_" + std::to_string(k));
  EXPECT_EQ(names, expected_names);
  expect_results(out, reached_per_worker(g, 0));
}

INSTANTIATE_TEST_SUITE_P(Workers, ReachDirs, testing::Values(1, 3, 4),
                         [](const testing::TestParamInfo<int>& i) {
                           return "np" + std::to_string(i.param);
                         });

TEST(ReachFaults, BadLineEndsTheRunNamingFileAndLine) {
  const fs::path dir = scratch(), in = dir / "in", out = dir / "out";
  fs::create_directories(in);
  write_file(in / "part_0", "0 1 0\t1 0 2 1\n");
  write_file(in / "part_1", "1 2 1\t2 0 2 1\n\n2 2 1\t0 0\n");
  const RunResult r = run_reach(in, out, 2, dir);
  expect_job_ended_by_fault(r);
  EXPECT_EQ(r.err[1], (in / "part_1").string() + ":2: empty line\n");
}

TEST(ReachFaults, NeighbourWorkerOutOfRangeEndsTheRun) {
  const fs::path dir = scratch(), in = dir / "in", out = dir / "out";
  fs::create_directories(in);
  write_file(in / "part_0", "0 1 0\t1 0 2 1\r\n5 1 0\t1 0 2 2\r\n");
  write_file(in / "part_1", "1 2 1\n");
  const RunResult r = run_reach(in, out, 2, dir);
  expect_job_ended_by_fault(r);
  EXPECT_EQ(r.err[0], (in / "part_0").string() + ":2: neighbour worker 2 out of range 0 to 1\n");
}

TEST(ReachFaults, InBlockNeighbourOnAnotherWorkerEndsTheRun) {
  const fs::path dir = scratch(), in = dir / "in", out = dir / "out";
  fs::create_directories(in);
  // Block 1 is split over both workers: vertex 0 names 1 as in-block, but worker 1 holds it.
  write_file(in / "part_0", "0 1 0\t1 0 1 1\n");
  write_file(in / "part_1", "1 1 1\n");
  const RunResult r = run_reach(in, out, 2, dir);
  expect_job_ended_by_fault(r);
  EXPECT_EQ(r.err[0],
            "Vertex 0 of block 1 names neighbour 1 in its own block, but worker 0 holds no "
            "vertex 1\n");
}

// ---- the reach executable itself, on the directories compiled into it

TEST(ReachExecutable, RunsTheCompiledInExample) {
  if (fs::path(REACH_INPUT_DIR) != fs::path(REACH_EXAMPLE_DIR)) {
    GTEST_SKIP() << "reach was built for another input: " << REACH_INPUT_DIR;
  }
  const fs::path dir = scratch(), out = REACH_OUTPUT_DIR;
  const RunResult r = run_workers(REACH_EXE, "", 4, dir);
  ASSERT_EQ(r.status, 0) << r.err[0];
  expect_results(
      out,
      {{0, 1, 2, 3, 4, 5, 6}, {8, 9, 10, 12, 13, 14, 15}, {16, 17, 18, 19, 20, 21}, {24, 25, 26}});
}

}  // namespace
