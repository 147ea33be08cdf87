// Worker processes over MPI: start, rank and count, barrier and one-element reductions.
// Every worker is one process of one MPI job on MPI_COMM_WORLD; rank 0 is the root of every rooted
// operation. _my_rank and _num_workers are 0 until init_workers sets them, and never change after.
#ifndef OSTRIN_RUNTIME_WORKERS_H_
#define OSTRIN_RUNTIME_WORKERS_H_

extern int _my_rank;
extern int _num_workers;

// Starts MPI (no command line is handed to it) and stores the worker count, then the rank.
// Runs once per process, before anything else that uses MPI or the two globals.
void init_workers();

// Collective: every worker calls the same sequence of these, in the same order.
void worker_barrier();
char all_bor(char bits);
int all_sum(int value);
long long all_sum_LL(long long value);
// The sum on rank 0; 0 on every other worker.
long long master_sum_LL(long long value);

void worker_finalize();

// Ends this worker on a fault that the job cannot go on from: prints the message (printf format)
// and a line end to standard error and exits with status 255; the launcher then ends the others.
// Exit, unlike MPI_Abort, lets the message reach the launcher's output first.
[[noreturn]] void end_job(const char* format, ...) __attribute__((format(printf, 1, 2)));

#endif  // OSTRIN_RUNTIME_WORKERS_H_
