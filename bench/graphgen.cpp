// graphgen: writes partitioned inputs of the reachability query, one file "part_<w>" per worker.
//
//   graphgen grid --rows R --cols C --tile B --workers W --out DIR [--vertex-out DIR2] [--threads
//   T] graphgen rmat --scale S [--edge-factor 16] [--block-size 1000] [--seed 1] --workers W
//                 --out DIR [--vertex-out DIR2] [--threads T]
//
// A graph is held as an undirected CSR over internal indices, a label (the written id) per vertex,
// and blocks as contiguous runs of `members`. Every vertex lies in exactly one block and every
// block on one worker; a worker's file lists its blocks in ascending block id, the vertices of a
// block on consecutive lines. DIR2 gets the same graph and workers with every vertex its own block
// (block id = vertex id), the vertex-at-a-time way of running the engine.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numeric>
#include <queue>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/text_out.h"

struct Graph {
  uint32_t n = 0;
  std::vector<uint64_t> offs;     // n + 1 entries; neighbours of v are adj[offs[v], offs[v + 1])
  std::vector<uint32_t> adj;      // both ends of every edge
  std::vector<uint32_t> label;    // written vertex id
  std::vector<uint32_t> block;    // block of every vertex
  std::vector<uint32_t> members;  // vertices grouped by block, in line order
  std::vector<uint64_t> block_start;  // nblocks + 1 entries into members
  std::vector<uint32_t> block_worker;
};

static double now_seconds() {
  using clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

[[noreturn]] static void usage(const char* msg) {
  std::fprintf(stderr,
               "graphgen: %s\n"
               "usage: graphgen grid --rows R --cols C --tile B --workers W --out DIR"
               " [--vertex-out DIR2] [--threads T]\n"
               "       graphgen rmat --scale S [--edge-factor E] [--block-size K] [--seed X]"
               " --workers W --out DIR [--vertex-out DIR2] [--threads T]\n",
               msg);
  std::exit(2);
}

// splitmix64: seeds one independent stream per chunk of edges, so the graph does not depend on
// the thread count.
static uint64_t splitmix64(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

struct Xoshiro256 {
  uint64_t s[4];
  explicit Xoshiro256(uint64_t seed) {
    for (auto& w : s) w = splitmix64(seed);
  }
  static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t next() {
    const uint64_t result = rotl(s[1] * 5, 7) * 9;
    const uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return result;
  }
};

template <class F>
static void parallel_for(int threads, size_t count, F f) {
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (size_t i; (i = next.fetch_add(1)) < count;) f(i);
    });
  for (auto& th : pool) th.join();
}

// ---- grid ----------------------------------------------------------------------------------

// Row-major vertex ids; B x B tiles (smaller at the far edges) numbered row-major; tiles go to
// workers in contiguous bands of that order, balanced in tile count.
static void build_grid(Graph& g, uint32_t rows, uint32_t cols, uint32_t tile, int workers) {
  if (uint64_t{rows} * cols > 0x7fffffffULL) usage("grid too large for 32-bit ids");
  const uint32_t n = rows * cols;
  g.n = n;
  g.offs.assign(uint64_t{n} + 1, 0);
  g.adj.reserve(4 * uint64_t{n});
  for (uint32_t r = 0; r < rows; ++r)
    for (uint32_t c = 0; c < cols; ++c) {
      const uint32_t v = r * cols + c;
      if (r > 0) g.adj.push_back(v - cols);
      if (c > 0) g.adj.push_back(v - 1);
      if (c + 1 < cols) g.adj.push_back(v + 1);
      if (r + 1 < rows) g.adj.push_back(v + cols);
      g.offs[v + 1] = g.adj.size();
    }
  g.label.resize(n);
  std::iota(g.label.begin(), g.label.end(), 0u);

  const uint32_t tile_cols = (cols + tile - 1) / tile;
  const uint32_t tile_rows = (rows + tile - 1) / tile;
  const uint64_t tiles = uint64_t{tile_rows} * tile_cols;
  g.block.resize(n);
  g.members.reserve(n);
  g.block_start.assign(1, 0);
  g.block_worker.resize(tiles);
  for (uint64_t t = 0; t < tiles; ++t) {
    const uint32_t tr = static_cast<uint32_t>(t / tile_cols);
    const uint32_t tc = static_cast<uint32_t>(t % tile_cols);
    for (uint32_t r = tr * tile; r < std::min(rows, (tr + 1) * tile); ++r)
      for (uint32_t c = tc * tile; c < std::min(cols, (tc + 1) * tile); ++c) {
        g.block[r * cols + c] = static_cast<uint32_t>(t);
        g.members.push_back(r * cols + c);
      }
    g.block_start.push_back(g.members.size());
    g.block_worker[t] = static_cast<uint32_t>(t * workers / tiles);
  }
}

