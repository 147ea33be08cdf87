// The largest element count that one MPI call of the runtime carries. MPI counts are signed 32-bit,
// so it is 2147483647; framed streams longer than it travel in pieces, and a gathered or broadcast
// value over it ends the job.
#ifndef OSTRIN_RUNTIME_COUNT_LIMIT_H_
#define OSTRIN_RUNTIME_COUNT_LIMIT_H_

int mpi_count_limit();

// Test seam: lowers the limit (on every worker alike) so that the long-stream and over-limit paths
// run without gigabytes of memory. A limit below 1 restores 2147483647.
void set_mpi_count_limit_for_tests(int limit);

#endif  // OSTRIN_RUNTIME_COUNT_LIMIT_H_
