// Framed point-to-point transfer of byte streams and the pairwise all-to-all exchange.
// A framed stream is two blocking messages with tag 0: its 8-byte length L, then its L bytes, so
// the receiver sizes the buffer before the bytes arrive. A stream longer than the MPI count limit
// sends its bytes as consecutive pieces of at most that limit, received the same way.
// Every receive names its source rank; no wildcard is used.
#ifndef OSTRIN_RUNTIME_COMMUNICATION_H_
#define OSTRIN_RUNTIME_COMMUNICATION_H_

#include <vector>

#include "runtime/serialization.h"
#include "runtime/timers.h"
#include "runtime/workers.h"

// Blocking MPI_Send / MPI_Recv of `size` bytes as MPI_CHAR with tag 0 on MPI_COMM_WORLD.
void tresk_send(void* buf, int size, int dst);
void tresk_recv(void* buf, int size, int src);

// Sends the stream as one framed stream; the stream is left unchanged.
void send_ibinstream(ibinstream& m, int dst);
// Receives one framed stream into a buffer of exactly its length, owned by the result. A length
// that no buffer can be had for (damaged, or from a sender of something else) ends the job with a
// message naming the source rank and the length, exit status 255.
obinstream recv_obinstream(int src);

// Collective: every worker calls it at the same point. On entry list[j] is what this worker sends
// to worker j; on return it is what worker j sent here, for every j but this worker's own rank,
// whose element is neither sent nor changed. The list has at least _num_workers elements.
//
// Turn i pairs the workers whose ranks add up to i modulo the worker count, so every two workers
// meet in exactly one turn; within a pair the lower rank sends first, so blocking sends and
// receives never wait on each other whether or not MPI buffers a send.
// Accumulates TIMER_COMM over the call, TIMER_SERIALIZE and TIMER_TRANSFER over its steps.
template <class T>
void all_to_all(std::vector<T>& list) {
  start_timer(TIMER_COMM);
  const int np = _num_workers;
  const int me = _my_rank;
  for (int i = 0; i < np; ++i) {
    const int p = (i + np - me) % np;
    if (p == me) continue;
    if (me < p) {
      start_timer(TIMER_SERIALIZE);
      ibinstream out;
      out << list[p];
      stop_timer(TIMER_SERIALIZE);
      start_timer(TIMER_TRANSFER);
      send_ibinstream(out, p);
      stop_timer(TIMER_TRANSFER);
      start_timer(TIMER_TRANSFER);
      obinstream in = recv_obinstream(p);
      stop_timer(TIMER_TRANSFER);
      start_timer(TIMER_SERIALIZE);
      in >> list[p];
      stop_timer(TIMER_SERIALIZE);
    } else {
      start_timer(TIMER_TRANSFER);
      obinstream in = recv_obinstream(p);
      stop_timer(TIMER_TRANSFER);
      // Element p is written out before what arrived is read into it, so it keeps its storage
      // (a message list its capacity for the next superstep) with no temporary.
      start_timer(TIMER_SERIALIZE);
      ibinstream out;
      out << list[p];
      in >> list[p];
      stop_timer(TIMER_SERIALIZE);
      start_timer(TIMER_TRANSFER);
      send_ibinstream(out, p);
      stop_timer(TIMER_TRANSFER);
    }
  }
  stop_timer(TIMER_COMM);
}

#endif  // OSTRIN_RUNTIME_COMMUNICATION_H_
