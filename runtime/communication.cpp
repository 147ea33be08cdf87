#include "runtime/communication.h"

#include <mpi.h>

#include <cinttypes>
#include <climits>
#include <cstdint>
#include <new>

#include "runtime/count_limit.h"

namespace {

int g_count_limit = INT_MAX;

// The bytes of a framed stream: one message when they fit one MPI count, otherwise consecutive
// pieces of the limit and a shorter last one. Both sides derive the pieces from the length alone.
template <class Transfer>
void for_each_piece(char* bytes, size_t length, Transfer transfer) {
  const size_t limit = static_cast<size_t>(mpi_count_limit());
  if (length <= limit) {
    transfer(bytes, static_cast<int>(length));
    return;
  }
  for (size_t done = 0; done < length; done += limit) {
    const size_t piece = length - done < limit ? length - done : limit;
    transfer(bytes + done, static_cast<int>(piece));
  }
}

}  // namespace

int mpi_count_limit() { return g_count_limit; }

void set_mpi_count_limit_for_tests(int limit) { g_count_limit = limit < 1 ? INT_MAX : limit; }

void tresk_send(void* buf, int size, int dst) {
  MPI_Send(buf, size, MPI_CHAR, dst, 0, MPI_COMM_WORLD);
}

void tresk_recv(void* buf, int size, int src) {
  MPI_Recv(buf, size, MPI_CHAR, src, 0, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
}

void send_ibinstream(ibinstream& m, int dst) {
  uint64_t length = m.size();
  tresk_send(&length, sizeof length, dst);
  for_each_piece(m.get_buf(), m.size(), [dst](char* p, int n) { tresk_send(p, n, dst); });
}

obinstream recv_obinstream(int src) {
  uint64_t length = 0;
  tresk_recv(&length, sizeof length, src);
  // The length is taken off the wire as it stands: a damaged or mismatched one must end the job
  // with a message that names it, not with an exception out of new.
  char* buf = new (std::nothrow) char[length];
  if (buf == nullptr) {
    end_job("recv_obinstream: rank %d announced a stream of %" PRIu64
            " bytes, more than this worker can hold; ending the job",
            src, length);
  }
  for_each_piece(buf, length, [src](char* p, int n) { tresk_recv(p, n, src); });
  return obinstream(buf, length);
}
