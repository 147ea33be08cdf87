// The query on three simulated hosts of two workers each, as a cluster runs it: mpiexec on the
// first host places the workers with a host file and starts the other hosts' proxies through the
// ssh stand-in tests/cluster/launch; every worker talks TCP only. Each CTest entry runs one case
// inside tests/cluster/hosts, which makes the hosts, passes them in CLUSTER_* variables and
// removes them afterwards; the whole job runs under a deadline so that a hung one is reported and
// ended instead of outliving the entry.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/reach/test_graph.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kWorkers = 6;
constexpr int kJobDeadlineMs = 150000;
// The settings that the README gives for cluster runs.
const char* const kTransport = "-genv UCX_TLS tcp,self -genv UCX_NET_DEVICES eth0";
const char* const kKeepAlive = "LAUNCH_ALIVE_INTERVAL=1 LAUNCH_ALIVE_COUNT_MAX=5";

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? "" : v;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string quote(const std::string& s) { return "'" + s + "'"; }

fs::path scratch() {
  const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(t->test_suite_name()) + "." + t->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  const fs::path dir = fs::path(CLUSTER_SCRATCH) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string fixture(const std::string& args) { return quote(env("CLUSTER_FIXTURE")) + " " + args; }

// What a shell command printed; empty when it failed.
std::string output_of(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

long long link_bytes(int host) {
  return std::atoll(
      output_of(fixture("bytes " + env("CLUSTER_ID") + " " + std::to_string(host))).c_str());
}

// Processes left on any host, waited for a moment: killed workers take a little while to go.
std::string processes_left() {
  std::string left;
  for (int i = 0; i < 50; ++i) {
    left = output_of(fixture("pids " + env("CLUSTER_ID")));
    if (left.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  if (left.empty()) return left;
  return output_of("ps -o pid=,args= -p \"$(echo " + left + " | tr ' ' ',')\"");
}

struct Job {
  pid_t pid = -1;
  int pidfd = -1;
  fs::path logs;
  int status = -1;  // mpiexec's; 128 + signal when a signal ended it
  bool hung = false;

  std::string launcher_text() const { return slurp(logs / "mpiexec"); }
  std::string out(int rank) const { return slurp(logs / ("out." + std::to_string(rank))); }
};

// Starts `program args` on the three hosts, two workers each, from the first host; each rank's
// output lands in logs/out.RANK and err.RANK, mpiexec's own in logs/mpiexec.
Job start_cluster_job(const std::string& program, const std::string& args, const fs::path& logs) {
  fs::create_directories(logs);
  const std::string cmd =
      fixture("exec " + env("CLUSTER_ID") + " 0 env " + kKeepAlive + " " MPIEXEC " -f " +
              quote(env("CLUSTER_HOSTFILE")) + " -n " + std::to_string(kWorkers) +
              " -ppn 2 -launcher ssh -launcher-exec " + quote(env("CLUSTER_LAUNCHER")) + " " +
              kTransport + " -outfile-pattern " + quote((logs / "out.%r").string()) +
              " -errfile-pattern " + quote((logs / "err.%r").string()) + " " + program + " " +
              args + " >" + quote((logs / "mpiexec").string()) + " 2>&1 </dev/null");
  std::vector<std::string> argv_s = {"/bin/sh", "-c", cmd};
  std::vector<char*> argv;
  for (std::string& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  Job j;
  j.logs = logs;
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  if (posix_spawn(&j.pid, "/bin/sh", nullptr, &attr, argv.data(), environ) != 0) j.pid = -1;
  posix_spawnattr_destroy(&attr);
  if (j.pid > 0) j.pidfd = static_cast<int>(syscall(SYS_pidfd_open, j.pid, 0));
  return j;
}

// Waits up to `ms` for the job; past that ends it and marks it hung.
void finish(Job& j, int ms) {
  if (j.pid <= 0) {
    ADD_FAILURE() << "cannot start the job";
    return;
  }
  pollfd p{j.pidfd, POLLIN, 0};
  int r;
  do r = poll(&p, 1, ms);
  while (r < 0 && errno == EINTR);
  if (r <= 0) {
    j.hung = true;
    kill(-j.pid, SIGKILL);
  }
  close(j.pidfd);
  int raw = 0;
  while (waitpid(j.pid, &raw, 0) < 0 && errno == EINTR) {
  }
  j.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

Job run_cluster_job(const std::string& program, const std::string& args, const fs::path& logs) {
  Job j = start_cluster_job(program, args, logs);
  finish(j, kJobDeadlineMs);
  return j;
}

// The same query with all six workers on this machine's own network, as every other test runs.
int run_one_host(const fs::path& in, const fs::path& out, const fs::path& logs) {
  fs::create_directories(logs);
  const std::string cmd = MPIEXEC " -n " + std::to_string(kWorkers) + " " REACH_RUNNER " " +
                          quote(in.string()) + " " + quote(out.string()) + " >" +
                          quote((logs / "mpiexec").string()) + " 2>&1";
  const int raw = std::system(cmd.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// graphgen ARGS for six workers into dir, with every vertex its own block when `per_vertex`.
void generate(const std::string& args, bool per_vertex, const fs::path& dir) {
  const std::string to = quote(dir.string());
  const std::string cmd =
      GRAPHGEN " " + args + " --workers " + std::to_string(kWorkers) +
      (per_vertex ? " --out " + quote(dir.string() + ".blocks") + " --vertex-out " + to
                  : " --out " + to) +
      " >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

std::string result_text(const std::vector<int>& ids) {
  std::string s;
  for (int id : ids) s += std::to_string(id) + "\n";
  return s;
}

bool has_line(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0 || text.find("\n" + start) != std::string::npos;
}

int supersteps(const std::string& report) {
  int steps = 0;
  std::istringstream in(report);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Superstep ", 0) == 0) steps = std::max(steps, std::atoi(line.c_str() + 10));
  }
  return steps;
}

struct QueryGraph {
  const char* name;
  const char* graphgen;  // its arguments but the worker count and the output
  bool per_vertex;
};

// Each graph as blocks and, for the grid, vertex-at-a-time as well: the latter runs one superstep
// per grid step, so that every superstep's collectives cross the links hundreds of times.
const QueryGraph kGraphs[] = {
    {"grid", "grid --rows 120 --cols 90 --tile 10", false},
    {"grid-vertex", "grid --rows 120 --cols 90 --tile 10", true},
    {"rmat", "rmat --scale 11 --block-size 64", false},
};

// MPICH 4.0 over UCX's TCP transport alone hangs in MPI_Finalize in a good share of the runs,
// even a bare init, barrier and finalize on one machine: ranks that have closed their endpoints
// wait in the launcher's barrier while others still wait for them to answer the close. Whether a
// job hung there: rank 0 wrote its closing report (all workers are past the teardown barrier)
// and the job did not end in the 20 s after.
bool finish_or_hang_in_finalize(Job& j) {
  for (int i = 0; i < kJobDeadlineMs / 100; ++i) {
    pollfd p{j.pidfd, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) break;
    if (has_line(j.out(0), "Dump Time")) {
      finish(j, 20000);
      return j.hung;
    }
  }
  finish(j, 0);
  return false;
}

TEST(Cluster, QueryGivesTheOneHostResultAndThePlainBfs) {
  const fs::path root = scratch();
  std::vector<std::string> finalize_hangs;
  for (const QueryGraph& q : kGraphs) {
    SCOPED_TRACE(q.name);
    const fs::path in = root / q.name / "in", one = root / q.name / "one-host",
                   three = root / q.name / "three-hosts";
    generate(q.graphgen, q.per_vertex, in);
    ASSERT_EQ(run_one_host(in, one, root / q.name / "one-host-log"), 0);

    std::vector<long long> before;
    for (int h = 0; h < 3; ++h) before.push_back(link_bytes(h));
    Job j = start_cluster_job(REACH_RUNNER, quote(in.string()) + " " + quote(three.string()),
                              root / q.name / "log");
    if (finish_or_hang_in_finalize(j)) {
      finalize_hangs.push_back(q.name);
    } else {
      ASSERT_FALSE(j.hung) << j.launcher_text();
      ASSERT_EQ(j.status, 0) << j.launcher_text();
    }

    const std::vector<std::vector<int>> expected =
        reached_per_worker(read_parts(in.string(), kWorkers), 0);
    for (int w = 0; w < kWorkers; ++w) {
      const std::string part = "part_" + std::to_string(w);
      EXPECT_EQ(slurp(three / part), slurp(one / part)) << part;
      EXPECT_EQ(slurp(three / part), result_text(expected[w])) << part;
    }
    // Rank 0 marks a complete result after the last barrier, before MPI_Finalize.
    EXPECT_TRUE(fs::exists(three / "_SUCCESS"));
    EXPECT_TRUE(fs::exists(one / "_SUCCESS"));

    // Every superstep each host's two workers exchange framed streams with the four workers of
    // the other hosts and join three reductions: at least 16 segments of 66 bytes or more cross
    // its link. The proxies' own traffic is a few kilobytes for the whole job.
    const int steps = supersteps(j.out(0));
    EXPECT_GT(steps, 0);
    for (int h = 0; h < 3; ++h) {
      const long long crossed = link_bytes(h) - before[h];
      std::cout << "[cluster] " << q.name << ": " << steps << " supersteps, host " << h
                << " link carried " << crossed << " bytes\n";
      EXPECT_GE(crossed, 16LL * 66 * steps) << "host " << h;
    }
  }
  EXPECT_EQ(processes_left(), "");
  if (!HasFailure()) fs::remove_all(root);
  // The results and the traffic were checked all the same; only the exit status is not known.
  if (!finalize_hangs.empty()) {
    std::string which;
    for (const std::string& n : finalize_hangs) which += " " + n;
    GTEST_SKIP() << "complete results, but MPI_Finalize hung over UCX's TCP transport on:" << which;
  }
}

// Vertex-at-a-time on a long grid: one superstep per grid step, so the job is still computing
// when a worker or a host goes.
void long_running_input(const fs::path& in) {
  generate("grid --rows 600 --cols 600 --tile 10", true, in);
}

TEST(Cluster, KilledWorkerEndsTheJobOnEveryHost) {
  const fs::path root = scratch();
  long_running_input(root / "in");
  // Rank 3 is the second host's second worker; the driver's hook kills it at superstep 3.
  const Job j = run_cluster_job(
      DRIVER, quote((root / "in").string()) + " " + quote((root / "out").string()) + " --kill 3 3",
      root / "log");
  ASSERT_FALSE(j.hung) << j.launcher_text();
  EXPECT_NE(j.status, 0);
  EXPECT_TRUE(has_line(j.out(0), "Superstep 2 done"));
  EXPECT_FALSE(has_line(j.out(0), "Superstep 3 done"));
  EXPECT_FALSE(has_line(j.out(0), "Dump Time"));
  EXPECT_FALSE(fs::exists(root / "out" / "_SUCCESS"));
  EXPECT_EQ(processes_left(), "");
  if (!HasFailure()) fs::remove_all(root);
}

TEST(Cluster, CutOffHostEndsTheJobWithinAMinute) {
  const fs::path root = scratch();
  long_running_input(root / "in");
  Job j = start_cluster_job(REACH_RUNNER,
                            quote((root / "in").string()) + " " + quote((root / "out").string()),
                            root / "log");
  // Cut the third host once the supersteps run; the query needs 1200.
  bool running = false;
  for (int i = 0; i < 600 && !running; ++i) {
    running = has_line(j.out(0), "Superstep 20 done");
    if (!running) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(running) << j.launcher_text();
  ASSERT_EQ(std::system(fixture("cut " + env("CLUSTER_ID") + " 2").c_str()), 0);
  const auto cut = std::chrono::steady_clock::now();
  finish(j, 90000);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - cut).count();
  std::cout << "[cluster] host 2 cut at superstep " << supersteps(j.out(0)) << ": job "
            << (j.hung ? "HUNG" : "ended") << " after " << seconds << " s with status " << j.status
            << "\n";
  ASSERT_FALSE(j.hung) << j.launcher_text();
  EXPECT_LE(seconds, 60.0);
  EXPECT_NE(j.status, 0);
  const std::string third = env("CLUSTER_HOSTS").substr(env("CLUSTER_HOSTS").rfind(' ') + 1);
  EXPECT_NE(j.launcher_text().find("lost peer " + third), std::string::npos) << j.launcher_text();
  EXPECT_FALSE(has_line(j.out(0), "Dump Time"));
  EXPECT_FALSE(fs::exists(root / "out" / "_SUCCESS"));
  EXPECT_EQ(processes_left(), "");
  if (!HasFailure()) fs::remove_all(root);
}

}  // namespace
