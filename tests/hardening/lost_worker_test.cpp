// A worker lost while the supersteps run: the driver's hook kills one rank with SIGKILL as it
// leaves the flag reduction at the head of a chosen superstep, while the others wait on it in the
// next collective. The job must end, and no worker may end with status 0. The graph is a chain of
// single-vertex blocks dealt round the workers, so the query needs one superstep per link and is
// still running at the superstep of the kill; a run without the hook shows that.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>

#include "tests/hardening/job.h"
#include "tests/hardening/query_case.h"

namespace fs = std::filesystem;

namespace {

constexpr int kChain = 10;

QueryCase chain_case(const std::string& root, int workers) {
  QueryCase c;
  c.root = root;
  c.in = root + "/in";
  c.out = root + "/out";
  c.logs = root + "/log";
  fs::create_directories(c.in);
  write_earlier_output(c.out);
  c.graph.parts.resize(workers);
  for (int k = 0; k < kChain; ++k) {
    TestVertex v;
    v.id = k;
    v.block_id = 100 + k;
    v.worker = k % workers;
    if (k + 1 < kChain) v.neighbours.push_back(k + 1);
    c.graph.parts[v.worker].push_back(v);
  }
  write_parts(c.graph, c.in, 1, false);
  c.expected = reached_per_worker(c.graph, 0);
  return c;
}

bool has_line(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0 || text.find("\n" + start) != std::string::npos;
}

TEST(LostWorker, ChainRunsPastTheSuperstepsOfTheKills) {
  const QueryCase c = chain_case(fresh_dir(""), 3);
  const JobResult j = run_job(DRIVER, driver_args(c), 3, c.logs);
  ASSERT_FALSE(j.hung);
  EXPECT_EQ(j.statuses(), "0,0,0");
  EXPECT_TRUE(has_line(j.out[0], "Superstep 4 done"));
  EXPECT_TRUE(holds_expected_result(c)) << describe_dir(c.out);
  if (!HasFailure()) fs::remove_all(c.root);
}

struct Kill {
  int workers, rank, step;
};

class LostWorker : public testing::TestWithParam<Kill> {};

TEST_P(LostWorker, JobEndsAndNoWorkerSucceeds) {
  const Kill k = GetParam();
  const QueryCase c = chain_case(fresh_dir(""), k.workers);
  const JobResult j =
      run_job(DRIVER, driver_args(c, {"--kill", std::to_string(k.step), std::to_string(k.rank)}),
              k.workers, c.logs);
  std::cout << "[lost worker] rank " << k.rank << " of " << k.workers << " killed at superstep "
            << k.step << ": " << (j.hung ? "HUNG" : "ended") << ", launcher " << j.launcher_status
            << ", workers " << j.statuses() << ", output " << describe_dir(c.out) << "\n";
  ASSERT_FALSE(j.hung) << "the job did not end: " << j.statuses();
  EXPECT_NE(j.launcher_status, 0);
  // Its shell outlives it for a moment and records the signal.
  EXPECT_EQ(j.status[k.rank], 128 + SIGKILL);
  for (int r = 0; r < k.workers; ++r) EXPECT_NE(j.status[r], 0) << "worker " << r;
  // Rank 0 reported the supersteps before the kill and none after it.
  if (k.step > 1) {
    EXPECT_TRUE(has_line(j.out[0], "Superstep " + std::to_string(k.step - 1) + " done"));
  }
  EXPECT_FALSE(has_line(j.out[0], "Superstep " + std::to_string(k.step) + " done"));
  EXPECT_FALSE(has_line(j.out[0], "Dump Time"));
  // The check replaced the output with an empty directory, and no worker got to its dump or
  // rank 0 to the marker.
  EXPECT_EQ(describe_dir(c.out), "(empty)");
  if (!HasFailure()) fs::remove_all(c.root);
}

INSTANTIATE_TEST_SUITE_P(Kills, LostWorker,
                         testing::Values(Kill{3, 1, 3}, Kill{3, 0, 3}, Kill{3, 2, 1}, Kill{2, 1, 5},
                                         Kill{1, 0, 2}),
                         [](const testing::TestParamInfo<Kill>& p) {
                           return "rank_" + std::to_string(p.param.rank) + "_of_" +
                                  std::to_string(p.param.workers) + "_at_superstep_" +
                                  std::to_string(p.param.step);
                         });

void PrintTo(const Kill& k, std::ostream* os) {
  *os << "rank " << k.rank << " of " << k.workers << " at superstep " << k.step;
}

}  // namespace
