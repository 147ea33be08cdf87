// A soak: consecutive query runs on generated graphs, each at a random worker count from 1 to 8,
// each result compared line by line with the plain BFS of tests/reach. All runs share one output
// directory, so every run also replaces the result of the run before, which often had more
// workers and so more part files. In CI it makes 20 runs; the full soak is
//   build/tests/hardening/hardening_soak_test --runs 200 [--seed S]
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <string>

#include "tests/hardening/job.h"
#include "tests/hardening/query_case.h"

namespace fs = std::filesystem;

namespace {

int runs = 20;
unsigned seed = 2024;

int pick(std::mt19937& rng, int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(rng);
}

TEST(Soak, EveryRunAgreesWithThePlainBfs) {
  const std::string root = fresh_dir("");
  QueryCase c;
  c.root = root;
  c.in = root + "/in";
  c.out = root + "/out";
  c.logs = root + "/log";
  std::map<int, int> by_workers;
  long long vertices = 0, reached = 0;
  int passed = 0;
  for (int i = 0; i < runs; ++i) {
    const unsigned run_seed = seed + static_cast<unsigned>(i);
    std::mt19937 rng(run_seed);
    const int workers = pick(rng, 1, 8);
    const bool grid = pick(rng, 0, 2) == 0;
    if (grid) {
      c.graph = grid_graph(run_seed, workers, pick(rng, 1, 2), pick(rng, 1, 16), pick(rng, 1, 16),
                           pick(rng, 1, 5));
    } else {
      c.graph = random_graph(run_seed, workers, pick(rng, 1, 400), pick(rng, 1, 4));
    }
    fs::remove_all(c.in);
    fs::remove_all(c.logs);
    fs::create_directories(c.in);
    write_parts(c.graph, c.in, run_seed, pick(rng, 0, 3) == 0);
    c.expected = reached_per_worker(c.graph, 0);

    const JobResult j = run_job(DRIVER, driver_args(c), workers, c.logs);
    const std::string where = "run " + std::to_string(i) + " (seed " + std::to_string(run_seed) +
                              ", " + std::to_string(workers) + " workers, " +
                              (grid ? "grid" : "random") + ")";
    ASSERT_FALSE(j.hung) << where;
    ASSERT_EQ(j.launcher_status, 0) << where << ": workers " << j.statuses() << "\n"
                                    << j.launcher_text;
    ASSERT_NE(j.out[0].find("Dump Time"), std::string::npos) << where;
    ASSERT_TRUE(holds_expected_result(c)) << where << ": output " << describe_dir(c.out);
    ++passed;
    ++by_workers[workers];
    for (const auto& part : c.graph.parts) vertices += static_cast<long long>(part.size());
    for (const auto& ids : c.expected) reached += static_cast<long long>(ids.size());
  }
  std::cout << "[soak] " << passed << " of " << runs << " runs agree with the plain BFS (seeds "
            << seed << " to " << seed + runs - 1 << "); runs by worker count:";
  for (const auto& [w, n] : by_workers) std::cout << " " << w << ":" << n;
  std::cout << "; " << vertices << " vertices loaded, " << reached << " result lines\n";
  if (!HasFailure()) fs::remove_all(root);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--runs") == 0) {
      runs = std::atoi(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--seed") == 0) {
      seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
    } else {
      std::cerr << "usage: " << argv[0] << " [--runs N] [--seed S] [gtest flags]\n";
      return 2;
    }
  }
  return RUN_ALL_TESTS();
}
