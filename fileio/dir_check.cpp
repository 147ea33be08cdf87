#include "fileio/dir_check.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "fileio/connections.h"
#include "fileio/fail.h"

static std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    if (j > i) parts.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

// The path in a form where containment is a string prefix: with the local client it is made
// absolute and its existing part resolved (links, "..") through the file system; an installed
// client's paths are not local, so they are only normalised as written.
static std::string comparable(const char* path) {
  std::string p(path);
  std::vector<std::string> stack;
#ifndef OSTRIN_HDFS_SYSTEM
  if (p.empty() || p[0] != '/') {
    char* cwd = getcwd(nullptr, 0);
    if (cwd != nullptr) p = std::string(cwd) + "/" + p;
    free(cwd);
  }
  std::vector<std::string> parts = components(p);
  std::string base = "/";
  size_t used = 0;
  for (; used < parts.size(); ++used) {
    std::string next = (base == "/" ? "" : base) + "/" + parts[used];
    char* real = realpath(next.c_str(), nullptr);
    if (real == nullptr) break;
    base = real;
    free(real);
  }
  stack = components(base);
  parts.erase(parts.begin(), parts.begin() + static_cast<long>(used));
#else
  std::vector<std::string> parts = components(p);
#endif
  for (const std::string& c : parts) {
    if (c == ".") continue;
    if (c == "..") {
      if (!stack.empty()) stack.pop_back();
      continue;
    }
    stack.push_back(c);
  }
  std::string out = (p.empty() || p[0] != '/') ? "" : "/";
  for (size_t i = 0; i < stack.size(); ++i) out += (i > 0 ? "/" : "") + stack[i];
  return out;
}

static bool within(const std::string& inner, const std::string& outer) {
  if (inner == outer || outer == "/") return true;
  return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
         inner[outer.size()] == '/';
}

// Deleting an output that holds an input, or writing one inside an input, would destroy or
// pollute the data the run is about to read.
static bool overlaps(const char* in, const char* out) {
  std::string a = comparable(in), b = comparable(out);
  return within(a, b) || within(b, a);
}

// Steps on the output, with the connection open; it is closed unless the process ends.
static int checkOutput(hdfsFS fs, const char* out, bool print, bool overwrite) {
  if (hdfsExists(fs, out) == 0) {
    if (!overwrite) {
      if (print) fprintf(stderr, "Output path \"%s\" already exists!\n", out);
      hdfsDisconnect(fs);
      return -1;
    }
    if (hdfs_delete_path(fs, out) == -1) {
      if (print) fileio_fail("Error deleting %s!\n", out);
      fileio_exit();
    }
  }
  if (hdfsCreateDirectory(fs, out) == -1) {
    if (print) fileio_fail("Failed to create folder %s!\n", out);
    fileio_exit();
  }
  hdfsDisconnect(fs);
  return 0;
}

static int checkInputsThenOutput(const std::vector<const char*>& in, const char* out, bool print,
                                 bool overwrite) {
  hdfsFS fs = getHdfsFS();
  for (const char* path : in) {
    if (hdfsExists(fs, path) != 0) {
      if (print) fprintf(stderr, "Input path \"%s\" does not exist!\n", path);
      hdfsDisconnect(fs);
      return -1;
    }
  }
  for (const char* path : in) {
    if (overlaps(path, out)) {
      if (print) fprintf(stderr, "Output path \"%s\" overlaps input path \"%s\"!\n", out, path);
      hdfsDisconnect(fs);
      return -1;
    }
  }
  return checkOutput(fs, out, print, overwrite);
}

int dirCheck(const char* out, bool overwrite) {
  return checkOutput(getHdfsFS(), out, true, overwrite);
}

int dirCheck(const char* in, const char* out, bool print, bool overwrite) {
  return checkInputsThenOutput({in}, out, print, overwrite);
}

int dirCheck(std::vector<std::string> in, const char* out, bool print, bool overwrite) {
  std::vector<const char*> paths;
  paths.reserve(in.size());
  for (const std::string& s : in) paths.push_back(s.c_str());
  return checkInputsThenOutput(paths, out, print, overwrite);
}
