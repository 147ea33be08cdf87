/*
 * Generates partitioned graphs, writes them as part files, reads such files back and computes the
 * expected reach by BFS. Both generators build a list of blocks, each on a single worker, and pass
 * it to assemble, which fixes the file order. Random choices come from an engine seeded by the
 * caller, so a failing seed can be run again. The writer and the BFS look neighbours up by id and
 * throw if one is not a vertex of the graph.
 */
#include "tests/reach/test_graph.h"

#include <algorithm>
#include <fstream>
#include <queue>
#include <random>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

namespace {

// Both ends are included, so an index into a list is drawn up to its size minus one.
int pick(std::mt19937& rng, int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(rng);
}

struct Placement {
  int block_id, worker;
};

// Appends each block's vertices to its worker's part, blocks in a random order.
TestGraph assemble(std::vector<std::vector<TestVertex>>& blocks, int workers, std::mt19937& rng) {
  std::shuffle(blocks.begin(), blocks.end(), rng);
  TestGraph g;
  g.parts.resize(workers);
  for (std::vector<TestVertex>& b : blocks) {
    for (TestVertex& v : b) g.parts[v.worker].push_back(v);
  }
  return g;
}

}  // namespace

TestGraph random_graph(unsigned seed, int workers, int n, int components) {
  std::mt19937 rng(seed);
  std::vector<int> ids = {0};
  // Holding 0 and -1 from the start keeps the draws from repeating vertex 0 or handing out -1. The
  // range has 6n + 1 values, so the loop always finds enough.
  std::set<int> used = {0, -1};
  while (static_cast<int>(ids.size()) < n) {
    const int x = pick(rng, -3 * n, 3 * n);
    if (used.insert(x).second) ids.push_back(x);
  }
  std::vector<std::vector<int>> groups(components);
  // The first indices go one to each group, so no group is empty as long as n is at least
  // components. Index 0, which is vertex 0, lands in group 0.
  for (int i = 0; i < n; ++i)
    groups[i < components ? i : pick(rng, 0, components - 1)].push_back(i);

  std::set<int> block_ids = {-1};
  std::vector<std::vector<TestVertex>> blocks;
  for (std::vector<int>& group : groups) {
    std::shuffle(group.begin(), group.end(), rng);
    std::vector<int> block_of(group.size());
    std::vector<std::vector<TestVertex>> own;
    for (size_t at = 0; at < group.size();) {
      const size_t len = std::min<size_t>(pick(rng, 1, 6), group.size() - at);
      int bid;
      // Draws again until the id is new; -1 is taken in advance because it marks a vertex in no
      // block.
      do bid = pick(rng, -5 * n, 5 * n);
      while (!block_ids.insert(bid).second);
      const int worker = pick(rng, 0, workers - 1);
      std::vector<TestVertex> b;
      for (size_t i = at; i < at + len; ++i) {
        TestVertex v;
        v.id = ids[group[i]];
        v.block_id = bid;
        v.worker = worker;
        b.push_back(v);
        block_of[i] = static_cast<int>(own.size());
      }
      own.push_back(b);
      at += len;
    }
    // Entries stay inside the group; half of them inside the vertex's own block.
    for (std::vector<TestVertex>& b : own) {
      for (TestVertex& v : b) {
        // Vertex 0 always leads somewhere, so that every run has a search to make.
        for (int d = v.id == 0 ? 4 : pick(rng, 0, 4); d > 0; --d) {
          // Vertex 0 always takes the other branch and draws from the whole group. That branch can
          // also hit the vertex's own block by chance.
          if (pick(rng, 0, 1) == 0 && v.id != 0) {
            v.neighbours.push_back(b[pick(rng, 0, static_cast<int>(b.size()) - 1)].id);
          } else {
            v.neighbours.push_back(ids[group[pick(rng, 0, static_cast<int>(group.size()) - 1)]]);
          }
        }
      }
      blocks.push_back(b);
    }
  }
  return assemble(blocks, workers, rng);
}

TestGraph grid_graph(unsigned seed, int workers, int components, int rows, int cols, int tile) {
  std::mt19937 rng(seed);
  // The first grid counts up from 0 and the others count down from below -1, so ids never clash.
  // With 2 x 3 grids, component 1 runs from -8 to -13 and component 2 starts at -14.
  auto id_of = [&](int c, int r, int col) {
    const int k = r * cols + col;
    return c == 0 ? k : -(c * rows * cols + k) - 2;
  };
  std::vector<std::vector<TestVertex>> blocks;
  for (int c = 0; c < components; ++c) {
    for (int tr = 0; tr * tile < rows; ++tr) {
      for (int tc = 0; tc * tile < cols; ++tc) {
        std::vector<TestVertex> b;
        const int worker = pick(rng, 0, workers - 1);
        // Tiles at the lower and right edges are cut short: 5 rows with tile 2 leave a last tile
        // row of one row.
        for (int r = tr * tile; r < std::min(rows, (tr + 1) * tile); ++r) {
          for (int col = tc * tile; col < std::min(cols, (tc + 1) * tile); ++col) {
            TestVertex v;
            v.id = id_of(c, r, col);
            // Component 1, tile row 2, tile column 3 gives 10203. Ids stay distinct only while a
            // grid has at most 100 tile rows and 100 tile columns.
            v.block_id = c * 10000 + tr * 100 + tc;
            v.worker = worker;
            const struct {
              int dr, dc, keep;  // keep out of 5
            } steps[] = {{0, 1, 4}, {1, 0, 4}, {0, -1, 1}, {-1, 0, 1}};
            for (const auto& s : steps) {
              const int r2 = r + s.dr, c2 = col + s.dc;
              if (r2 < 0 || r2 >= rows || c2 < 0 || c2 >= cols) continue;
              if (pick(rng, 1, 5) <= s.keep) v.neighbours.push_back(id_of(c, r2, c2));
            }
            b.push_back(v);
          }
        }
        blocks.push_back(b);
      }
    }
  }
  return assemble(blocks, workers, rng);
}