// ---- R-MAT ---------------------------------------------------------------------------------

// Graph500 R-MAT edges (a, b, c = 0.57, 0.19, 0.19), self-loops dropped, duplicates merged,
// every edge kept at both ends.
static void build_rmat_csr(Graph& g, int scale, int edge_factor, uint64_t seed, int threads) {
  const uint32_t n = uint32_t{1} << scale;
  const uint64_t m = uint64_t{static_cast<uint32_t>(edge_factor)} << scale;
  std::vector<uint32_t> src(m), dst(m);
  const uint64_t kChunk = uint64_t{1} << 16;
  const uint64_t chunks = (m + kChunk - 1) / kChunk;
  // Quadrant thresholds on a 32-bit uniform: a, a + b, a + b + c.
  const uint64_t t1 = static_cast<uint64_t>(0.57 * 4294967296.0);
  const uint64_t t2 = static_cast<uint64_t>(0.76 * 4294967296.0);
  const uint64_t t3 = static_cast<uint64_t>(0.95 * 4294967296.0);
  parallel_for(threads, chunks, [&](size_t ch) {
    Xoshiro256 rng(seed * 0x100000001b3ULL + ch);
    const uint64_t end = std::min(m, (ch + 1) * kChunk);
    for (uint64_t e = ch * kChunk; e < end; ++e) {
      uint32_t u = 0, v = 0;
      uint64_t bits = 0;
      for (int level = 0; level < scale; ++level) {
        if ((level & 1) == 0) bits = rng.next();
        const uint64_t r = (level & 1) ? (bits >> 32) : (bits & 0xffffffffULL);
        const uint32_t ub = r >= t2, vb = (r >= t1 && r < t2) || r >= t3;
        u = (u << 1) | ub;
        v = (v << 1) | vb;
      }
      src[e] = u;
      dst[e] = v;
    }
  });

  g.n = n;
  g.offs.assign(uint64_t{n} + 1, 0);
  for (uint64_t e = 0; e < m; ++e)
    if (src[e] != dst[e]) {
      ++g.offs[src[e] + 1];
      ++g.offs[dst[e] + 1];
    }
  for (uint32_t v = 0; v < n; ++v) g.offs[v + 1] += g.offs[v];
  g.adj.resize(g.offs[n]);
  {
    std::vector<uint64_t> fill(g.offs.begin(), g.offs.end() - 1);
    for (uint64_t e = 0; e < m; ++e)
      if (src[e] != dst[e]) {
        g.adj[fill[src[e]]++] = dst[e];
        g.adj[fill[dst[e]]++] = src[e];
      }
  }
  std::vector<uint32_t>().swap(src);
  std::vector<uint32_t>().swap(dst);

  // Sort and merge each list in parallel, then compact forward in place.
  std::vector<uint64_t> uniq(n);
  const size_t kRange = 4096;
  parallel_for(threads, (n + kRange - 1) / kRange, [&](size_t part) {
    const uint32_t lo = static_cast<uint32_t>(part * kRange);
    const uint32_t hi = static_cast<uint32_t>(std::min<size_t>(n, (part + 1) * kRange));
    for (uint32_t v = lo; v < hi; ++v) {
      uint32_t* b = g.adj.data() + g.offs[v];
      uint32_t* e = g.adj.data() + g.offs[v + 1];
      std::sort(b, e);
      uniq[v] = static_cast<uint64_t>(std::unique(b, e) - b);
    }
  });
  uint64_t out = 0;
  for (uint32_t v = 0; v < n; ++v) {
    const uint64_t from = g.offs[v];
    g.offs[v] = out;
    if (out != from) std::memmove(&g.adj[out], &g.adj[from], uniq[v] * sizeof(uint32_t));
    out += uniq[v];
  }
  g.offs[n] = out;
  g.adj.resize(out);
  g.adj.shrink_to_fit();
}

