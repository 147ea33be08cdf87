#include "apps/reach/reach_worker.h"

#include <cstdio>

#include "apps/reach/reach_split.h"
#include "runtime/workers.h"

ReachBlockWorker::ReachBlockWorker() : parser(std::string(), _num_workers) {
  compute_mode = COMPUTE_VERTEX_BLOCK;
}

void ReachBlockWorker::toline(ReachBlock* /*b*/, ReachVertex* v, BufferedWriter& writer) {
  if (v->value.tag != 1) return;
  char text[16];
  std::snprintf(text, sizeof text, "%d\n", v->id);
  writer.write(text);
}

void ReachBlockWorker::blockInit(std::vector<ReachVertex*>& vertices,
                                 std::vector<ReachBlock*>& blocks) {
  reach_split_edges(vertices, blocks);
}
