// Bad input through the whole program: the query driver (the reach main with its directories from
// the command line) under mpiexec at 1 and 3 workers, on a valid generated input into which one
// row of the table puts its fault, on the last worker. Each row fixes the exact message, which
// workers end with which status, and what the output directory holds afterwards; the summary line
// that every case prints is the table's record.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "tests/hardening/job.h"
#include "tests/hardening/query_case.h"

namespace fs = std::filesystem;

namespace {

enum class Outcome {
  kRejected,     // the faulty worker ends with 255 and the message; the launcher ends the rest
  kEveryWorker,  // every worker meets the fault: each one that gets to report gives its message
  kCheckFails,   // rank 0's directory check fails: every worker ends with status 1
  kAccepted,     // the run completes; `result_change` says how the result differs
};

struct Expect {
  Outcome outcome;
  std::string message;        // exact standard error of the faulty worker (rank 0 for the check)
  std::string result_change;  // kAccepted: text that the faulty worker's result gains at its end
};

struct Row {
  const char* name;
  // Puts the fault into the input of worker `r` of `c` and says what must follow.
  std::function<Expect(QueryCase& c, int r, int workers)> apply;
};

std::string part_path(const QueryCase& c, int r) { return c.in + "/part_" + std::to_string(r); }

// Appends one line to worker r's input and returns its line number.
long long append_line(const QueryCase& c, int r, const std::string& text) {
  std::string content = read_file(part_path(c, r));
  if (!content.empty() && content.back() != '\n') content += '\n';
  long long lines = 0;
  for (char ch : content) lines += ch == '\n';
  write_file(part_path(c, r), content + text + "\n");
  return lines + 1;
}

// A fresh vertex id and block id for lines the table adds; the graph's ids stay far below.
const std::string kNewVertex = "1000000 1000000 ";

Expect rejected_line(const QueryCase& c, int r, const std::string& text, const char* reason) {
  const long long line = append_line(c, r, text);
  return {Outcome::kRejected, part_path(c, r) + ":" + std::to_string(line) + ": " + reason + "\n",
          ""};
}

// A vertex line with `n` cross-block entries to vertex 0 (which the graph has, on its own block).
std::string long_line(const QueryCase& c, int r, int n) {
  const TestVertex* zero = nullptr;
  for (const auto& part : c.graph.parts) {
    for (const TestVertex& v : part) {
      if (v.id == 0) zero = &v;
    }
  }
  const std::string entry =
      "0 w=0.5 " + std::to_string(zero->block_id) + " " + std::to_string(zero->worker);
  std::string line = kNewVertex + std::to_string(r) + "\t";
  for (int i = 0; i < n; ++i) line += (i ? " " : "") + entry;
  return line;
}

const char* const kFewFields = "fewer than the three vertex fields (id, block, worker)";
const char* const kStray = "stray field after the last neighbour entry";

const std::vector<Row>& rows() {
  static const std::vector<Row> kRows = {
      {"empty_line",
       [](QueryCase& c, int r, int) { return rejected_line(c, r, "", "empty line"); }},
      {"lone_carriage_return",
       [](QueryCase& c, int r, int) { return rejected_line(c, r, "\r", "empty line"); }},
      {"one_field", [](QueryCase& c, int r, int) { return rejected_line(c, r, "7", kFewFields); }},
      {"two_fields",
       [](QueryCase& c, int r, int) { return rejected_line(c, r, "7 3", kFewFields); }},
      {"two_fields_and_a_space",
       [](QueryCase& c, int r, int) { return rejected_line(c, r, "7 3 ", kFewFields); }},
      {"one_neighbour_field",
       [](QueryCase& c, int r, int) {
         return rejected_line(c, r, kNewVertex + std::to_string(r) + "\t8",
                              "incomplete neighbour entry (1 of 4 fields)");
       }},
      {"two_neighbour_fields",
       [](QueryCase& c, int r, int) {
         return rejected_line(c, r, kNewVertex + std::to_string(r) + "\t8 x",
                              "incomplete neighbour entry (2 of 4 fields)");
       }},
      {"three_neighbour_fields",
       [](QueryCase& c, int r, int) {
         return rejected_line(c, r, kNewVertex + std::to_string(r) + "\t8 x 3",
                              "incomplete neighbour entry (3 of 4 fields)");
       }},
      {"stray_field_after_an_entry",
       [](QueryCase& c, int r, int) {
         const std::string w = std::to_string(r);
         return rejected_line(c, r, kNewVertex + w + "\t0 x 1000000 " + w + " 9", kStray);
       }},
      {"vertex_id_beyond_32_bits",
       [](QueryCase& c, int r, int) {
         return rejected_line(c, r, "2147483648 1000000 " + std::to_string(r),
                              "vertex id out of the 32-bit range");
       }},
      {"neighbour_worker_one_past_the_last",
       [](QueryCase& c, int r, int workers) {
         const std::string reason = "neighbour worker " + std::to_string(workers) +
                                    " out of range 0 to " + std::to_string(workers - 1);
         return rejected_line(c, r,
                              kNewVertex + std::to_string(r) + "\t5 x 5 " + std::to_string(workers),
                              reason.c_str());
       }},
      {"neighbour_worker_negative",
       [](QueryCase& c, int r, int workers) {
         const std::string reason =
             "neighbour worker -1 out of range 0 to " + std::to_string(workers - 1);
         return rejected_line(c, r, kNewVertex + std::to_string(r) + "\t5 x 5 -1", reason.c_str());
       }},
      {"in_block_neighbour_not_on_the_worker",
       [](QueryCase& c, int r, int) {
         const std::string w = std::to_string(r);
         append_line(c, r, kNewVertex + w + "\t1000001 x 1000000 " + w);
         return Expect{Outcome::kRejected,
                       "Vertex 1000000 of block 1000000 names neighbour 1000001 in its own "
                       "block, but worker " +
                           w + " holds no vertex 1000001\n",
                       ""};
       }},
      {"missing_part_file",
       [](QueryCase& c, int r, int) {
         fs::remove(part_path(c, r));
         return Expect{Outcome::kRejected, "Failed to open " + part_path(c, r) + " for reading!\n",
                       ""};
       }},
      {"part_file_is_a_directory",
       [](QueryCase& c, int r, int) {
         fs::remove(part_path(c, r));
         fs::create_directory(part_path(c, r));
         return Expect{Outcome::kRejected, "Failed to open " + part_path(c, r) + " for reading!\n",
                       ""};
       }},
      // About 5 MB on one line: it crosses dozens of 64 KiB chunks and doubles the line buffer
      // ten times. Nothing reaches the new vertex, so the result stays the same.
      {"very_long_line",
       [](QueryCase& c, int r, int) {
         append_line(c, r, long_line(c, r, 300000));
         return Expect{Outcome::kAccepted, "", ""};
       }},
      {"very_long_line_with_a_stray_last_field",
       [](QueryCase& c, int r, int) {
         return rejected_line(c, r, long_line(c, r, 300000) + " 5", kStray);
       }},
      // The head of an executable, then random bytes: its first line ends at the first NUL as
      // far as the parser can see, after one field.
      {"binary_garbage",
       [](QueryCase& c, int r, int) {
         std::string bytes(
             "\x7f"
             "ELF\x02\x01\x01\x00",
             8);
         std::mt19937 rng(11);
         for (int i = 0; i < 200000; ++i) bytes += static_cast<char>(rng() & 0xff);
         write_file(part_path(c, r), bytes);
         return Expect{Outcome::kRejected, part_path(c, r) + ":1: " + kFewFields + "\n", ""};
       }},
      // Fields that hold no number read as 0: bytes with two spaces and no TAB make a line of
      // vertex 0 in block 0, which is the source and so enters the result.
      {"garbage_with_two_spaces_is_vertex_0",
       [](QueryCase& c, int r, int) {
         append_line(c, r, "\x80\x81 \xff\xfe \x01\x02");
         return Expect{Outcome::kAccepted, "", "0\n"};
       }},
      // The parser sees a line up to its first NUL; what follows it is never read.
      {"nul_byte_hides_the_rest_of_the_line",
       [](QueryCase& c, int r, int) {
         append_line(c, r, kNewVertex + std::to_string(r) + std::string("\0\t8 x 3 99", 10));
         return Expect{Outcome::kAccepted, "", ""};
       }},
      // Each worker reads its own part file and no other: one for a rank past the last worker is
      // never read, and the run completes without it.
      {"part_file_past_the_last_worker",
       [](QueryCase& c, int, int workers) {
         write_file(part_path(c, workers), kNewVertex + std::to_string(workers) + "\n");
         return Expect{Outcome::kAccepted, "", ""};
       }},
      {"empty_input_directory",
       [](QueryCase& c, int, int workers) {
         for (int k = 0; k < workers; ++k) fs::remove(part_path(c, k));
         return Expect{Outcome::kEveryWorker, "", ""};
       }},
      {"missing_input_directory",
       [](QueryCase& c, int, int) {
         fs::remove_all(c.in);
         return Expect{Outcome::kCheckFails, "Input path \"" + c.in + "\" does not exist!\n", ""};
       }},
  };
  return kRows;
}

std::string shorten(const std::string& s) {
  std::string t = s.size() > 400 ? s.substr(0, 400) + "..." : s;
  if (!t.empty() && t.back() == '\n') t.pop_back();
  return t;
}

class BadInput : public testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(BadInput, EndsAsTheTableSays) {
  const Row& row = rows()[std::get<0>(GetParam())];
  const int workers = std::get<1>(GetParam());
  const int r = workers - 1;
  QueryCase c = make_query_case(fresh_dir(""), workers);
  const Expect e = row.apply(c, r, workers);

