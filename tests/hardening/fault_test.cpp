// Injected client failures across a whole run: the driver arms one failure of one client
// operation on one worker (the SKIP+1-th call of that operation in the process) and runs the
// query under mpiexec. The table walks every call that the run makes, in the order in which a
// worker makes them, and the first call past the last one of each operation (armed but never
// reached: the run must complete, which shows that the table misses no call):
//   rank 0's directory check: connect, exists(input), exists(output), list_directory(output),
//     delete(output), create_directory(output);
//   loading: connect, open, read (the chunk), read (the 0 bytes that end the file), close;
//   dumping: connect, open, write, flush, close;
//   rank 0's completion marker, past the teardown's barrier: connect, open, close.
// Each row fixes the message, the statuses and the output directory; the launcher must end the
// job in every case, and only a completed run leaves the marker.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tests/hardening/job.h"
#include "tests/hardening/query_case.h"

namespace fs = std::filesystem;

namespace {

enum class Outcome {
  kFails,       // the worker ends with 255 and the message; the launcher ends the rest
  kCheckFails,  // rank 0's check fails without ending: every worker ends with status 1
  kCompletes,   // the failure is not noticed or never reached: the run completes
  kMarkFails,   // rank 0 ends with 255 and the message once the others may have ended with 0
};

enum class Output {
  kEarlier,           // the output directory as the earlier run left it
  kAbsent,            // deleted and not created anew
  kEmpty,             // new and empty
  kOwnEmpty,          // the faulty worker's part file exists and is empty
  kOwnWhole,          // the faulty worker's part file holds its whole result
  kNoOwn,             // the faulty worker's part file does not exist
  kResult,            // the complete result and its marker, nothing else
  kResultUnmarked,    // every part file whole, no marker
  kResultAndEarlier,  // the complete result beside the earlier run's part file
};

struct Row {
  const char* op;
  int skip;
  bool rank0_only;  // a call that only rank 0 makes (its directory check)
  Outcome outcome;
  const char* message;  // with IN, OUT and R standing for the paths and the rank
  Output output;
  const char* what;  // which call this is
};

// Calls numbered per process: rank 0 makes one connect more than the others before the dump (its
// check), and one connect, open and close more after it (the marker).
std::vector<Row> rows_for(int rank) {
  const int c = rank == 0 ? 1 : 0;
  const int m = rank == 0 ? 1 : 0;
  std::vector<Row> rows;
  if (rank == 0) {
    rows = {
        {"connect", 0, true, Outcome::kFails, "Failed to connect to HDFS!\n", Output::kEarlier,
         "check's connection"},
        {"exists", 0, true, Outcome::kCheckFails, "Input path \"IN\" does not exist!\n",
         Output::kEarlier, "check: input exists?"},
        // A failed existence test reads as "missing": the output is not deleted, the
        // directory creation passes over the existing one, and the earlier run's part file
        // stays beside the new result.
        {"exists", 1, true, Outcome::kCompletes, "", Output::kResultAndEarlier,
         "check: output exists?"},
        {"exists", 2, true, Outcome::kCompletes, "", Output::kResult, "no third exists"},
        {"list_directory", 0, true, Outcome::kFails, "Failed to list OUT!\n", Output::kEarlier,
         "check: list output"},
        {"list_directory", 1, true, Outcome::kCompletes, "", Output::kResult,
         "no second list_directory"},
        {"delete", 0, true, Outcome::kFails, "Error deleting OUT!\n", Output::kEarlier,
         "check: delete output"},
        {"delete", 1, true, Outcome::kCompletes, "", Output::kResult, "no second delete"},
        {"create_directory", 0, true, Outcome::kFails, "Failed to create folder OUT!\n",
         Output::kAbsent, "check: create output"},
        {"create_directory", 1, true, Outcome::kCompletes, "", Output::kResult,
         "no second create_directory"},
    };
  }
  const std::vector<Row> run_rows = {
      {"connect", c, false, Outcome::kFails, "Failed to connect to HDFS!\n", Output::kEmpty,
       "load's connection"},
      {"open", 0, false, Outcome::kFails, "Failed to open IN/part_R for reading!\n", Output::kEmpty,
       "load: open part file"},
      {"read", 0, false, Outcome::kFails, "Read Failure!\n", Output::kEmpty, "load: read chunk"},
      {"read", 1, false, Outcome::kFails, "Read Failure!\n", Output::kEmpty,
       "load: read at end of file"},
      {"read", 2, false, Outcome::kCompletes, "", Output::kResult, "no third read"},
      // Nothing looks at the result of closing a file.
      {"close", 0, false, Outcome::kCompletes, "", Output::kResult, "load: close part file"},
      {"connect", c + 1, false, Outcome::kFails, "Failed to connect to HDFS!\n", Output::kNoOwn,
       "dump's connection"},
      {"connect", c + 2 + m, false, Outcome::kCompletes, "", Output::kResult, "no further connect"},
      {"open", 1, false, Outcome::kFails, "Failed to open OUT/part_R for writing!\n",
       Output::kNoOwn, "dump: open result file"},
      {"open", 2 + m, false, Outcome::kCompletes, "", Output::kResult, "no further open"},
      {"write", 0, false, Outcome::kFails, "Failed to write file!\n", Output::kOwnEmpty,
       "dump: write result"},
      {"write", 1, false, Outcome::kCompletes, "", Output::kResult, "no second write"},
      {"flush", 0, false, Outcome::kFails, "Failed to 'flush' OUT/part_R\n", Output::kOwnEmpty,
       "dump: flush result"},
      {"flush", 1, false, Outcome::kCompletes, "", Output::kResult, "no second flush"},
      // The flush before it has written everything, but a client may commit only at the close.
      {"close", 1, false, Outcome::kFails, "Failed to close OUT/part_R!\n", Output::kOwnWhole,
       "dump: close result file"},
      {"close", 2 + m, false, Outcome::kCompletes, "", Output::kResult, "no further close"},
  };
  rows.insert(rows.end(), run_rows.begin(), run_rows.end());
  if (rank == 0) {
    const std::vector<Row> marker_rows = {
        {"connect", c + 2, true, Outcome::kMarkFails, "Failed to connect to HDFS!\n",
         Output::kResultUnmarked, "marker's connection"},
        {"open", 2, true, Outcome::kMarkFails, "Failed to open OUT/_SUCCESS for writing!\n",
         Output::kResultUnmarked, "marker: open"},
        // The local client has created the file at the open; the status tells the failure.
        {"close", 2, true, Outcome::kMarkFails, "Failed to close OUT/_SUCCESS!\n", Output::kResult,
         "marker: close"},
    };
    rows.insert(rows.end(), marker_rows.begin(), marker_rows.end());
  }
  return rows;
}

struct Param {
  int workers, rank;
  size_t row;
};

void PrintTo(const Param& p, std::ostream* os) {
  *os << "row " << p.row << " on rank " << p.rank << " of " << p.workers;
}

std::vector<Param> params() {
  std::vector<Param> ps;
  for (const auto& [workers, rank] : std::vector<std::pair<int, int>>{{1, 0}, {3, 0}, {3, 1}}) {
    for (size_t i = 0; i < rows_for(rank).size(); ++i) ps.push_back({workers, rank, i});
  }
  return ps;
}

std::string substitute(std::string text, const QueryCase& c, int rank) {
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"IN", c.in}, {"OUT", c.out}, {"part_R", "part_" + std::to_string(rank)}}) {
    for (size_t at; (at = text.find(key)) != std::string::npos;)
      text.replace(at, key.size(), value);
  }
  return text;
}

