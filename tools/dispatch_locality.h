// Assignment of input files to workers by the worker number in their names (part_3 goes to
// worker 3): a first pass, largest file first, gives each file to its named worker while that
// worker's bytes stay within the average; the files that fail go, in the same order, to the
// least-loaded worker. Total and average are 64-bit, so inputs of 2 GiB or more keep the first
// pass. A number outside 0..n-1 (negative, too large, or beyond the int range) sends its file to
// the second pass. Otherwise as dispatchRan: the caller owns the result, the connection stays
// open, and a worker count below 1 or a failed connection or listing ends the process (255).
#ifndef OSTRIN_TOOLS_DISPATCH_LOCALITY_H_
#define OSTRIN_TOOLS_DISPATCH_LOCALITY_H_

#include <string>
#include <vector>

// The files of inDir over numSlaves workers, as new std::vector<std::string>[numSlaves]; the
// caller frees it with delete[]. Reads no worker-runtime state.
std::vector<std::string>* dispatchLocality(const char* inDir, int numSlaves);

// The same over _num_workers workers, as one new list of lists. Call after init_workers.
std::vector<std::vector<std::string>>* dispatchLocality(const char* inDir);

// The files of all inDirs pooled into one total, one sort and one assignment over _num_workers
// workers. Call after init_workers.
std::vector<std::vector<std::string>>* dispatchLocality(std::vector<std::string> inDirs);

// The work of the pooled member for an explicit worker count, for programs that plan a job
// without starting the worker runtime.
std::vector<std::vector<std::string>>* dispatchLocalityPooled(std::vector<std::string> inDirs,
                                                              int numSlaves);

// The last occurrence of c in s, or s itself when c does not occur (an empty s included).
const char* rfind(const char* s, char c);

#endif  // OSTRIN_TOOLS_DISPATCH_LOCALITY_H_
