// bfs_baseline: the plainest answer to the reachability query, for the benchmark to beat.
//
//   bfs_baseline INPUT_DIR OUTPUT_FILE
//
// One thread reads every "part_*" file of INPUT_DIR (the query's line format), keeps each line's
// vertex id and neighbour ids in flat arrays (line i's neighbours are nbrs[first[i], first[i+1])),
// maps neighbour ids to line numbers, runs a BFS from vertex 0 along the neighbour entries and
// writes the id of every vertex reached, one "%d\n" line each (the query's result set when no
// vertex has id -1). Neighbour ids that no line holds lead nowhere. Block and worker fields are
// not needed and not read.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench/text_out.h"

struct Lines {
  std::vector<int32_t> id;
  std::vector<uint64_t> first{0};
  std::vector<int32_t> nbrs;
};

static double now_seconds() {
  using clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

// A field starts with an optionally signed decimal number (0 when it does not), as the query
// reads it; the rest of the field is ignored.
static const char* read_number(const char* p, const char* end, int32_t* out) {
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  bool neg = false;
  if (p < end && (*p == '-' || *p == '+')) neg = *p++ == '-';
  int64_t v = 0;
  while (p < end && static_cast<unsigned>(*p - '0') < 10) v = v * 10 + (*p++ - '0');
  *out = static_cast<int32_t>(neg ? -v : v);
  return p;
}

static const char* skip_spaces(const char* p, const char* end) {
  while (p < end && *p == ' ') ++p;
  return p;
}

static const char* skip_field(const char* p, const char* end) {
  while (p < end && *p != ' ') ++p;
  return p;
}

// "id block worker\tnbr skip block worker ..."; a line without a TAB has no neighbours.
static void parse_line(const char* p, const char* end, Lines& g) {
  int32_t v;
  p = skip_field(read_number(skip_spaces(p, end), end, &v), end);
  p = skip_field(skip_spaces(p, end), end);
  const char* tab = static_cast<const char*>(std::memchr(p, '\t', static_cast<size_t>(end - p)));
  g.id.push_back(v);
  if (tab != nullptr) {
    p = tab + 1;
    for (;;) {
      p = skip_spaces(p, end);
      if (p == end) break;
      int32_t u;
      p = skip_field(read_number(p, end, &u), end);
      g.nbrs.push_back(u);
      for (int k = 0; k < 3; ++k) p = skip_field(skip_spaces(p, end), end);
    }
  }
  g.first.push_back(g.nbrs.size());
}

[[noreturn]] static void fail(const std::string& what) {
  std::fprintf(stderr, "bfs_baseline: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

static uint64_t read_file(const std::string& path, std::vector<char>& buf, Lines& g) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) fail("cannot open " + path);
  size_t kept = 0;  // bytes of an unfinished line at the front of buf
  uint64_t total = 0;
  for (;;) {
    if (kept == buf.size()) buf.resize(2 * buf.size());
    const ssize_t n = ::read(fd, buf.data() + kept, buf.size() - kept);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("cannot read " + path);
    total += static_cast<uint64_t>(n);
    const char* begin = buf.data();
    const char* end = buf.data() + kept + n;
    if (n == 0) {
      if (begin < end) parse_line(begin, end, g);
      break;
    }
    for (const char* nl; (nl = static_cast<const char*>(
                              std::memchr(begin, '\n', static_cast<size_t>(end - begin))));
         begin = nl + 1)
      if (nl > begin) parse_line(begin, nl, g);
    kept = static_cast<size_t>(end - begin);
    std::memmove(buf.data(), begin, kept);
  }
  ::close(fd);
  return total;
}

// Rewrites every neighbour id as the line number that holds it, -1 for none. Dense ids (the
// generator's) go through a table; anything else through a sorted index.
static void resolve(Lines& g) {
  const size_t n = g.id.size();
  if (n == 0) return;
  const auto mm = std::minmax_element(g.id.begin(), g.id.end());
  const int64_t lo = *mm.first, hi = *mm.second;
  if (lo >= 0 && hi < static_cast<int64_t>(2 * n + 1024)) {
    std::vector<int32_t> at(static_cast<size_t>(hi) + 1, -1);
    for (size_t i = 0; i < n; ++i) at[static_cast<size_t>(g.id[i])] = static_cast<int32_t>(i);
    for (auto& u : g.nbrs) u = (u >= 0 && u <= hi) ? at[static_cast<size_t>(u)] : -1;
    return;
  }
  std::vector<std::pair<int32_t, int32_t>> index(n);
  for (size_t i = 0; i < n; ++i) index[i] = {g.id[i], static_cast<int32_t>(i)};
  std::sort(index.begin(), index.end());
  for (auto& u : g.nbrs) {
    const auto it = std::lower_bound(index.begin(), index.end(), std::make_pair(u, INT32_MIN));
    u = (it != index.end() && it->first == u) ? it->second : -1;
  }
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bfs_baseline INPUT_DIR OUTPUT_FILE\n");
    return 2;
  }
  const std::string dir = argv[1];
  const double t0 = now_seconds();

  std::vector<std::string> files;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) fail("cannot open " + dir);
  while (dirent* e = ::readdir(d))
    if (std::strncmp(e->d_name, "part_", 5) == 0) files.push_back(dir + "/" + e->d_name);
  ::closedir(d);
  std::sort(files.begin(), files.end());
  Lines g;
  uint64_t bytes = 0;
  std::vector<char> buf(size_t{16} << 20);
  for (const auto& f : files) bytes += read_file(f, buf, g);
  resolve(g);
  const double t1 = now_seconds();

  const size_t n = g.id.size();
  std::vector<int32_t> queue;
  queue.reserve(n);
  std::vector<char> seen(n, 0);
  for (size_t i = 0; i < n; ++i)
    if (g.id[i] == 0) {
      seen[i] = 1;
      queue.push_back(static_cast<int32_t>(i));
      break;
    }
  for (size_t head = 0; head < queue.size(); ++head) {
    const int32_t v = queue[head];
    for (uint64_t k = g.first[v]; k < g.first[v + 1]; ++k) {
      const int32_t u = g.nbrs[k];
      if (u >= 0 && !seen[u]) {
        seen[u] = 1;
        queue.push_back(u);
      }
    }
  }
  const double t2 = now_seconds();

  TextOut out(argv[2]);
  for (int32_t v : queue) {
    out.room(16);
    char* p = put_int(out.cursor(), g.id[v]);
    *p++ = '\n';
    out.advance_to(p);
  }
  out.close();
  const double t3 = now_seconds();

  std::printf("Input : %zu files, %llu bytes, %zu vertices, %zu neighbour entries\n", files.size(),
              static_cast<unsigned long long>(bytes), n, g.nbrs.size());
  std::printf("Load Time : %f seconds\n", t1 - t0);
  std::printf("BFS Time : %f seconds\n", t2 - t1);
  std::printf("Dump Time : %f seconds\n", t3 - t2);
  std::printf("#reached: %zu\n", queue.size());
  return 0;
}