// Returns a vertex of highest degree in the largest connected component, and that size.
static std::pair<uint32_t, uint32_t> largest_component_root(const Graph& g) {
  std::vector<uint32_t> comp(g.n, UINT32_MAX);
  std::vector<uint32_t> queue(g.n);
  uint32_t best_size = 0, best_root = 0;
  for (uint32_t s = 0; s < g.n; ++s) {
    if (comp[s] != UINT32_MAX) continue;
    uint32_t head = 0, tail = 0, hub = s;
    queue[tail++] = s;
    comp[s] = s;
    while (head < tail) {
      const uint32_t v = queue[head++];
      if (g.offs[v + 1] - g.offs[v] > g.offs[hub + 1] - g.offs[hub]) hub = v;
      for (uint64_t i = g.offs[v]; i < g.offs[v + 1]; ++i)
        if (comp[g.adj[i]] == UINT32_MAX) {
          comp[g.adj[i]] = s;
          queue[tail++] = g.adj[i];
        }
    }
    if (tail > best_size) {
      best_size = tail;
      best_root = hub;
    }
  }
  return {best_root, best_size};
}

// Random labels, with label 0 on `root`.
static void permute_labels(Graph& g, uint32_t root, uint64_t seed) {
  g.label.resize(g.n);
  std::iota(g.label.begin(), g.label.end(), 0u);
  Xoshiro256 rng(seed ^ 0x5bd1e995ULL);
  for (uint32_t i = g.n - 1; i > 0; --i) std::swap(g.label[i], g.label[rng.next() % (i + 1)]);
  const uint32_t holder =
      static_cast<uint32_t>(std::find(g.label.begin(), g.label.end(), 0u) - g.label.begin());
  std::swap(g.label[holder], g.label[root]);
}

// Blocks grown by BFS from seeds taken in label order, each cut at `target` vertices; a search
// that runs dry before that goes on from the next free seed into the same block, so that small
// components and isolated vertices share blocks instead of forming one block each.
static void grow_blocks(Graph& g, uint32_t target) {
  std::vector<uint32_t> by_label(g.n);
  for (uint32_t v = 0; v < g.n; ++v) by_label[g.label[v]] = v;
  g.block.assign(g.n, UINT32_MAX);
  g.members.clear();
  g.members.reserve(g.n);
  g.block_start.assign(1, 0);
  uint32_t current = UINT32_MAX, size = 0;
  for (uint32_t seed : by_label) {
    if (g.block[seed] != UINT32_MAX) continue;
    if (current == UINT32_MAX || size == target) {
      if (current != UINT32_MAX) g.block_start.push_back(g.members.size());
      current = static_cast<uint32_t>(g.block_start.size() - 1);
      size = 0;
    }
    size_t head = g.members.size();
    g.block[seed] = current;
    g.members.push_back(seed);
    ++size;
    while (head < g.members.size() && size < target) {
      const uint32_t v = g.members[head++];
      for (uint64_t i = g.offs[v]; i < g.offs[v + 1] && size < target; ++i) {
        const uint32_t u = g.adj[i];
        if (g.block[u] != UINT32_MAX) continue;
        g.block[u] = current;
        g.members.push_back(u);
        ++size;
      }
    }
  }
  if (g.n > 0) g.block_start.push_back(g.members.size());
}

