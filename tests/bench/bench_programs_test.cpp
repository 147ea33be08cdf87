// Runs the benchmark's generator and baseline on small graphs and checks their files with a
// strict reader of its own: the line grammar, consecutive blocks, the block and worker that every
// neighbour entry names, symmetry, the place of vertex 0, and the baseline's result set against a
// union-find over the same edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The three vectors run in parallel: index i in each belongs to the same neighbour entry, in file
// order. The -1 defaults cannot come from a file, as the line pattern admits digits only.
struct Vertex {
  long long block = -1;
  int worker = -1;
  std::vector<long long> nbrs;
  std::vector<long long> nbr_blocks;
  std::vector<int> nbr_workers;
};

struct Parted {
  std::map<long long, Vertex> vertices;
  std::vector<std::vector<long long>> lines_of;  // ids per file, in line order
};

fs::path scratch(const std::string& name) {
  const fs::path dir = fs::path(BENCH_TEST_SCRATCH) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Returns the raw status of std::system, not an exit code, so callers compare it only with 0.
// Paths reach the shell unquoted and must hold no spaces.
int run(const std::string& cmd) { return std::system((cmd + " >/dev/null").c_str()); }

// Reads part_0 .. part_{workers-1}; every line must be exactly "id block worker\t" followed by
// entries "nbr 0 block worker" separated by single spaces, with the worker field naming the file.
Parted read_parts(const fs::path& dir, int workers) {
  // Group 4 is the whole entry list and is optional: an isolated vertex has nothing after its TAB.
  // regex_match must cover the full line, so a trailing or doubled space fails.
  static const std::regex line_re(R"((\d+) (\d+) (\d+)\t((\d+ 0 \d+ \d+)( \d+ 0 \d+ \d+)*)?)");
  Parted g;
  std::set<std::string> expected, present;
  for (int w = 0; w < workers; ++w) expected.insert("part_" + std::to_string(w));
  for (const auto& e : fs::directory_iterator(dir)) present.insert(e.path().filename().string());
  // A missing file and a surplus one both fail, and a worker without vertices still needs its
  // empty file.
  EXPECT_EQ(present, expected);
  g.lines_of.resize(workers);
  for (int w = 0; w < workers; ++w) {
    std::ifstream in(dir / ("part_" + std::to_string(w)));
    std::string line;
    while (std::getline(in, line)) {
      std::smatch m;
      if (!std::regex_match(line, m, line_re)) {
        ADD_FAILURE() << "part_" << w << ": malformed line \"" << line << "\"";
        continue;
      }
      const long long id = std::stoll(m[1]);
      Vertex v;
      v.block = std::stoll(m[2]);
      v.worker = std::stoi(m[3]);
      EXPECT_EQ(v.worker, w) << "vertex " << id;
      std::istringstream entries(m[4].str());
      long long nbr, skip, block;
      int worker;
      while (entries >> nbr >> skip >> block >> worker) {
        v.nbrs.push_back(nbr);
        v.nbr_blocks.push_back(block);
        v.nbr_workers.push_back(worker);
      }
      EXPECT_TRUE(g.vertices.emplace(id, v).second) << "vertex " << id << " listed twice";
      g.lines_of[w].push_back(id);
    }
  }
  return g;
}

// The properties every generated input has, whatever its kind.
void check_partition(const Parted& g, long long n) {
  // Exactly n distinct ids, with 0 the smallest and n - 1 the largest, leave no gaps. The count is
  // fatal, so for n > 0 the map is not empty when its ends are read.
  ASSERT_EQ(static_cast<long long>(g.vertices.size()), n);
  EXPECT_EQ(g.vertices.begin()->first, 0);
  EXPECT_EQ(g.vertices.rbegin()->first, n - 1);
  // Shared by all files, so a block that returns later fails in the same file or in another.
  // Blocks 4 4 5 4 insert 4, then 5, and the second insert of 4 fails.
  std::set<long long> closed_blocks;
  for (const auto& ids : g.lines_of) {
    long long current = -1;
    for (long long id : ids) {
      const long long b = g.vertices.at(id).block;
      if (b == current) continue;
      EXPECT_TRUE(closed_blocks.insert(b).second) << "block " << b << " is not one run of lines";
      current = b;
    }
  }
  for (const auto& [id, v] : g.vertices) {
    std::set<long long> seen;
    for (size_t i = 0; i < v.nbrs.size(); ++i) {
      const auto it = g.vertices.find(v.nbrs[i]);
      // Fatal, because the lines below dereference the iterator. It leaves this function only,
      // hence ASSERT_NO_FATAL_FAILURE around the calls.
      ASSERT_NE(it, g.vertices.end()) << "vertex " << id << " names missing " << v.nbrs[i];
      EXPECT_EQ(v.nbr_blocks[i], it->second.block) << "entry " << id << "->" << v.nbrs[i];
      EXPECT_EQ(v.nbr_workers[i], it->second.worker) << "entry " << id << "->" << v.nbrs[i];
      EXPECT_NE(v.nbrs[i], id) << "self-loop at " << id;
      EXPECT_TRUE(seen.insert(v.nbrs[i]).second) << "duplicate entry at " << id;
      const auto& back = it->second.nbrs;
      EXPECT_NE(std::find(back.begin(), back.end(), id), back.end())
          << "edge " << id << "-" << v.nbrs[i] << " listed at one end only";
    }
  }
}

// Component sizes by union-find over the entries; independent of any BFS.
struct Components {
  // Vertex ids index this vector directly, so they must be 0 to n - 1. A root is its own parent.
  std::vector<long long> parent;
  explicit Components(const Parted& g) : parent(g.vertices.size()) {
    std::iota(parent.begin(), parent.end(), 0);
    // Links root to root. When both ends already share a root it is assigned to itself, so the
    // second listing of an edge changes nothing.
    for (const auto& [id, v] : g.vertices)
      for (long long u : v.nbrs) parent[find(id)] = find(u);
  }
  // Path halving: each step hangs x on its grandparent and jumps there. With parents 3->2->1->0,
  // find(3) sets the parent of 3 to 1, then goes from 1 to 0. Roots never change here, only in the
  // constructor's links.
  long long find(long long x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  }
  std::set<long long> members_with(long long x) {
    std::set<long long> out;
    for (long long v = 0; v < static_cast<long long>(parent.size()); ++v)
      if (find(v) == find(x)) out.insert(v);
    return out;
  }
  size_t largest() {
    std::map<long long, size_t> size;
    for (long long v = 0; v < static_cast<long long>(parent.size()); ++v) ++size[find(v)];
    size_t best = 0;
    for (const auto& s : size) best = std::max(best, s.second);
    return best;
  }
};

// Counts the ids read as well as collecting them, since the set alone would hide repeats: 5 5 7
// gives 3 against 2. The order in the file is not checked.
std::set<long long> read_ids(const fs::path& file) {
  std::ifstream in(file);
  std::set<long long> ids;
  long long id;
  size_t lines = 0;
  while (in >> id) {
    ids.insert(id);
    ++lines;
  }
  EXPECT_EQ(lines, ids.size()) << "an id written twice";
  return ids;
}

std::string gen(const std::string& args) { return std::string(GRAPHGEN) + " " + args; }

TEST(BenchGraphgen, GridTilesAndBands) {
  struct Case {
    int rows, cols, tile, workers;
  };
  // Uneven edge tiles; more workers than tiles (a worker with an empty file).
  const Case cases[] = {{7, 9, 3, 3}, {6, 6, 2, 2}, {2, 2, 1, 5}, {1, 10, 4, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.rows << "x" << c.cols << " tile " << c.tile << " on " << c.workers);
    const fs::path dir = scratch("grid");
    // The number is above every worker count used here, so read_parts finds a surplus file unless
    // the generator clears old parts. The temporary stream closes at the end of the statement,
    // before the generator starts.
    std::ofstream(dir / "part_9") << "stale\n";
    ASSERT_EQ(
        run(gen("grid --rows " + std::to_string(c.rows) + " --cols " + std::to_string(c.cols) +
                " --tile " + std::to_string(c.tile) + " --workers " + std::to_string(c.workers) +
                " --out " + dir.string() + " --vertex-out " + dir.string() + "-v")),
        0);
    const Parted g = read_parts(dir, c.workers);
    ASSERT_NO_FATAL_FAILURE(check_partition(g, 1LL * c.rows * c.cols));
    // Rounds up, so a partial tile at the right edge counts: 10 columns in tiles of 4 give (10 +
    // 3) / 4 = 3. In the 7x9 grid with tile 3, vertex 40 is row 4, column 4, hence block 1 * 3 + 1
    // = 4, with neighbours 31, 49, 39 and 41.
    const int tile_cols = (c.cols + c.tile - 1) / c.tile;
    int last_worker = 0;
    for (long long id = 0; id < 1LL * c.rows * c.cols; ++id) {
      const Vertex& v = g.vertices.at(id);
      const long long r = id / c.cols, col = id % c.cols;
      EXPECT_EQ(v.block, (r / c.tile) * tile_cols + col / c.tile) << "vertex " << id;
      std::set<long long> want;
      if (r > 0) want.insert(id - c.cols);
      if (r + 1 < c.rows) want.insert(id + c.cols);
      if (col > 0) want.insert(id - 1);
      if (col + 1 < c.cols) want.insert(id + 1);
      EXPECT_EQ(std::set<long long>(v.nbrs.begin(), v.nbrs.end()), want) << "vertex " << id;
    }
    // Bands: workers never decrease along the row-major tile order.
    std::map<long long, int> worker_of_tile;
    // Overwriting loses nothing, because check_partition has already required the lines of a tile
    // to sit in one file.
    for (const auto& [id, v] : g.vertices) worker_of_tile[v.block] = v.worker;
    for (const auto& [tile, w] : worker_of_tile) {
      EXPECT_GE(w, last_worker) << "tile " << tile;
      last_worker = w;
    }

    // scratch does not empty this sibling directory. After the five-worker case it still holds
    // part_1 to part_4, and the one-worker case passes only if the generator removes them.
    const Parted per_vertex = read_parts(dir.string() + "-v", c.workers);
    ASSERT_NO_FATAL_FAILURE(check_partition(per_vertex, 1LL * c.rows * c.cols));
    for (const auto& [id, v] : per_vertex.vertices) {
      EXPECT_EQ(v.block, id);
      EXPECT_EQ(v.worker, g.vertices.at(id).worker) << "vertex " << id;
      // Compares vectors, so the neighbour order must match too, not just the set.
      EXPECT_EQ(v.nbrs, g.vertices.at(id).nbrs) << "vertex " << id;
    }
  }
}

TEST(BenchGraphgen, RmatBlocksGrowToTargetAndZeroSitsInLargestComponent) {
  struct Case {
    int scale, edge_factor, block_size, workers;
  };
  // Edge factor 1 leaves many small components and isolated vertices.
  const Case cases[] = {{8, 4, 10, 3}, {9, 1, 7, 4}, {6, 2, 100, 1}, {7, 16, 1, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << " ef " << c.edge_factor
                                    << " blocks of " << c.block_size << " on " << c.workers);
    const fs::path dir = scratch("rmat");
    ASSERT_EQ(run(gen("rmat --scale " + std::to_string(c.scale) + " --edge-factor " +
                      std::to_string(c.edge_factor) + " --block-size " +
                      std::to_string(c.block_size) + " --workers " + std::to_string(c.workers) +
                      " --out " + dir.string() + " --vertex-out " + (dir.string() + "-v"))),
              0);
    const Parted g = read_parts(dir, c.workers);
    const long long n = 1LL << c.scale;
    ASSERT_NO_FATAL_FAILURE(check_partition(g, n));
    // Scale 8 makes n = 256, and blocks of 10 must then number (256 + 9) / 10 = 26, the fewest
    // that hold all vertices under the size limit.
    std::map<long long, long long> block_size;
    for (const auto& [id, v] : g.vertices) ++block_size[v.block];
    for (const auto& [b, size] : block_size) EXPECT_LE(size, c.block_size) << "block " << b;
    // Packing fills every block but the last one.
    EXPECT_EQ(static_cast<long long>(block_size.size()), (n + c.block_size - 1) / c.block_size);
    Components comps(g);
    // Compares sizes, not roots, so a component that ties for largest will do.
    EXPECT_EQ(comps.members_with(0).size(), comps.largest());

    const Parted per_vertex = read_parts(dir.string() + "-v", c.workers);
    ASSERT_NO_FATAL_FAILURE(check_partition(per_vertex, n));
    for (const auto& [id, v] : per_vertex.vertices) {
      EXPECT_EQ(v.block, id);
      EXPECT_EQ(v.worker, g.vertices.at(id).worker) << "vertex " << id;
    }
  }
}

TEST(BenchGraphgen, RmatOutputDoesNotDependOnThreads) {
  const fs::path one = scratch("rmat-t1"), many = scratch("rmat-t5");
  ASSERT_EQ(run(gen("rmat --scale 12 --block-size 50 --workers 3 --seed 7 --threads 1 --out " +
                    one.string())),
            0);
  ASSERT_EQ(run(gen("rmat --scale 12 --block-size 50 --workers 3 --seed 7 --threads 5 --out " +
                    many.string())),
            0);
  for (int w = 0; w < 3; ++w) {
    const std::string name = "part_" + std::to_string(w);
    std::ifstream a(one / name), b(many / name);
    std::stringstream sa, sb;
    sa << a.rdbuf();
    sb << b.rdbuf();
    // Two absent or empty files would compare equal, so emptiness is ruled out first. Comparing
    // inside EXPECT_TRUE keeps a mismatch from printing both files whole.
    EXPECT_FALSE(sa.str().empty());
    EXPECT_TRUE(sa.str() == sb.str()) << name << " differs";
  }
}

TEST(BenchGraphgen, RejectsBadArguments) {
  const fs::path dir = scratch("bad");
  const std::string out = " --out " + dir.string();
  // Among these are an unknown kind, an absent worker count or output directory, a tile size of 0,
  // a column count that is no number, and --workers directly followed by another option.
  const std::string cases[] = {
      "",
      "tree --workers 2" + out,
      "grid --rows 4 --cols 4 --tile 2" + out,
      "grid --rows 4 --cols 4 --tile 0 --workers 2" + out,
      "grid --rows 4 --cols x --tile 2 --workers 2" + out,
      "grid --rows 4 --cols 4 --tile 2 --workers 2",
      "rmat --scale 31 --workers 2" + out,
      "rmat --scale 8 --workers" + out,
  };
  for (const auto& args : cases) EXPECT_NE(run(gen(args) + " 2>/dev/null"), 0) << args;
}

TEST(BenchBaseline, ReachesTheComponentOfVertexZero) {
  const fs::path dir = scratch("baseline-rmat");
  ASSERT_EQ(
      run(gen("rmat --scale 10 --edge-factor 2 --block-size 30 --workers 3 --out " + dir.string())),
      0);
  const Parted g = read_parts(dir, 3);
  // The result goes beside the input directory, not into it, so that the input holds part files
  // only.
  ASSERT_EQ(run(std::string(BFS_BASELINE) + " " + dir.string() + " " +
                (dir.parent_path() / "baseline-rmat.out").string()),
            0);
  Components comps(g);
  const std::set<long long> want = comps.members_with(0);
  EXPECT_LT(want.size(), g.vertices.size());  // the case is only strong with vertices left out
  EXPECT_EQ(read_ids(dir.parent_path() / "baseline-rmat.out"), want);
}

TEST(BenchBaseline, ReadsTheQueryLineGrammar) {
  struct Case {
    const char* name;
    // Entry i is written verbatim as part_i. The expected ids are worked out by hand, since loose
    // spacing or negative ids would fail the pattern in read_parts.
    std::vector<std::string> parts;
    std::set<long long> reached;
  };
  // In the first case 0 names 5 and 7, and 7 in the second file names 9, so all four are reached.
  // In the second, 42 is named but has no line of its own, so it is no result, and 6 and 8 touch
  // only each other. In the third, 0 leads to -7 and that to 2000000000.
  const Case cases[] = {
      {"runs of spaces, trailing spaces, skipped field of any text, empty line",
       {"0  1 0\t5 x 1 0    7 abc 2 1  \n\n5 1 0\t0 0 1 0\n", "7 2 1\t9 0 2 1\n9 2 1\t\n"},
       {0, 5, 7, 9}},
      {"line without TAB, neighbour held by no line, other component",
       {"3 0 0\t0 0 0 0\n0 0 0\t3 0 0 0 42 0 0 0\n", "8 1 1\n6 1 1\t8 0 1 1\n"},
       {0, 3}},
      {"sparse and negative ids, vertex 0 in the last file, no final line end",
       {"2000000000 4 0\t-7 0 4 0\n-7 4 0\t2000000000 0 4 0 0 0 9 1", "0 9 1\t-7 0 4 0"},
       {0, -7, 2000000000}},
      {"no vertex 0", {"1 0 0\t2 0 0 0\n2 0 0\t1 0 0 0\n"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for every case: the last one has a single part, and the part_1 of the case before
    // it, which holds vertex 0, must not stay.
    const fs::path dir = scratch("baseline-grammar");
    for (size_t i = 0; i < c.parts.size(); ++i)
      std::ofstream(dir / ("part_" + std::to_string(i))) << c.parts[i];
    const fs::path out = dir.parent_path() / "baseline-grammar.out";
    ASSERT_EQ(run(std::string(BFS_BASELINE) + " " + dir.string() + " " + out.string()), 0);
    EXPECT_EQ(read_ids(out), c.reached);
  }
}

TEST(BenchBaseline, FailsOnAMissingDirectory) {
  // The emptied directory has no entry "nothing", while the directory for the output exists, so
  // the input path is the only fault.
  const fs::path dir = scratch("baseline-missing");
  EXPECT_NE(run(std::string(BFS_BASELINE) + " " + (dir / "nothing").string() + " " +
                (dir / "out").string() + " 2>/dev/null"),
            0);
}

}  // namespace
