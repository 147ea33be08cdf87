// The query's worker: runs vertex-then-block supersteps, parses its input lines into
// ReachVertex objects, splits their edges once the blocks are formed, and writes one "%d\n"
// result line for each vertex whose tag is exactly 1.
#ifndef OSTRIN_APPS_REACH_REACH_WORKER_H_
#define OSTRIN_APPS_REACH_REACH_WORKER_H_

#include <string>
#include <vector>

#include "apps/reach/reach_block.h"
#include "apps/reach/reach_line.h"
#include "apps/reach/reach_vertex.h"
#include "engine/bworker.h"
#include "fileio/buffered_writer.h"

class ReachBlockWorker : public BWorker<ReachBlock, BDummyAgg> {
 public:
  ReachBlockWorker();

  // Names the input file in the parser's messages; set it to the path that the run loads
  // (input directory, "/part_", rank) before run.
  void set_input_file(std::string path) { parser.set_file(std::move(path)); }

  ReachVertex* toVertex(char* line) override { return parser.parse(line); }
  void toline(ReachBlock* b, ReachVertex* v, BufferedWriter& writer) override;
  void blockInit(std::vector<ReachVertex*>& vertices, std::vector<ReachBlock*>& blocks) override;

 private:
  ReachLineParser parser;
};

// The result line of a vertex, "%d\n" of its id and a NUL, written to the end of `text`; returns
// where it starts. The dump writes one line per reached vertex, and a formatted print per line
// was most of the dump's time.
constexpr int kResultLineSize = 16;
const char* result_line(int id, char (&text)[kResultLineSize]);

// The application entry: runs the query from `input` to `output` (replaced when it exists) on
// every worker. Collective. Returns the process exit status: 0, or 1 when the directory check
// failed on rank 0 and nothing ran.
int ostrin_app_reach(std::string input, std::string output);

#endif  // OSTRIN_APPS_REACH_REACH_WORKER_H_
