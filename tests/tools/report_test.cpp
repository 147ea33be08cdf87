/*
 * Checks the exact text that reportAssignment prints for an array of per-worker name lists: a
 * header line for each rank, then its names, one to a line. The tests fill an array and compare
 * what the report helper captured from standard output.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/report_assignment.h"

namespace {

std::string report(std::vector<std::string>* lists, int n) {
  testing::internal::CaptureStdout();
  reportAssignment(lists, n);
  return testing::internal::GetCapturedStdout();
}

TEST(ReportAssignment, ThreeWorkerExample) {
  std::vector<std::string> lists[3] = {{"/in/a10"}, {"/in/b7", "/in/e2"}, {"/in/c5", "/in/d3"}};
  EXPECT_EQ(report(lists, 3),
            "====== Rank 0 ======\n"
            "/in/a10\n"
            "====== Rank 1 ======\n"
            "/in/b7\n"
            "/in/e2\n"
            "====== Rank 2 ======\n"
            "/in/c5\n"
            "/in/d3\n");
}

TEST(ReportAssignment, EmptyListsPrintTheirHeaderAlone) {
  std::vector<std::string> lists[13];
  lists[0] = {"x"};
  std::string expected = "====== Rank 0 ======\nx\n";
  // Thirteen lists take the rank into two digits.
  for (int i = 1; i < 13; i++) expected += "====== Rank " + std::to_string(i) + " ======\n";
  std::string out = report(lists, 13);
  EXPECT_EQ(out, expected);
  EXPECT_NE(out.find("\n====== Rank 12 ======\n"), std::string::npos);
}

TEST(ReportAssignment, NamesAreWrittenWhole) {
  std::vector<std::string> lists[1] = {{std::string("a\0b", 3), " spaced name "}};
  // The explicit length keeps the zero byte from ending the literal: 21 bytes of header, 4 for the
  // first name and 14 for the second, newlines included.
  EXPECT_EQ(report(lists, 1), std::string("====== Rank 0 ======\na\0b\n spaced name \n", 39));
}

TEST(ReportAssignment, CountBelowOnePrintsNothing) {
  std::vector<std::string> lists[1] = {{"x"}};
  EXPECT_EQ(report(lists, 0), "");
  EXPECT_EQ(report(lists, -3), "");
}

}  // namespace
