/*
 * Moves already serialised bytes between rank 0 and the other workers, while the header's
 * templates convert the values on either side. The lengths travel first because the receiver must
 * size its buffer, and in a gather place each piece, before the bytes arrive.
 */
#include "runtime/gather.h"

#include <mpi.h>

#include "runtime/count_limit.h"

namespace {

// Every length of the two protocols is one MPI int: a larger one cannot be sent at all.
void abort_over_limit(const char* what, size_t bytes) {
  if (bytes <= static_cast<size_t>(mpi_count_limit())) return;
  end_job("%s %zu bytes, over the %d bytes that one MPI call carries; ending the job", what, bytes,
          mpi_count_limit());
}

}  // namespace

obinstream gather_bytes_master() {
  const int np = _num_workers;
  std::vector<int> counts(np), displs(np);
  // Rank 0 contributes no bytes, so the stream starts with worker 1's value, where masterGather
  // begins reading.
  int own = 0;
  start_timer(TIMER_TRANSFER);
  MPI_Gather(&own, 1, MPI_INT, counts.data(), 1, MPI_INT, 0, MPI_COMM_WORLD);
  stop_timer(TIMER_TRANSFER);
  // Summed in size_t and checked before the int displacements are built: once the total is within
  // the limit, none of them can overflow.
  size_t total = 0;
  for (int i = 0; i < np; ++i) total += static_cast<size_t>(counts[i]);
  abort_over_limit("masterGather: the gathered values total", total);
  // Counts of 0, 5 and 3 give displacements 0, 0 and 5 and a total of 8.
  displs[0] = 0;
  for (int i = 1; i < np; ++i) displs[i] = displs[i - 1] + counts[i - 1];
  char* buf = new char[total];
  start_timer(TIMER_TRANSFER);
  MPI_Gatherv(nullptr, 0, MPI_CHAR, buf, counts.data(), displs.data(), MPI_CHAR, 0, MPI_COMM_WORLD);
  stop_timer(TIMER_TRANSFER);
  return obinstream(buf, total);
}

void gather_bytes_slave(ibinstream& m) {
  // Must come before the cast, since a size beyond int would not survive it.
  abort_over_limit("slaveGather: the value has", m.size());
  int length = static_cast<int>(m.size());
  start_timer(TIMER_TRANSFER);
  MPI_Gather(&length, 1, MPI_INT, nullptr, 0, MPI_INT, 0, MPI_COMM_WORLD);
  stop_timer(TIMER_TRANSFER);
  start_timer(TIMER_TRANSFER);
  MPI_Gatherv(m.get_buf(), length, MPI_CHAR, nullptr, nullptr, nullptr, MPI_CHAR, 0,
              MPI_COMM_WORLD);
  stop_timer(TIMER_TRANSFER);
}

void bcast_bytes_master(ibinstream& m) {
  abort_over_limit("masterBcast: the value has", m.size());
  int length = static_cast<int>(m.size());
  start_timer(TIMER_TRANSFER);
  MPI_Bcast(&length, 1, MPI_INT, 0, MPI_COMM_WORLD);
  MPI_Bcast(m.get_buf(), length, MPI_CHAR, 0, MPI_COMM_WORLD);
  stop_timer(TIMER_TRANSFER);
}

obinstream bcast_bytes_slave() {
  int length = 0;
  start_timer(TIMER_TRANSFER);
  MPI_Bcast(&length, 1, MPI_INT, 0, MPI_COMM_WORLD);
  stop_timer(TIMER_TRANSFER);
  start_timer(TIMER_TRANSFER);
  // A length of 0 still goes through the second broadcast, because rank 0 makes both calls
  // whatever the length.
  char* buf = new char[length];
  MPI_Bcast(buf, length, MPI_CHAR, 0, MPI_COMM_WORLD);
  stop_timer(TIMER_TRANSFER);
  return obinstream(buf, static_cast<size_t>(length));
}
