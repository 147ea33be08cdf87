// The parser of one input line into a ReachVertex:
//   id SP block SP worker [TAB [nid SP skipped SP nblock SP nworker]...]
// Fields other than the worker are cut at spaces (a run of spaces is one separator); the worker
// field runs to the TAB, so it may hold spaces. A numeric field's leading decimal counts, and a
// field without one reads as 0. One CR at the end of the line is ignored. A line that is not of
// this form, or that names a neighbour worker outside 0 to num_workers - 1, ends the process with
// status 255 and a message naming the file, the line and the fault.
#ifndef OSTRIN_APPS_REACH_REACH_LINE_H_
#define OSTRIN_APPS_REACH_REACH_LINE_H_

#include <string>
#include <vector>

#include "apps/reach/reach_vertex.h"

class ReachLineParser {
 public:
  // `file` only names the input in messages.
  ReachLineParser(std::string file, int num_workers)
      : file_(std::move(file)), num_workers_(num_workers) {}

  void set_file(std::string file) { file_ = std::move(file); }

  // Line numbers count the calls: the loader hands on every line of its file, empty ones too.
  // The line may be changed in place; no pointer into it is kept. Returns a vertex created with
  // new, active with its tag when its id is `src` (tag 1) or else `dst` (tag 2), inactive with tag
  // 0 otherwise; both neighbour lists hold the line's entries, in order, at their exact size.
  ReachVertex* parse(char* line);

  long long line_number() const { return line_no_; }

 private:
  [[noreturn]] void fail(const char* reason) const;

  std::string file_;
  int num_workers_;
  long long line_no_ = 0;
  std::vector<triplet> entries_;  // one line's entries; keeps its storage between lines
};

#endif  // OSTRIN_APPS_REACH_REACH_LINE_H_
