#include "fileio/dir_check.h"

#include <unistd.h>

#include <cerrno>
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

// A path without its scheme and authority ("hdfs://host:9000", "file:") and without trailing
// slashes: an installed client takes URIs beside plain paths and names listing entries by full
// URI, and every check reaches the one name node, so only the path tells two names apart.
static std::string pathPart(const char* name) {
  std::string p(name);
  const size_t colon = p.find(':');
  if (colon != std::string::npos && colon > 0 && p.find('/') > colon) {
    p.erase(0, colon + 1);
    if (p.compare(0, 2, "//") == 0) {
      const size_t path = p.find('/', 2);
      p = path == std::string::npos ? "/" : p.substr(path);
    }
  }
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// The path in a form where containment is a string prefix: with the local client it is made
// absolute and its existing part resolved (links, "..") through the file system; an installed
// client's paths are not local, so they are only normalised as written, a URI by its path.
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
  p = pathPart(path);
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

// Why an existing output may not be replaced, or "" when it holds nothing that a run or an upload
// did not write there: at its top level only files named part_* and _SUCCESS. Ends the process
// when the listing fails.
static std::string foreignContent(hdfsFS fs, const char* out, bool print) {
  int n = 0;
  errno = 0;
  hdfsFileInfo* entries = hdfsListDirectory(fs, out, &n);
  if (entries == nullptr) {
    // An installed client answers an empty directory with null and errno 0.
    if (errno == 0) return "";
    if (errno == ENOTDIR) return "is a file, not a directory";
    if (print) fileio_fail("Failed to list %s!\n", out);
    fileio_exit();
  }
  const std::string self = pathPart(out);
  std::string why;
  for (int i = 0; i < n && why.empty(); ++i) {
    const std::string entry = pathPart(entries[i].mName);
    // An installed client lists a file as the one entry naming the file itself.
    if (entry == self ||
        (self[0] != '/' && entry.size() > self.size() &&
         entry.compare(entry.size() - self.size() - 1, std::string::npos, "/" + self) == 0)) {
      why = "is a file, not a directory";
      break;
    }
    const std::string name = entry.substr(entry.rfind('/') + 1);
    if (entries[i].mKind == kObjectKindDirectory) {
      why = "holds the directory \"" + name + "\"";
    } else if (name != "_SUCCESS" && name.compare(0, 5, "part_") != 0) {
      why = "holds \"" + name + "\", which is not a part file or _SUCCESS";
    }
  }
  hdfsFreeFileInfo(entries, n);
  return why;
}

// Steps on the output, with the connection open; it is closed unless the process ends.
static int checkOutput(hdfsFS fs, const char* out, bool print, bool overwrite) {
  if (hdfsExists(fs, out) == 0) {
    if (!overwrite) {
      if (print) fprintf(stderr, "Output path \"%s\" already exists!\n", out);
      hdfsDisconnect(fs);
      return -1;
    }
    // Replacing deletes everything below the path: only what this system writes may go.
    const std::string why = foreignContent(fs, out, print);
    if (!why.empty()) {
      if (print) fprintf(stderr, "Output path \"%s\" %s: not replacing it!\n", out, why.c_str());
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
