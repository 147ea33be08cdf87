// Prints an assignment to standard output, worker by worker: "====== Rank i ======", then the
// names of worker i's files, one per line, each line flushed as soon as it is complete. Prints on
// whichever worker calls it; neither member changes or frees its argument.
#ifndef OSTRIN_TOOLS_REPORT_ASSIGNMENT_H_
#define OSTRIN_TOOLS_REPORT_ASSIGNMENT_H_

#include <string>
#include <vector>

// Lists 0 to _num_workers - 1. Should the assignment hold fewer lists, the missing workers get
// their header alone rather than a read past its end.
void reportAssignment(std::vector<std::vector<std::string>>* assignment);

// Lists 0 to n - 1 of an array of lists; n of 0 or less prints nothing.
void reportAssignment(std::vector<std::string>* assignment, int n);

#endif  // OSTRIN_TOOLS_REPORT_ASSIGNMENT_H_
