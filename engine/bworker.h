// BWorker, the per-process worker of a block-centric computation. An application derives from it,
// fills in toVertex, toline and blockInit, makes its settings after construction and calls run
// once. The worker owns its vertices (input-line order), its blocks (forming order), both message
// buffers and the final aggregate value behind global_agg; combiner and aggregator objects stay
// the application's. It publishes its buffers through the engine's globals, so a process holds
// one worker at a time, constructed after init_workers.
#ifndef OSTRIN_ENGINE_BWORKER_H_
#define OSTRIN_ENGINE_BWORKER_H_

#include <mpi.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/aggregator.h"
#include "engine/block.h"
#include "engine/block_forming.h"
#include "engine/bvecs.h"
#include "engine/bvertex.h"
#include "engine/combiner.h"
#include "engine/globals.h"
#include "engine/phases.h"
#include "engine/reports.h"
#include "engine/result_dump.h"
#include "engine/worker_params.h"
#include "fileio/buffered_writer.h"
#include "fileio/connections.h"
#include "fileio/dir_check.h"
#include "fileio/line_reader.h"
#include "hdfs/hdfs.h"
#include "runtime/flags.h"
#include "runtime/gather.h"
#include "runtime/timers.h"
#include "runtime/workers.h"

template <class BlockT, class AggregatorT>
class BWorker {
 public:
  typedef typename BlockT::VertexType VertexT;
  typedef typename VertexT::KeyType KeyT;
  typedef typename VertexT::MessageType VMessageT;
  typedef typename BlockT::MessageType BMessageT;
  typedef typename AggregatorT::PartialType PartialT;
  typedef typename AggregatorT::FinalType FinalT;

  std::vector<VertexT*> vertices;
  // Active vertices after loading, then after the latest vertex phase.
  int active_vnum;
  BVecs<KeyT, VMessageT>* vmessage_buffer;
  std::vector<BlockT*> blocks;
  // Blocks formed, then active blocks after the latest block phase.
  int active_bnum;
  BVecs<int, BMessageT>* bmessage_buffer;
  // DUMP_PARTS writes rolling part files; any other value one file per worker.
  int dump_mode;
  // COMPUTE_BLOCK, COMPUTE_VERTEX_BLOCK; any other value runs as COMPUTE_VERTEX.
  int compute_mode;
  // Mirrors of global_combiner, global_bcombiner and global_aggregator, set together with them;
  // the engine reads only the globals.
  Combiner<VMessageT>* combiner;
  Combiner<BMessageT>* bcombiner;
  AggregatorT* aggregator;
  // 0 after a completed run; 1 when rank 0's directory check failed and the run did nothing, on
  // every worker. The application hands it back to main as the exit status.
  int run_status;

  BWorker()
      : active_vnum(0),
        vmessage_buffer(new BVecs<KeyT, VMessageT>(_num_workers)),
        active_bnum(0),
        bmessage_buffer(new BVecs<int, BMessageT>(_num_workers)),
        dump_mode(DUMP_SINGLE_FILE),
        compute_mode(COMPUTE_VERTEX_BLOCK),
        combiner(nullptr),
        bcombiner(nullptr),
        aggregator(nullptr),
        run_status(0) {
    global_message_buffer = vmessage_buffer;
    global_bmessage_buffer = bmessage_buffer;
    // A combiner of an earlier worker in this process must not outlive it here.
    global_combiner = nullptr;
    global_bcombiner = nullptr;
    global_aggregator = nullptr;
    global_agg = nullptr;
  }

  // Collective: ends with a barrier, so no worker gets past it before every worker has freed its
  // data; after a completed run rank 0 then writes the completion marker. The combiner and
  // aggregator objects and the globals are left alone.
  virtual ~BWorker() {
    // Vertices and blocks are deleted as the application's classes, which is why their bases
    // need no virtual destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
#ifdef __clang__
#pragma GCC diagnostic ignored "-Wdelete-non-abstract-non-virtual-dtor"
#endif
    for (VertexT* v : vertices) delete v;
    for (BlockT* b : blocks) delete b;
#pragma GCC diagnostic pop
    delete vmessage_buffer;
    delete bmessage_buffer;
    delete static_cast<FinalT*>(global_agg);
    worker_barrier();
    // Past the barrier every worker has closed its result files.
    if (_my_rank == 0 && !completed_output.empty()) mark_complete(completed_output);
  }