void write_parts(const TestGraph& g, const std::string& dir, unsigned seed, bool crlf) {
  std::mt19937 rng(seed);
  // Filled from all parts before any line is written, since an entry may name a vertex of a later
  // part.
  std::unordered_map<int, Placement> where;
  for (const std::vector<TestVertex>& part : g.parts) {
    for (const TestVertex& v : part) where[v.id] = {v.block_id, v.worker};
  }
  auto gap = [&] { return std::string(pick(rng, 0, 3) == 0 ? pick(rng, 2, 3) : 1, ' '); };
  // Includes text and a number too large for a 32-bit int, so a parser that converts this field
  // instead of skipping it shows up.
  const char* skipped[] = {"0", "1", "x", "w=2.5", "-3", "99999999999"};
  const std::string end = crlf ? "\r\n" : "\n";
  for (size_t w = 0; w < g.parts.size(); ++w) {
    // Binary mode keeps the chosen line ends as they are. A worker without vertices still gets its
    // file, an empty one.
    std::ofstream out(dir + "/part_" + std::to_string(w), std::ios::binary);
    for (size_t i = 0; i < g.parts[w].size(); ++i) {
      const TestVertex& v = g.parts[w][i];
      std::string line = std::to_string(v.id) + gap() + std::to_string(v.block_id) + gap() +
                         std::to_string(v.worker);
      if (!v.neighbours.empty() || pick(rng, 0, 1) == 0) line += '\t';
      for (size_t j = 0; j < v.neighbours.size(); ++j) {
        const Placement& p = where.at(v.neighbours[j]);
        if (j > 0) line += gap();
        line += std::to_string(v.neighbours[j]) + gap() + skipped[pick(rng, 0, 5)] + gap() +
                std::to_string(p.block_id) + gap() + std::to_string(p.worker);
      }
      if (pick(rng, 0, 3) == 0) line += gap();
      const bool last = i + 1 == g.parts[w].size();
      // Half of the time the last line goes without a line end.
      out << line << (last && pick(rng, 0, 1) == 0 ? "" : end);
    }
  }
}

TestGraph read_parts(const std::string& dir, int workers) {
  TestGraph g;
  g.parts.resize(workers);
  for (int w = 0; w < workers; ++w) {
    std::ifstream in(dir + "/part_" + std::to_string(w), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      const size_t tab = line.find('\t');
      // Without a TAB, find gives npos and substr takes the whole line.
      std::istringstream head(line.substr(0, tab));
      TestVertex v;
      head >> v.id >> v.block_id >> v.worker;
      if (tab != std::string::npos) {
        std::istringstream entries(line.substr(tab + 1));
        std::string nid, skipped, nblock, nworker;
        // Extraction skips any whitespace, so runs of spaces and the CR of a CRLF line end do no
        // harm. The second field is read as text because it need not be a number.
        while (entries >> nid >> skipped >> nblock >> nworker)
          v.neighbours.push_back(std::stoi(nid));
      }
      g.parts[w].push_back(v);
    }
  }
  return g;
}

std::vector<std::vector<int>> reached_per_worker(const TestGraph& g, int source) {
  std::unordered_map<int, const TestVertex*> by_id;
  for (const std::vector<TestVertex>& part : g.parts) {
    for (const TestVertex& v : part) by_id[v.id] = &v;
  }
  std::unordered_set<int> seen;
  std::queue<int> frontier;
  if (by_id.count(source)) {
    seen.insert(source);
    frontier.push(source);
  }
  while (!frontier.empty()) {
    const TestVertex* v = by_id.at(frontier.front());
    frontier.pop();
    for (int u : v->neighbours) {
      // An id is queued only on its first insertion, so cycles and repeated entries end.
      if (seen.insert(u).second) frontier.push(u);
    }
  }
  std::vector<std::vector<int>> out(g.parts.size());
  for (size_t w = 0; w < g.parts.size(); ++w) {
    // Walks the parts again instead of the BFS order, because the result is compared in file
    // order. A source that is not in the graph leaves every list empty.
    for (const TestVertex& v : g.parts[w]) {
      if (seen.count(v.id)) out[w].push_back(v.id);
    }
  }
  return out;
}
