// Assignment of the files found in HDFS directories to workers by size: largest file first, each
// to the worker whose bytes so far are the fewest. The calling worker computes every worker's
// list alone; no MPI call is made. Each call leaves its HDFS connection open until the process
// ends. A worker count below 1, a failed connection or a failed listing ends the process with a
// message and exit status 255.
#ifndef OSTRIN_TOOLS_DISPATCH_RAN_H_
#define OSTRIN_TOOLS_DISPATCH_RAN_H_

#include <string>
#include <vector>

// The files of inDir over numSlaves workers, as new std::vector<std::string>[numSlaves]; the
// caller frees it with delete[]. Reads no worker-runtime state.
std::vector<std::string>* dispatchRan(const char* inDir, int numSlaves);

// The same over _num_workers workers, as one new list of _num_workers lists (caller deletes it).
// Call after init_workers.
std::vector<std::vector<std::string>>* dispatchRan(const char* inDir);

// The files of all inDirs pooled into one sort and one assignment over _num_workers workers; a
// directory named twice contributes its files twice. Call after init_workers.
std::vector<std::vector<std::string>>* dispatchRan(std::vector<std::string> inDirs);

// The work of the pooled member for an explicit worker count, for programs that plan a job
// without starting the worker runtime.
std::vector<std::vector<std::string>>* dispatchRanPooled(std::vector<std::string> inDirs,
                                                         int numSlaves);

#endif  // OSTRIN_TOOLS_DISPATCH_RAN_H_
