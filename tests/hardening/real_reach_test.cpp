// The real reach executable: a copy of it built from apps/reach/run.cpp with directories of this
// test's own compiled in, so that main's path from the entry's status to the process's exit
// status is the one under test. One row per way a run ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/hardening/job.h"
#include "tests/hardening/query_case.h"

namespace fs = std::filesystem;

namespace {

enum class Ending { kComplete, kBadLine, kNoInput };

class RealReach : public testing::TestWithParam<Ending> {};

TEST_P(RealReach, ExitStatusIsTheRunsStatus) {
  const int workers = 3;
  fs::remove_all(FIXED_ROOT);
  QueryCase c = make_query_case(FIXED_ROOT, workers);
  ASSERT_EQ(c.in, FIXED_INPUT);
  ASSERT_EQ(c.out, FIXED_OUTPUT);
  int want = 0;
  if (GetParam() == Ending::kBadLine) {
    write_file(c.in + "/part_1", read_file(c.in + "/part_1") + "\n5\n");
    want = 255;
  } else if (GetParam() == Ending::kNoInput) {
    fs::remove_all(c.in);
    want = 1;
  }
  const JobResult j = run_job(REACH_FIXED, {}, workers, c.root + "/log");
  ASSERT_FALSE(j.hung);
  EXPECT_EQ(j.launcher_status == 0, want == 0) << j.launcher_status;
  if (want == 255) {
    EXPECT_EQ(j.status[1], 255);
    EXPECT_NE(j.err[1].find("part_1:"), std::string::npos) << j.err[1];
  } else {
    EXPECT_EQ(j.statuses(), want == 0 ? "0,0,0" : "1,1,1");
  }
  if (want == 0) {
    EXPECT_TRUE(holds_expected_result(c)) << describe_dir(c.out);
  }
  if (!HasFailure()) fs::remove_all(c.root);
}

INSTANTIATE_TEST_SUITE_P(Endings, RealReach,
                         testing::Values(Ending::kComplete, Ending::kBadLine, Ending::kNoInput),
                         [](const testing::TestParamInfo<Ending>& p) {
                           return p.param == Ending::kComplete  ? std::string("complete")
                                  : p.param == Ending::kBadLine ? std::string("bad_line")
                                                                : std::string("no_input");
                         });

}  // namespace
