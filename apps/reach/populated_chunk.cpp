/*
 * Takes zero-filled private pages straight from the kernel and returns them by address and length.
 */
#include "apps/reach/populated_chunk.h"

#include <sys/mman.h>

#include <new>

char* map_populated(size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE,
                 -1, 0);
  // mmap reports failure as MAP_FAILED, not null.
  if (p == MAP_FAILED) throw std::bad_alloc();
  return static_cast<char*>(p);
}

void unmap_populated(char* chunk, size_t bytes) { munmap(chunk, bytes); }
