/*
 * Prepares the edge lists that the block searches walk, then formats the resulting ids backwards
 * from the buffer's end.
 */
#include "apps/reach/reach_worker.h"

#include "apps/reach/reach_split.h"
#include "runtime/workers.h"

ReachBlockWorker::ReachBlockWorker() : parser(std::string(), _num_workers) {
  compute_mode = COMPUTE_VERTEX_BLOCK;
}

const char* result_line(int id, char (&text)[kResultLineSize]) {
  char* p = text + kResultLineSize;
  *--p = '\0';
  *--p = '\n';
  const bool negative = id < 0;
  // Negating as unsigned keeps INT_MIN defined: -2147483648 gives 2147483648, whose line fills 13
  // of the 16 bytes.
  unsigned magnitude = negative ? 0u - static_cast<unsigned>(id) : static_cast<unsigned>(id);
  // Tests after the first digit, so id 0 still prints "0".
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) *--p = '-';
  return p;
}

void ReachBlockWorker::toline(ReachBlock* /*b*/, ReachVertex* v, BufferedWriter& writer) {
  if (v->value.tag != 1) return;
  char text[kResultLineSize];
  writer.write(result_line(v->id, text));
}

void ReachBlockWorker::blockInit(std::vector<ReachVertex*>& vertices,
                                 std::vector<ReachBlock*>& blocks) {
  reach_split_edges(vertices, blocks);
}
