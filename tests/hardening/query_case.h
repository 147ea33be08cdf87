// One query run's directories and its expected result: a generated graph written as part files
// into <root>/in, an output directory <root>/out that already holds a part file and the marker of
// an earlier run (so that each case shows whether the output was replaced, kept or removed), and
// the result that a plain BFS gives for the graph.
#ifndef OSTRIN_TESTS_HARDENING_QUERY_CASE_H_
#define OSTRIN_TESTS_HARDENING_QUERY_CASE_H_

#include <string>
#include <vector>

#include "tests/hardening/job.h"
#include "tests/reach/test_graph.h"

struct QueryCase {
  std::string root, in, out, logs;
  TestGraph graph;
  std::vector<std::vector<int>> expected;  // result ids per worker, in dump order
};

// Creates `out` holding what an earlier complete run left, as describe_dir gives it below.
void write_earlier_output(const std::string& out);
inline const char* const kEarlierOutput = "_SUCCESS, part_9";

// A graph of a few dozen vertices in two components, every worker holding vertices.
QueryCase make_query_case(const std::string& root, int workers, unsigned seed = 7);

// The result file text that `ids` give: "%d\n" per id.
std::string result_text(const std::vector<int>& ids);

// Whether `out` holds exactly part_0 .. part_{w-1} with the expected results and the empty
// completion marker _SUCCESS.
bool holds_expected_result(const QueryCase& c);

// The driver's arguments for the case: IN OUT, then `extra`.
std::vector<std::string> driver_args(const QueryCase& c, std::vector<std::string> extra = {});

#endif  // OSTRIN_TESTS_HARDENING_QUERY_CASE_H_
