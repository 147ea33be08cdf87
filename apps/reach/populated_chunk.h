// Chunks for the vertex slab and the list arena, mapped from the kernel with every page present
// at once: the loader writes each chunk from start to end right after taking it, and populating
// a whole chunk in one call costs about a third less than a page fault per page. Page aligned.
#ifndef OSTRIN_APPS_REACH_POPULATED_CHUNK_H_
#define OSTRIN_APPS_REACH_POPULATED_CHUNK_H_

#include <cstddef>

// Throws std::bad_alloc, as operator new does, when the mapping fails.
char* map_populated(size_t bytes);
// `bytes` as given to map_populated.
void unmap_populated(char* chunk, size_t bytes);

#endif  // OSTRIN_APPS_REACH_POPULATED_CHUNK_H_
