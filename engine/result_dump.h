// The result dump, the last stage of a worker's run: every vertex of every block, blocks in list
// order and positions ascending, goes to the worker's toline with one BufferedWriter, checked
// before each vertex. DUMP_PARTS writes rolling part files "part_<rank>_<n>" in the output
// directory; any other dump_mode one file "<output>/part_<rank>". Vertices in no block are never
// dumped. No collective: rank 0's "Dump Time" is its own dump's. The completion marker, an empty
// "<output>/_SUCCESS", is written by rank 0 alone once every worker's dump has ended.
#ifndef OSTRIN_ENGINE_RESULT_DUMP_H_
#define OSTRIN_ENGINE_RESULT_DUMP_H_

#include <string>

#include "engine/globals.h"
#include "engine/reports.h"
#include "fileio/buffered_writer.h"
#include "fileio/connections.h"
#include "fileio/fail.h"
#include "hdfs/hdfs.h"
#include "runtime/timers.h"
#include "runtime/workers.h"

// WorkerT is a BWorker; its blocks, vertices, dump_mode and toline are read.
template <class WorkerT>
void dump_results(WorkerT& worker, const std::string& output_path) {
  reset_timer(TIMER_PHASE);
  // The writer keeps a pointer to its path, so the path outlives it.
  std::string path;
  hdfsFS fs;
  BufferedWriter* writer;
  if (worker.dump_mode == DUMP_PARTS) {
    path = output_path;
    fs = getHdfsFS();
    writer = new BufferedWriter(path.c_str(), fs, _my_rank);
  } else {
    path = output_path + "/part_" + std::to_string(_my_rank);
    fs = getHdfsFS();
    writer = new BufferedWriter(path.c_str(), fs);
  }
  for (auto* b : worker.blocks) {
    const int end = b->begin + b->size;
    for (int k = b->begin; k < end; ++k) {
      writer->check();
      worker.toline(b, worker.vertices[k], *writer);
    }
  }
  delete writer;
  hdfsDisconnect(fs);
  stop_timer(TIMER_PHASE);
  if (_my_rank == 0) print_phase_time("Dump Time", get_timer(TIMER_PHASE));
}

// Rank 0, past the teardown's barrier, which every worker reaches only after closing its result
// files. A run that fails or is killed never gets here, and its check deleted the marker of an
// earlier run with the rest of the old output, so the marker proves a complete result.
inline void mark_complete(const std::string& output_path) {
  const std::string path = output_path + "/_SUCCESS";
  hdfsFS fs = getHdfsFS();
  // Empty, so nothing is written; a client may commit a file only when it is closed.
  hdfsFile marker = getWHandle(path.c_str(), fs);
  if (hdfsCloseFile(fs, marker) != 0) fileio_fail("Failed to close %s!\n", path.c_str());
  hdfsDisconnect(fs);
}

#endif  // OSTRIN_ENGINE_RESULT_DUMP_H_