  // One input line (NUL-terminated, without its line end, writable) to a vertex created with new.
  virtual VertexT* toVertex(char* line) = 0;
  // Appends the vertex's result text, if any, to the writer with its write operation.
  virtual void toline(BlockT* b, VertexT* v, BufferedWriter& writer) = 0;
  // Once, after the blocks are formed and before the message buffers are set up.
  virtual void blockInit(std::vector<VertexT*>& vertices, std::vector<BlockT*>& blocks) = 0;

  // Collective: checks the directories (rank 0), loads, forms blocks, runs the supersteps of
  // compute_mode and dumps. When rank 0's check fails, every worker returns without loading,
  // reporting or writing, with run_status 1.
  void run(const WorkerParams& params) {
    int check = 0;
    if (_my_rank == 0) {
      check = dirCheck(params.input_path.c_str(), params.output_path.c_str(), true,
                       params.overwrite_output);
    }
    // One broadcast on every run, so that the other workers leave too instead of waiting in the
    // barrier after loading.
    MPI_Bcast(&check, 1, MPI_INT, 0, MPI_COMM_WORLD);
    if (check != 0) {
      run_status = 1;
      return;
    }

    init_timers();
    reset_timer(TIMER_PHASE);
    const std::string input = params.input_path + "/part_" + std::to_string(_my_rank);
    load_graph(input.c_str());
    worker_barrier();
    stop_timer(TIMER_PHASE);
    if (_my_rank == 0) print_phase_time("Load Time", get_timer(TIMER_PHASE));

    form_blocks(vertices, blocks);
    active_bnum = static_cast<int>(blocks.size());
    global_bnum = all_sum(static_cast<int>(blocks.size()));
    global_vnum = all_sum(static_cast<int>(vertices.size()));
    if (_my_rank == 0) {
      print_line("* #{blocks} = " + std::to_string(global_bnum) +
                 ", #{vertices} = " + std::to_string(global_vnum) + "\n");
    }
    blockInit(vertices, blocks);
    vmessage_buffer->set_positions(vertices);
    bmessage_buffer->set_positions(blocks);

    require_final_value();
    run_supersteps();
    dump_results(*this, params.output_path);
    completed_output = params.output_path;
    run_status = 0;
  }

  // Reads the file at `path` into `vertices` through toVertex, one vertex per line, and counts
  // the active ones into active_vnum; prints this worker's load line.
  void load_graph(const char* path) {
    hdfsFS fs = getHdfsFS();
    hdfsFile file = getRHandle(path, fs);
    LineReader reader(fs, file);
    while (!(reader.chunk_pos == reader.chunk_len && reader.last_chunk)) {
      reader.readLine();
      // The reader keeps its line shorter than its buffer, so the NUL always fits.
      reader.line[reader.line_len] = '\0';
      VertexT* v = toVertex(reader.line);
      vertices.push_back(v);
      if (v->active) ++active_vnum;
    }
    hdfsCloseFile(fs, file);
    hdfsDisconnect(fs);
    print_line("Worker " + std::to_string(_my_rank) + ": \"" + path + "\" loaded\n");
  }

  // Collective, at the end of every superstep: gathers the other workers' partial values to
  // rank 0, merges them there in rank order, and broadcasts rank 0's final value into the value
  // behind global_agg on every worker. Returns at once, entering no collective, when no
  // aggregator is installed.
  void agg_sync() {
    AggregatorT* agg = static_cast<AggregatorT*>(global_aggregator);
    if (agg == nullptr) return;
    require_final_value();
    FinalT* final_value = static_cast<FinalT*>(global_agg);
    if (_my_rank != 0) {
      PartialT* part = agg->finish_partial();
      slaveGather(*part);
      slaveBcast(*final_value);
      return;
    }
    std::vector<PartialT*> parts(_num_workers, nullptr);
    masterGather(parts);
    for (int i = 1; i < _num_workers; ++i) {
      agg->merge_partial(parts[i]);
      delete parts[i];
      parts[i] = nullptr;
    }
    *final_value = *agg->finish_final();
    masterBcast(*final_value);
  }

 private:
  // The output directory once this worker's dump has ended; empty before, and after a refused
  // check, so that teardown marks nothing.
  std::string completed_output;

  // An installed aggregator writes its final value through global_agg on every worker; the
  // engine never creates that value, so a missing one ends the process before anything is
  // written through it. The launcher then ends the workers that still wait for this one; exit,
  // unlike MPI_Abort, lets the message reach the launcher's output first.
  static void require_final_value() {
    if (global_aggregator == nullptr || global_agg != nullptr) return;
    std::fprintf(stderr,
                 "Worker %d: an aggregator is installed but global_agg is null; point it at a "
                 "final value created with new before run\n",
                 _my_rank);
    std::exit(255);
  }

