// What a run does with the output directory it finds, through the whole program under mpiexec at 1
// and 3 workers: it replaces only what runs write there (part files and the marker), refuses
// anything else on rank 0 before deleting a thing, so that every worker ends with status 1, and
// leaves the marker _SUCCESS exactly when the run completed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "tests/hardening/job.h"
#include "tests/hardening/query_case.h"

namespace fs = std::filesystem;

namespace {

// Every path below `root` (itself included, as "."), with a file's content or "<dir>".
std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> all;
  std::error_code ec;
  if (!fs::exists(root, ec)) return all;
  if (!fs::is_directory(root)) {
    all["."] = read_file(root);
    return all;
  }
  all["."] = "<dir>";
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).string();
    all[rel] = e.is_directory() ? "<dir>" : read_file(e.path().string());
  }
  return all;
}

struct Row {
  const char* name;
  // Shapes the output (and input) of the case; returns the refusal after the output path in
  // rank 0's message, or "" when the run must complete.
  std::function<std::string(QueryCase& c)> prepare;
};

const char* const kNotOurs = "\", which is not a part file or _SUCCESS";

const std::vector<Row>& rows() {
  static const std::vector<Row> kRows = {
      {"earlier_run_replaced", [](QueryCase&) { return std::string(); }},
      {"absent_output_created",
       [](QueryCase& c) {
         fs::remove_all(c.out);
         return std::string();
       }},
      {"empty_output_replaced",
       [](QueryCase& c) {
         fs::remove_all(c.out);
         fs::create_directories(c.out);
         return std::string();
       }},
      {"foreign_file_refused",
       [](QueryCase& c) {
         write_file(c.out + "/notes.txt", "mine\n");
         return "holds \"notes.txt" + std::string(kNotOurs);
       }},
      {"sub_directory_refused",
       [](QueryCase& c) {
         fs::create_directories(c.out + "/part_5");
         write_file(c.out + "/part_5/part_0", "1\n");
         return std::string("holds the directory \"part_5\"");
       }},
      {"file_at_the_output_path_refused",
       [](QueryCase& c) {
         fs::remove_all(c.out);
         write_file(c.out, "a file of the user's\n");
         return std::string("is a file, not a directory");
       }},
  };
  return kRows;
}

class OutputCheck : public testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(OutputCheck, ReplacesOnlyWhatRunsWrite) {
  const Row& row = rows()[std::get<0>(GetParam())];
  const int workers = std::get<1>(GetParam());
  QueryCase c = make_query_case(fresh_dir(""), workers);
  const std::string refusal = row.prepare(c);
  const auto before = snapshot(c.out);

  const JobResult j = run_job(DRIVER, driver_args(c), workers, c.logs);
  ASSERT_FALSE(j.hung) << "the job did not end: " << j.statuses();
  std::cout << "[output check] " << row.name << " at " << workers << ": launcher "
            << j.launcher_status << ", workers " << j.statuses() << ", output "
            << describe_dir(c.out) << "\n";
  if (refusal.empty()) {
    EXPECT_EQ(j.launcher_status, 0);
    for (int k = 0; k < workers; ++k) EXPECT_EQ(j.status[k], 0) << "worker " << k;
    EXPECT_EQ(j.err[0], "");
    EXPECT_TRUE(holds_expected_result(c)) << describe_dir(c.out);
  } else {
    EXPECT_EQ(j.launcher_status, 1);
    for (int k = 0; k < workers; ++k) {
      EXPECT_EQ(j.status[k], 1) << "worker " << k;
      EXPECT_EQ(j.out[k], "") << "worker " << k;
    }
    EXPECT_EQ(j.err[0], "Output path \"" + c.out + "\" " + refusal + ": not replacing it!\n");
    // Nothing deleted, nothing written, the earlier run's marker included.
    EXPECT_EQ(snapshot(c.out), before);
  }
  if (!HasFailure()) fs::remove_all(c.root);
}

INSTANTIATE_TEST_SUITE_P(Table, OutputCheck,
                         testing::Combine(testing::Range(0, static_cast<int>(rows().size())),
                                          testing::Values(1, 3)),
                         [](const testing::TestParamInfo<OutputCheck::ParamType>& p) {
                           return std::string(rows()[std::get<0>(p.param)].name) + "_at_" +
                                  std::to_string(std::get<1>(p.param));
                         });

// A run that the check stops on a missing input writes nothing, the marker included, although
// its worker is still torn down and passes the barrier after which a completed run writes it.
TEST(OutputCheck, MissingInputLeavesNoMarker) {
  for (int workers : {1, 3}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    QueryCase c = make_query_case(fresh_dir(""), workers);
    fs::remove_all(c.out);
    fs::create_directories(c.out);
    fs::remove_all(c.in);
    const JobResult j = run_job(DRIVER, driver_args(c), workers, c.logs);
    ASSERT_FALSE(j.hung);
    EXPECT_EQ(j.launcher_status, 1);
    EXPECT_EQ(j.err[0], "Input path \"" + c.in + "\" does not exist!\n");
    EXPECT_EQ(describe_dir(c.out), "(empty)");
    if (!HasFailure()) fs::remove_all(c.root);
  }
}

}  // namespace
