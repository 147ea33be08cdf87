// The result dump, the last stage of a worker's run: every vertex of every block, blocks in list
// order and positions ascending, goes to the worker's toline with one BufferedWriter, checked
// before each vertex. DUMP_PARTS writes rolling part files "part_<rank>_<n>" in the output
// directory; any other dump_mode one file "<output>/part_<rank>". Vertices in no block are never
// dumped. No collective: rank 0's "Dump Time" is its own dump's.
#ifndef OSTRIN_ENGINE_RESULT_DUMP_H_
#define OSTRIN_ENGINE_RESULT_DUMP_H_

#include <string>

#include "engine/globals.h"
#include "engine/reports.h"
#include "fileio/buffered_writer.h"
#include "fileio/connections.h"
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

#endif  // OSTRIN_ENGINE_RESULT_DUMP_H_