class Fault : public testing::TestWithParam<Param> {};

TEST_P(Fault, EndsAsTheTableSays) {
  const Param p = GetParam();
  const Row row = rows_for(p.rank)[p.row];
  QueryCase c = make_query_case(fresh_dir(""), p.workers);
  const std::string message = substitute(row.message, c, p.rank);

  const JobResult j = run_job(
      DRIVER, driver_args(c, {"--fail", row.op, std::to_string(row.skip), std::to_string(p.rank)}),
      p.workers, c.logs);
  ASSERT_FALSE(j.hung) << "the job did not end: " << j.statuses();
  const bool dumped = j.out[0].find("Dump Time") != std::string::npos;
  std::cout << "[fault] " << row.op << "#" << row.skip << " (" << row.what << ") on rank " << p.rank
            << " of " << p.workers << ": launcher " << j.launcher_status << ", workers "
            << j.statuses() << ", rank 0 dump time " << (dumped ? "printed" : "absent")
            << ", output " << describe_dir(c.out) << ", message \""
            << message.substr(0, message.size() ? message.size() - 1 : 0) << "\"\n";

  switch (row.outcome) {
    case Outcome::kFails:
      EXPECT_EQ(j.status[p.rank], 255);
      EXPECT_EQ(j.err[p.rank], message);
      for (int k = 0; k < p.workers; ++k) {
        if (k == p.rank) continue;
        EXPECT_NE(j.status[k], 0) << "worker " << k;
        // Only the faulty worker reports; one that the launcher ends may at most carry MPI's
        // own notes on the lost partner.
        EXPECT_EQ(j.err[k].find(message), std::string::npos) << "worker " << k;
      }
      EXPECT_NE(j.launcher_status, 0);
      break;
    case Outcome::kCheckFails:
      for (int k = 0; k < p.workers; ++k) EXPECT_EQ(j.status[k], 1) << "worker " << k;
      EXPECT_EQ(j.err[0], message);
      EXPECT_EQ(j.launcher_status, 1);
      break;
    case Outcome::kMarkFails:
      // Every worker is past the barrier: the others end with 0, or are ended by the launcher.
      EXPECT_EQ(j.status[0], 255);
      EXPECT_EQ(j.err[0], message);
      for (int k = 1; k < p.workers; ++k) EXPECT_NE(j.status[k], 255) << "worker " << k;
      EXPECT_NE(j.launcher_status, 0);
      EXPECT_TRUE(dumped);
      break;
    case Outcome::kCompletes:
      for (int k = 0; k < p.workers; ++k) {
        EXPECT_EQ(j.status[k], 0) << "worker " << k;
        EXPECT_EQ(j.err[k], "") << "worker " << k;
      }
      EXPECT_EQ(j.launcher_status, 0);
      EXPECT_TRUE(dumped);
      break;
  }

  const std::string own = c.out + "/part_" + std::to_string(p.rank);
  switch (row.output) {
    case Output::kEarlier:
      EXPECT_EQ(describe_dir(c.out), kEarlierOutput);
      break;
    case Output::kAbsent:
      EXPECT_EQ(describe_dir(c.out), "<absent>");
      break;
    case Output::kEmpty:
      EXPECT_EQ(describe_dir(c.out), "(empty)");
      break;
    case Output::kOwnEmpty:
    case Output::kOwnWhole:
    case Output::kNoOwn: {
      if (row.output == Output::kOwnEmpty) {
        EXPECT_TRUE(fs::is_regular_file(own) && fs::file_size(own) == 0) << own;
      } else if (row.output == Output::kOwnWhole) {
        EXPECT_EQ(read_file(own), result_text(c.expected[p.rank])) << own;
      } else {
        EXPECT_FALSE(fs::exists(own)) << own;
      }
      // The other workers dump on their own, so each of their files is there or not, depending
      // on how far each got before the launcher ended it; one that is there is empty (opened,
      // not yet flushed) or whole, never cut.
      for (int k = 0; k < p.workers; ++k) {
        if (k == p.rank) continue;
        const std::string part = c.out + "/part_" + std::to_string(k);
        if (!fs::exists(part)) continue;
        const std::string text = read_file(part);
        EXPECT_TRUE(text.empty() || text == result_text(c.expected[k])) << part;
      }
      EXPECT_FALSE(fs::exists(c.out + "/part_9"));
      EXPECT_FALSE(fs::exists(c.out + "/_SUCCESS"));
      break;
    }
    case Output::kResult:
      EXPECT_TRUE(holds_expected_result(c)) << describe_dir(c.out);
      break;
    case Output::kResultUnmarked:
      EXPECT_FALSE(fs::exists(c.out + "/_SUCCESS"));
      write_file(c.out + "/_SUCCESS", "");  // the rest is the complete result
      EXPECT_TRUE(holds_expected_result(c)) << describe_dir(c.out);
      break;
    case Output::kResultAndEarlier:
      EXPECT_TRUE(fs::exists(c.out + "/part_9"));
      fs::remove(c.out + "/part_9");
      EXPECT_TRUE(holds_expected_result(c)) << describe_dir(c.out);
      break;
  }
  if (!HasFailure()) fs::remove_all(c.root);
}

INSTANTIATE_TEST_SUITE_P(Table, Fault, testing::ValuesIn(params()),
                         [](const testing::TestParamInfo<Param>& info) {
                           const Param& p = info.param;
                           const Row row = rows_for(p.rank)[p.row];
                           return std::string(row.op) + "_" + std::to_string(row.skip) +
                                  "_on_rank_" + std::to_string(p.rank) + "_of_" +
                                  std::to_string(p.workers);
                         });

}  // namespace