// Largest blocks first, each to the worker with the least text so far (vertices plus neighbour
// entries measure it).
static void assign_by_size(Graph& g, int workers) {
  const size_t nb = g.block_start.size() - 1;
  std::vector<uint64_t> weight(nb, 0);
  for (size_t b = 0; b < nb; ++b)
    for (uint64_t i = g.block_start[b]; i < g.block_start[b + 1]; ++i) {
      const uint32_t v = g.members[i];
      weight[b] += 1 + g.offs[v + 1] - g.offs[v];
    }
  std::vector<uint32_t> order(nb);
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return weight[a] > weight[b]; });
  using Load = std::pair<uint64_t, int>;
  std::priority_queue<Load, std::vector<Load>, std::greater<Load>> least;
  for (int w = 0; w < workers; ++w) least.push({0, w});
  g.block_worker.assign(nb, 0);
  for (uint32_t b : order) {
    Load l = least.top();
    least.pop();
    g.block_worker[b] = static_cast<uint32_t>(l.second);
    l.first += weight[b];
    least.push(l);
  }
}

// ---- output --------------------------------------------------------------------------------

static void make_dirs(const std::string& dir) {
  for (size_t pos = 1; pos <= dir.size(); ++pos) {
    if (pos < dir.size() && dir[pos] != '/') continue;
    const std::string prefix = dir.substr(0, pos);
    if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) {
      std::fprintf(stderr, "cannot create %s: %s\n", prefix.c_str(), std::strerror(errno));
      std::exit(1);
    }
  }
}

// Part files of an earlier run with more workers would be read by the baseline, so they go.
static void clear_part_files(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  while (dirent* e = ::readdir(d))
    if (std::strncmp(e->d_name, "part_", 5) == 0) ::unlink((dir + "/" + e->d_name).c_str());
  ::closedir(d);
}

static uint64_t write_part(const Graph& g, const std::vector<uint32_t>& blocks, int w,
                           bool per_vertex, const std::string& dir) {
  TextOut out(dir + "/part_" + std::to_string(w));
  // One entry is at most four numbers of 10 digits and four separators.
  constexpr size_t kEntry = 48;
  for (uint32_t b : blocks)
    for (uint64_t i = g.block_start[b]; i < g.block_start[b + 1]; ++i) {
      const uint32_t v = g.members[i];
      out.room(kEntry);
      char* p = out.cursor();
      p = put_uint(p, g.label[v]);
      *p++ = ' ';
      p = put_uint(p, per_vertex ? g.label[v] : b);
      *p++ = ' ';
      p = put_uint(p, static_cast<uint32_t>(w));
      *p++ = '\t';
      for (uint64_t k = g.offs[v]; k < g.offs[v + 1]; ++k) {
        const uint32_t u = g.adj[k];
        out.advance_to(p);
        out.room(kEntry);
        p = out.cursor();
        if (k != g.offs[v]) *p++ = ' ';
        p = put_uint(p, g.label[u]);
        *p++ = ' ';
        *p++ = '0';
        *p++ = ' ';
        p = put_uint(p, per_vertex ? g.label[u] : g.block[u]);
        *p++ = ' ';
        p = put_uint(p, g.block_worker[g.block[u]]);
      }
      *p++ = '\n';
      out.advance_to(p);
    }
  out.close();
  return out.bytes_written();
}

