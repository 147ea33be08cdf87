/*
 * Prints rank headers and file names through one routine shared by both overloads, where a null
 * list means header only.
 */
#include "tools/report_assignment.h"

#include <cstdio>

#include "runtime/workers.h"

namespace {

void endLine() {
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void reportWorker(int rank, const std::vector<std::string>* files) {
  std::printf("====== Rank %d ======", rank);
  endLine();
  if (files == nullptr) return;
  for (const std::string& name : *files) {
    // Written whole: a name is never cut at a NUL it may hold.
    std::fwrite(name.data(), 1, name.size(), stdout);
    endLine();
  }
}

}  // namespace

void reportAssignment(std::vector<std::vector<std::string>>* assignment) {
  const int held = static_cast<int>(assignment->size());
  for (int i = 0; i < _num_workers; i++) {
    // With 2 lists and 4 workers, ranks 2 and 3 pass null.
    reportWorker(i, i < held ? &(*assignment)[i] : nullptr);
  }
}

void reportAssignment(std::vector<std::string>* assignment, int n) {
  // The array carries no length, so n must not exceed its real count.
  for (int i = 0; i < n; i++) reportWorker(i, &assignment[i]);
}
