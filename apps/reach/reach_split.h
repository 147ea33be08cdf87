// The in-block edge split, run once after block forming: every vertex that lies in a block gets
// each neighbour list reordered into its in-block entries (the entry's block id is the block's),
// now holding the neighbour's position in the worker's vertex list, followed by its cross-block
// entries, unchanged; the list's count becomes the number of in-block entries minus 1. Vertices
// in no block keep their lists and their counts of -1.
#ifndef OSTRIN_APPS_REACH_REACH_SPLIT_H_
#define OSTRIN_APPS_REACH_REACH_SPLIT_H_

#include <vector>

#include "apps/reach/reach_block.h"
#include "apps/reach/reach_vertex.h"

// An in-block entry names its neighbour by id; with several vertices of that id on this worker
// the last one wins. An id that no vertex of this worker carries ends the process with status 255
// and a message naming the vertex, the neighbour and the block. Rank 0 prints its two progress
// lines.
void reach_split_edges(std::vector<ReachVertex*>& vertices, std::vector<ReachBlock*>& blocks);

#endif  // OSTRIN_APPS_REACH_REACH_SPLIT_H_