static void write_all(const Graph& g, int workers, int threads, const std::string& dir,
                      const std::string& vertex_dir) {
  std::vector<std::vector<uint32_t>> blocks_of(workers);
  for (uint32_t b = 0; b + 1 < g.block_start.size(); ++b) blocks_of[g.block_worker[b]].push_back(b);
  std::vector<std::string> dirs{dir};
  if (!vertex_dir.empty()) dirs.push_back(vertex_dir);
  for (const auto& d : dirs) {
    make_dirs(d);
    clear_part_files(d);
  }
  std::vector<uint64_t> bytes(dirs.size() * workers);
  parallel_for(threads, bytes.size(), [&](size_t task) {
    const size_t which = task / workers;
    const int w = static_cast<int>(task % workers);
    bytes[task] = write_part(g, blocks_of[w], w, which == 1, dirs[which]);
  });
  for (size_t which = 0; which < dirs.size(); ++which) {
    uint64_t total = 0, largest = 0;
    for (int w = 0; w < workers; ++w) {
      total += bytes[which * workers + w];
      largest = std::max(largest, bytes[which * workers + w]);
    }
    std::printf("%s: %d part files, %llu bytes (largest part %llu)\n", dirs[which].c_str(), workers,
                static_cast<unsigned long long>(total), static_cast<unsigned long long>(largest));
  }
}

int main(int argc, char** argv) {
  if (argc < 2) usage("missing graph kind");
  const std::string kind = argv[1];
  std::map<std::string, std::string> opt;
  for (int i = 2; i < argc; i += 2) {
    if (std::strncmp(argv[i], "--", 2) != 0 || i + 1 >= argc) usage("malformed options");
    opt[argv[i] + 2] = argv[i + 1];
  }
  auto num = [&](const char* key, long long fallback, long long lo, long long hi) {
    const auto it = opt.find(key);
    if (it == opt.end()) {
      if (fallback < 0) usage((std::string("missing --") + key).c_str());
      return fallback;
    }
    char* end = nullptr;
    const long long v = std::strtoll(it->second.c_str(), &end, 10);
    if (*end != '\0' || v < lo || v > hi) usage((std::string("bad --") + key).c_str());
    return v;
  };
  auto str = [&](const char* key, bool required) {
    const auto it = opt.find(key);
    if (it == opt.end()) {
      if (required) usage((std::string("missing --") + key).c_str());
      return std::string();
    }
    return it->second;
  };

  const int workers = static_cast<int>(num("workers", -1, 1, 1 << 20));
  const std::string dir = str("out", true);
  const std::string vertex_dir = str("vertex-out", false);
  const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
  const int threads = static_cast<int>(num("threads", std::min(8u, hw), 1, 1024));
  const double t0 = now_seconds();

  Graph g;
  if (kind == "grid") {
    const auto rows = static_cast<uint32_t>(num("rows", -1, 1, 0x7fffffff));
    const auto cols = static_cast<uint32_t>(num("cols", -1, 1, 0x7fffffff));
    const auto tile = static_cast<uint32_t>(num("tile", -1, 1, 0x7fffffff));
    build_grid(g, rows, cols, tile, workers);
    std::printf("grid %ux%u, %ux%u tiles: %u vertices, %llu edges, %zu blocks\n", rows, cols, tile,
                tile, g.n, static_cast<unsigned long long>(g.adj.size() / 2),
                g.block_start.size() - 1);
  } else if (kind == "rmat") {
    const int scale = static_cast<int>(num("scale", -1, 1, 30));
    const int edge_factor = static_cast<int>(num("edge-factor", 16, 1, 1024));
    const auto target = static_cast<uint32_t>(num("block-size", 1000, 1, 0x7fffffff));
    const auto seed = static_cast<uint64_t>(num("seed", 1, 0, INT64_MAX));
    build_rmat_csr(g, scale, edge_factor, seed, threads);
    const auto root = largest_component_root(g);
    permute_labels(g, root.first, seed);
    grow_blocks(g, target);
    assign_by_size(g, workers);
    std::printf(
        "rmat scale %d, edge factor %d: %u vertices, %llu edges, largest component %u, "
        "%zu blocks of up to %u\n",
        scale, edge_factor, g.n, static_cast<unsigned long long>(g.adj.size() / 2), root.second,
        g.block_start.size() - 1, target);
  } else {
    usage("graph kind must be grid or rmat");
  }
  const double t1 = now_seconds();
  write_all(g, workers, threads, dir, vertex_dir);
  std::printf("built in %.2f s, written in %.2f s\n", t1 - t0, now_seconds() - t1);
  return 0;
}