  // The superstep loop. Every decision to go on or stop comes from values reduced over all
  // workers, so all workers run the same supersteps and make the same collective calls: at a
  // normal head all_bor then the active sums (vertices before blocks), at a wake-all head all_bor
  // alone; after the phases the message counts, the exchanges (vertex buffer before block
  // buffer) and agg_sync.
  void run_supersteps() {
    init_timers();
    reset_timer(TIMER_PHASE);
    global_step_num = 0;
    const bool vertex_phase_on = compute_mode != COMPUTE_BLOCK;
    const bool block_phase_on =
        compute_mode == COMPUTE_BLOCK || compute_mode == COMPUTE_VERTEX_BLOCK;
    BVecs<KeyT, VMessageT>& vbuf = *vmessage_buffer;
    BVecs<int, BMessageT>& bbuf = *bmessage_buffer;
    for (;;) {
      ++global_step_num;
      reset_timer(TIMER_STEP);
      const char bits = all_bor(global_bor_bitmap);
      if (getBit(BIT_FORCE_TERMINATE, bits)) break;
      const bool wake_all = getBit(BIT_WAKE_ALL, bits);
      if (wake_all) {
        if (vertex_phase_on) global_active_vnum = global_vnum;
        if (block_phase_on) global_active_bnum = global_bnum;
      } else {
        if (vertex_phase_on) global_active_vnum = all_sum(active_vnum);
        if (block_phase_on) global_active_bnum = all_sum(active_bnum);
        const bool none_active = (!vertex_phase_on || global_active_vnum == 0) &&
                                 (!block_phase_on || global_active_bnum == 0);
        if (none_active && !getBit(BIT_HAS_MSG, bits)) break;
      }
      AggregatorT* agg = static_cast<AggregatorT*>(global_aggregator);
      if (agg != nullptr) agg->init();
      // Bits set from here on reach the next head.
      clearBits();

      if (vertex_phase_on) {
        active_vnum = wake_all ? vertex_phase_wake_all(blocks, vertices, vbuf.incoming, agg)
                               : vertex_phase(blocks, vertices, vbuf.incoming, agg);
      }
      if (block_phase_on) {
        active_bnum = wake_all ? block_phase_wake_all(blocks, vertices, bbuf.incoming, agg)
                               : block_phase(blocks, vertices, bbuf.incoming, agg);
      }

      if (vertex_phase_on && global_combiner != nullptr) {
        vbuf.combine(*static_cast<Combiner<VMessageT>*>(global_combiner));
      }
      if (block_phase_on && global_bcombiner != nullptr) {
        bbuf.combine(*static_cast<Combiner<BMessageT>*>(global_bcombiner));
      }
      long long vmsgs = 0, bmsgs = 0;
      if (vertex_phase_on) vmsgs = master_sum_LL(vbuf.message_count());
      if (block_phase_on) bmsgs = master_sum_LL(bbuf.message_count());
      if (vertex_phase_on) vbuf.exchange();
      if (block_phase_on) bbuf.exchange();
      agg_sync();
      stop_timer(TIMER_STEP);

      if (_my_rank == 0) {
        // The time in the stream's default notation: at most six significant digits.
        std::ostringstream step;
        step << "Superstep " << global_step_num << " done. Time elapsed: " << get_timer(TIMER_STEP)
             << " seconds\n";
        print_line(step.str());
        if (vertex_phase_on && block_phase_on) {
          print_line("#vmsgs: " + std::to_string(vmsgs) + ", #bmsgs: " + std::to_string(bmsgs) +
                     "\n");
        } else if (vertex_phase_on) {
          print_line("#vmsgs: " + std::to_string(vmsgs) + "\n");
        } else {
          print_line("#bmsgs: " + std::to_string(bmsgs) + "\n");
        }
      }
    }
    stop_timer(TIMER_PHASE);
    if (_my_rank == 0) {
      print_phase_time("Communication Time", get_timer(TIMER_COMM));
      print_phase_time("- Serialization Time", get_timer(TIMER_SERIALIZE));
      print_phase_time("- Transfer Time", get_timer(TIMER_TRANSFER));
      print_phase_time("Total Computational Time", get_timer(TIMER_PHASE));
    }
  }
};

#endif  // OSTRIN_ENGINE_BWORKER_H_
