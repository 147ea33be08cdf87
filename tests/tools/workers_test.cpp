// The members without a worker count take it from the worker runtime. No collective is called:
// each rank lists its own directory and checks its own result.
#include "runtime/workers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/temp_dir.h"
#include "tools/dispatch_locality.h"
#include "tools/dispatch_ran.h"
#include "tools/report_assignment.h"

namespace {

typedef std::vector<std::vector<std::string>> Lists;

Lists take(Lists* lists) {
  Lists out = *lists;
  delete lists;
  return out;
}

// One file per worker, worker w's file the (w+1)-th largest, so the pick gives one each. The
// pooled member sees them spread over two directories, alternating, so that only one sort over
// both gives this order; the one-directory member sees them in one directory.
void makeOnePerWorker(const TempDir& tmp, const std::string& prefix, bool equalSizes, Lists& pooled,
                      Lists& single) {
  const int p = _num_workers;
  makeDir(tmp / "a");
  makeDir(tmp / "b");
  makeDir(tmp / "all");
  pooled.assign(p, {});
  single.assign(p, {});
  for (int w = 0; w < p; w++) {
    std::string base = prefix + std::to_string(w);
    long long size = equalSizes ? 10 : 100 - w;
    std::string spread = (w % 2 == 0 ? tmp / "a" : tmp / "b") + "/" + base;
    makeSizedFile(spread, size);
    makeSizedFile(tmp / "all/" + base, size);
    pooled[w].push_back(spread);
    single[w].push_back(tmp / "all/" + base);
  }
}

TEST(DispatchOverWorkers, ListsForEveryWorker) {
  TempDir tmp;
  Lists pooled, single;
  makeOnePerWorker(tmp, "f", false, pooled, single);
  EXPECT_EQ(take(dispatchRan(std::vector<std::string>{tmp / "a", tmp / "b"})), pooled);
  EXPECT_EQ(take(dispatchRan((tmp / "all").c_str())), single);
  EXPECT_EQ(take(dispatchRan(std::vector<std::string>{})), Lists(_num_workers));
}

// part_w of equal size for every worker w: the average is one file, each goes to its worker.
TEST(DispatchOverWorkers, LocalityListsForEveryWorker) {
  TempDir tmp;
  Lists pooled, single;
  makeOnePerWorker(tmp, "part_", true, pooled, single);
  EXPECT_EQ(take(dispatchLocality(std::vector<std::string>{tmp / "a", tmp / "b"})), pooled);
  EXPECT_EQ(take(dispatchLocality((tmp / "all").c_str())), single);
  EXPECT_EQ(take(dispatchLocality(std::vector<std::string>{})), Lists(_num_workers));
}

TEST(DispatchOverWorkers, ReportPrintsEveryWorker) {
  const int p = _num_workers;
  Lists lists(p);
  std::string expected;
  for (int w = 0; w < p; w++) {
    lists[w].push_back("/in/part_" + std::to_string(w));
    expected +=
        "====== Rank " + std::to_string(w) + " ======\n/in/part_" + std::to_string(w) + "\n";
  }
  testing::internal::CaptureStdout();
  reportAssignment(&lists);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);

  // Fewer lists than workers: the missing ones print as empty, nothing is read past the end.
  Lists one = {{"/in/x"}};
  expected = "====== Rank 0 ======\n/in/x\n";
  for (int w = 1; w < p; w++) expected += "====== Rank " + std::to_string(w) + " ======\n";
  testing::internal::CaptureStdout();
  reportAssignment(&one);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
}

}  // namespace
