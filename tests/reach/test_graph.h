// Partitioned test graphs for the end-to-end runs, and the plain BFS that says what the query
// must write for them. A graph is one vertex list per worker in file order; every block lies on
// one worker with its vertices on consecutive lines, and no block id is -1, so every vertex lies
// in a block. Neighbour entries name their neighbour's real block and worker.
#ifndef OSTRIN_TESTS_REACH_TEST_GRAPH_H_
#define OSTRIN_TESTS_REACH_TEST_GRAPH_H_

#include <string>
#include <vector>

struct TestVertex {
  int id = 0;
  int block_id = 0;
  int worker = 0;
  std::vector<int> neighbours;  // ids, in entry order
};

struct TestGraph {
  std::vector<std::vector<TestVertex>> parts;  // one per worker, in file order
};

// n vertices with distinct ids (0 among them, -1 never) in `components` groups that no entry
// crosses; blocks of 1 to 6 vertices of one group each, spread over the workers at random (a
// worker may get none); 0 to 4 entries per vertex, self entries and repeats included, and 4 from
// vertex 0 to random vertices of its group.
TestGraph random_graph(unsigned seed, int workers, int n, int components);

// `components` grids of rows x cols vertices cut into tiles of tile x tile, one block per tile;
// entries to the right and downward neighbours, each kept with probability 4/5, and to the left
// and upward ones with probability 1/5. Vertex 0 is the top left corner of the first grid.
TestGraph grid_graph(unsigned seed, int workers, int components, int rows, int cols, int tile);

// Writes part_0 .. part_{w-1} into dir (which must exist). The text varies what the grammar
// allows: runs of spaces, text in the skipped field, a TAB or none before an empty entry list,
// trailing spaces and, when crlf is set, CRLF line ends.
void write_parts(const TestGraph& g, const std::string& dir, unsigned seed, bool crlf);

// Reads part_0 .. part_{workers-1} of dir, written by write_parts or by another generator of the
// same grammar: the id, block and worker fields of each line and the first field of each entry.
TestGraph read_parts(const std::string& dir, int workers);

// The ids that a plain BFS over the neighbour entries reaches from `source`, per worker in file
// order: the result files of a query whose destination is not in the graph.
std::vector<std::vector<int>> reached_per_worker(const TestGraph& g, int source);

#endif  // OSTRIN_TESTS_REACH_TEST_GRAPH_H_
