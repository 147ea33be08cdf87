/*
 * Prepares a query run on disk and judges what it leaves behind. make_query_case puts an earlier
 * result in place, generates a graph, writes it as input and stores the BFS result in the returned
 * case. After a run started with driver_args, holds_expected_result checks the file names first
 * and then each file's text against that stored result.
 */
#include "tests/hardening/query_case.h"

#include <algorithm>
#include <filesystem>

void write_earlier_output(const std::string& out) {
  std::filesystem::create_directories(out);
  write_file(out + "/part_9", "99\n");
  write_file(out + "/_SUCCESS", "");
}

QueryCase make_query_case(const std::string& root, int workers, unsigned seed) {
  QueryCase c;
  c.root = root;
  c.in = root + "/in";
  c.out = root + "/out";
  c.logs = root + "/log";
  std::filesystem::create_directories(c.in);
  write_earlier_output(c.out);
  // Some seeds leave a worker without vertices; take the first one that gives each some.
  for (unsigned s = seed;; ++s) {
    c.graph = random_graph(s, workers, 12 * workers + 8, 2);
    bool all_hold = true;
    for (const auto& part : c.graph.parts) all_hold = all_hold && !part.empty();
    if (all_hold) break;
  }
  // Still the seed asked for, even when the loop above moved on to a later one for the graph.
  write_parts(c.graph, c.in, seed, false);
  c.expected = reached_per_worker(c.graph, 0);
  return c;
}

std::string result_text(const std::vector<int>& ids) {
  std::string s;
  for (int id : ids) s += std::to_string(id) + "\n";
  return s;
}

bool holds_expected_result(const QueryCase& c) {
  std::vector<std::string> names = {"_SUCCESS"};
  for (size_t r = 0; r < c.expected.size(); ++r) names.push_back("part_" + std::to_string(r));
  // Sorted as text, part_10 comes before part_2, so from eleven workers on the numeric order built
  // above differs.
  std::sort(names.begin(), names.end());
  if (dir_names(c.out) != names || !read_file(c.out + "/_SUCCESS").empty()) return false;
  for (size_t r = 0; r < c.expected.size(); ++r) {
    if (read_file(c.out + "/part_" + std::to_string(r)) != result_text(c.expected[r])) {
      return false;
    }
  }
  return true;
}

std::vector<std::string> driver_args(const QueryCase& c, std::vector<std::string> extra) {
  std::vector<std::string> args = {c.in, c.out};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}
