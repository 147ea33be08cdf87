#include "tests/hardening/job.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Far below the CTest timeout of every entry, far above what any job here needs.
constexpr int kDeadlineMs = 60000;
constexpr int kGraceMs = 5000;

// Each rank runs inside a shell that records the rank's output and exit status under $L; a rank
// that the launcher kills takes its shell with it and so leaves no status. The shell passes the
// rank's status on, so the launcher sees what it would see without it.
const char* const kRankWrapper =
    "\"$0\" \"$@\" >\"$L/out.$PMI_RANK\" 2>\"$L/err.$PMI_RANK\"; s=$?; echo $s "
    ">\"$L/status.$PMI_RANK\"; exit $s";

bool wait_for_exit(int pidfd, int ms) {
  pollfd p{pidfd, POLLIN, 0};
  int r;
  do r = poll(&p, 1, ms);
  while (r < 0 && errno == EINTR);
  return r > 0;
}

}  // namespace

std::string JobResult::statuses() const {
  std::string s;
  for (size_t r = 0; r < status.size(); ++r) {
    if (r > 0) s += ",";
    s += status[r] == kKilled ? "killed" : std::to_string(status[r]);
  }
  return s;
}

JobResult run_job(const std::string& program, const std::vector<std::string>& args, int workers,
                  const std::string& log_dir) {
  fs::create_directories(log_dir);
  JobResult result;

  std::vector<std::string> argv_s = {MPIEXEC,      "-n",   std::to_string(workers), "/bin/sh", "-c",
                                     kRankWrapper, program};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The workers see the test's environment plus the log directory; MPICH leaves a small
  // allocation at exit that no leak suppression can name.
  std::vector<std::string> env_s;
  std::string asan = "ASAN_OPTIONS=detect_leaks=0";
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0) {
      asan += ":" + std::string(*e + 13);
    } else if (std::strncmp(*e, "L=", 2) != 0) {
      env_s.push_back(*e);
    }
  }
  env_s.push_back(asan);
  env_s.push_back("L=" + log_dir);
  std::vector<char*> envp;
  for (std::string& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);

  const std::string launcher_log = log_dir + "/mpiexec";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, launcher_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // Its own process group, so that the deadline can end the launcher with all it started.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid;
  const int spawned = posix_spawn(&pid, MPIEXEC, &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << MPIEXEC << ": " << std::strerror(spawned);
    return result;
  }

  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    if (!wait_for_exit(pidfd, kDeadlineMs)) {
      result.hung = true;
      kill(-pid, SIGTERM);
      if (!wait_for_exit(pidfd, kGraceMs)) kill(-pid, SIGKILL);
    }
    close(pidfd);
  }
  int raw = 0;
  while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  result.launcher_status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  result.launcher_text = read_file(launcher_log);

  for (int r = 0; r < workers; ++r) {
    const std::string k = std::to_string(r);
    result.out.push_back(read_file(log_dir + "/out." + k));
    result.err.push_back(read_file(log_dir + "/err." + k));
    const std::string st = read_file(log_dir + "/status." + k);
    result.status.push_back(st.empty() ? JobResult::kKilled : std::atoi(st.c_str()));
  }
  return result;
}

std::string fresh_dir(const std::string& tag) {
  const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = tag;
  if (t != nullptr) name = std::string(t->test_suite_name()) + "." + t->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  const fs::path dir = fs::path(HARDENING_SCRATCH) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

std::vector<std::string> dir_names(const std::string& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return {"<absent>"};
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string describe_dir(const std::string& dir) {
  const std::vector<std::string> names = dir_names(dir);
  if (names.empty()) return "(empty)";
  std::string s;
  for (const std::string& n : names) s += (s.empty() ? "" : ", ") + n;
  return s;
}
