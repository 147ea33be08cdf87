// Worker-wide globals through which the worker publishes its message buffers, combiners,
// aggregator and counts to the rest of the engine and to application code. The pointers are
// untyped: each user treats them as the one worker's BVecs, Combiner, aggregator or final-value
// type. A process holds one worker at a time, so one set of globals serves it.
#ifndef OSTRIN_ENGINE_GLOBALS_H_
#define OSTRIN_ENGINE_GLOBALS_H_

// The worker's vertex and block BVecs, set by its constructor.
inline void* global_message_buffer = nullptr;
inline void* global_bmessage_buffer = nullptr;
// Combiner of vertex messages and of block messages; null: that buffer is exchanged uncombined.
inline void* global_combiner = nullptr;
inline void* global_bcombiner = nullptr;
// The application's aggregator, null when there is none; every aggregator step tests it.
inline void* global_aggregator = nullptr;
// The final aggregate value that every worker reads; created by the application with new,
// overwritten by every aggregator synchronisation, deleted by the worker's destructor.
inline void* global_agg = nullptr;

// 0 before the first superstep; the first superstep is 1.
inline int global_step_num = 0;
// Vertices and blocks over all workers, summed once after block forming.
inline int global_vnum = 0;
inline int global_bnum = 0;
// Active vertices and blocks over all workers at the latest superstep head (in a wake-all
// superstep: all of them).
inline int global_active_vnum = 0;
inline int global_active_bnum = 0;

inline constexpr int COMPUTE_BLOCK = 0;
inline constexpr int COMPUTE_VERTEX = 1;
inline constexpr int COMPUTE_VERTEX_BLOCK = 2;

inline constexpr int DUMP_SINGLE_FILE = 0;
inline constexpr int DUMP_PARTS = 1;

#endif  // OSTRIN_ENGINE_GLOBALS_H_
