#include "runtime/workers.h"

#include <mpi.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

int _my_rank = 0;
int _num_workers = 0;

void init_workers() {
  MPI_Init(nullptr, nullptr);
  MPI_Comm_size(MPI_COMM_WORLD, &_num_workers);
  MPI_Comm_rank(MPI_COMM_WORLD, &_my_rank);
}

void worker_barrier() { MPI_Barrier(MPI_COMM_WORLD); }

char all_bor(char bits) {
  char result = 0;
  MPI_Allreduce(&bits, &result, 1, MPI_BYTE, MPI_BOR, MPI_COMM_WORLD);
  return result;
}

int all_sum(int value) {
  int result = 0;
  MPI_Allreduce(&value, &result, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
  return result;
}

long long all_sum_LL(long long value) {
  long long result = 0;
  MPI_Allreduce(&value, &result, 1, MPI_LONG_LONG_INT, MPI_SUM, MPI_COMM_WORLD);
  return result;
}

long long master_sum_LL(long long value) {
  // MPI writes the total on the root only; the others keep this 0.
  long long result = 0;
  MPI_Reduce(&value, &result, 1, MPI_LONG_LONG_INT, MPI_SUM, 0, MPI_COMM_WORLD);
  return result;
}

void worker_finalize() { MPI_Finalize(); }

void end_job(const char* format, ...) {
  // One write, so that the line does not interleave with another worker's output.
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::fprintf(stderr, "%s\n", line);
  std::fflush(stderr);
  std::exit(255);
}