  const JobResult j = run_job(DRIVER, driver_args(c), workers, c.logs);
  ASSERT_FALSE(j.hung) << "the job did not end: " << j.statuses();
  const std::string out_state = describe_dir(c.out);
  std::cout << "[bad input] " << row.name << " at " << workers << ": launcher " << j.launcher_status
            << ", workers " << j.statuses() << ", output " << out_state << ", message \""
            << shorten(e.outcome == Outcome::kEveryWorker ? j.err[r] : e.message) << "\"\n";

  const bool dumped = j.out[0].find("Dump Time") != std::string::npos;
  switch (e.outcome) {
    case Outcome::kRejected:
      EXPECT_EQ(j.status[r], 255);
      EXPECT_EQ(j.err[r], e.message);
      for (int k = 0; k < workers; ++k) {
        if (k == r) continue;
        EXPECT_NE(j.status[k], 0) << "worker " << k;
        // Only the faulty worker reports; one that the launcher ends may at most carry MPI's
        // own notes on the lost partner.
        EXPECT_EQ(j.err[k].find(e.message), std::string::npos) << "worker " << k;
      }
      EXPECT_NE(j.launcher_status, 0);
      // Every fault of the table strikes before the dump: the check left the output new and
      // empty, and nothing was written into it.
      EXPECT_EQ(out_state, "(empty)");
      EXPECT_FALSE(dumped);
      break;
    case Outcome::kEveryWorker: {
      int reported = 0;
      for (int k = 0; k < workers; ++k) {
        EXPECT_NE(j.status[k], 0) << "worker " << k;
        if (j.status[k] == 255) {
          ++reported;
          EXPECT_EQ(j.err[k], "Failed to open " + part_path(c, k) + " for reading!\n");
        } else {
          EXPECT_EQ(j.status[k], JobResult::kKilled) << "worker " << k;
        }
      }
      // Which workers get to report before the launcher ends the rest is a race; one always
      // does.
      EXPECT_GE(reported, 1);
      EXPECT_NE(j.launcher_status, 0);
      EXPECT_EQ(out_state, "(empty)");
      break;
    }
    case Outcome::kCheckFails:
      for (int k = 0; k < workers; ++k) EXPECT_EQ(j.status[k], 1) << "worker " << k;
      EXPECT_EQ(j.err[0], e.message);
      for (int k = 1; k < workers; ++k) EXPECT_EQ(j.err[k], "") << "worker " << k;
      EXPECT_EQ(j.launcher_status, 1);
      // A check that fails on the input leaves the output as it was.
      EXPECT_EQ(out_state, kEarlierOutput);
      break;
    case Outcome::kAccepted:
      for (int k = 0; k < workers; ++k) {
        EXPECT_EQ(j.status[k], 0) << "worker " << k;
        EXPECT_EQ(j.err[k], "") << "worker " << k;
      }
      EXPECT_EQ(j.launcher_status, 0);
      EXPECT_TRUE(dumped);
      for (int k = 0; k < workers; ++k) {
        std::string want = result_text(c.expected[k]);
        if (k == r) want += e.result_change;
        EXPECT_EQ(read_file(c.out + "/part_" + std::to_string(k)), want) << "worker " << k;
      }
      {
        std::vector<std::string> names = {"_SUCCESS"};
        for (int k = 0; k < workers; ++k) names.push_back("part_" + std::to_string(k));
        std::sort(names.begin(), names.end());
        EXPECT_EQ(dir_names(c.out), names);
      }
      break;
  }
  if (!HasFailure()) fs::remove_all(c.root);
}

INSTANTIATE_TEST_SUITE_P(Table, BadInput,
                         testing::Combine(testing::Range(0, static_cast<int>(rows().size())),
                                          testing::Values(1, 3)),
                         [](const testing::TestParamInfo<BadInput::ParamType>& p) {
                           return std::string(rows()[std::get<0>(p.param)].name) + "_at_" +
                                  std::to_string(std::get<1>(p.param));
                         });

}  // namespace
