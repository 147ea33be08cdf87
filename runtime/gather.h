// Rooted gather to rank 0 and broadcast from rank 0 of one serialised value per worker.
// Each direction is two collectives with root 0: the byte lengths as MPI_INT, then the bytes as
// MPI_CHAR. Rank 0 calls the master side, every other worker the slave side, and all workers take
// part in the same gathers and broadcasts in the same order. A value, or a gather's total, over the
// MPI count limit (2147483647 bytes) ends the job with a message and exit status 255.
// Each call accumulates TIMER_COMM, and TIMER_SERIALIZE and TIMER_TRANSFER over its steps.
#ifndef OSTRIN_RUNTIME_GATHER_H_
#define OSTRIN_RUNTIME_GATHER_H_

#include <vector>

#include "runtime/serialization.h"
#include "runtime/timers.h"
#include "runtime/workers.h"

// The byte-level halves of the two protocols, each with its own TIMER_TRANSFER brackets.
// Rank 0: the values of workers 1 to _num_workers - 1, one after another in rank order.
obinstream gather_bytes_master();
void gather_bytes_slave(ibinstream& m);
void bcast_bytes_master(ibinstream& m);
obinstream bcast_bytes_slave();

// Rank 0. `slots` has at least _num_workers entries; slot i of every other worker receives a value
// created with new, which the caller releases with delete. Slot 0 is not touched.
template <class T>
void masterGather(std::vector<T*>& slots) {
  start_timer(TIMER_COMM);
  obinstream in = gather_bytes_master();
  start_timer(TIMER_SERIALIZE);
  for (int i = 1; i < _num_workers; ++i) {
    T* value = new T();
    in >> *value;
    slots[i] = value;
  }
  stop_timer(TIMER_SERIALIZE);
  stop_timer(TIMER_COMM);
}

// Every worker but rank 0: contributes `value`, which is not changed.
template <class T>
void slaveGather(T& value) {
  start_timer(TIMER_COMM);
  start_timer(TIMER_SERIALIZE);
  ibinstream out;
  out << value;
  stop_timer(TIMER_SERIALIZE);
  gather_bytes_slave(out);
  stop_timer(TIMER_COMM);
}

// Rank 0: sends `value`, which is not changed, to every other worker.
template <class T>
void masterBcast(T& value) {
  start_timer(TIMER_COMM);
  start_timer(TIMER_SERIALIZE);
  ibinstream out;
  out << value;
  stop_timer(TIMER_SERIALIZE);
  bcast_bytes_master(out);
  stop_timer(TIMER_COMM);
}

// Every worker but rank 0: overwrites `value` with rank 0's.
template <class T>
void slaveBcast(T& value) {
  start_timer(TIMER_COMM);
  obinstream in = bcast_bytes_slave();
  start_timer(TIMER_SERIALIZE);
  in >> value;
  stop_timer(TIMER_SERIALIZE);
  stop_timer(TIMER_COMM);
}

#endif  // OSTRIN_RUNTIME_GATHER_H_
