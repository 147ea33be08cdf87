// Helpers of the file-access tests: a private temporary directory per fixture and plain stdio
// access to files, independent of the client under test.
#ifndef OSTRIN_TESTS_FILEIO_TEST_FILES_H_
#define OSTRIN_TESTS_FILEIO_TEST_FILES_H_

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

struct TempDir {
  std::string path;

  TempDir() {
    char name[] = "/tmp/ostrin-fileio-XXXXXX";
    if (mkdtemp(name) == nullptr) abort();
    path = name;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

inline void writeFile(const std::string& path, const std::string& content) {
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) abort();
  if (!content.empty() && fwrite(content.data(), 1, content.size(), f) != content.size()) abort();
  fclose(f);
}

inline std::string readFile(const std::string& path) {
  std::string content;
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return "<missing>";
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) content.append(buf, n);
  fclose(f);
  return content;
}

inline bool pathExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

inline bool isDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Bytes that differ from position to position and from file to file, so that a misplaced or
// repeated piece shows.
inline std::string patterned(size_t n, unsigned seed) {
  std::string s(n, '\0');
  unsigned x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    s[i] = static_cast<char>('a' + (x >> 16) % 26);
  }
  return s;
}

// A regular expression that matches exactly the given text and nothing around it, for checking
// a process's whole standard error.
inline std::string exactly(const std::string& text) {
  std::string re = "^";
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) re += '\\';
    re += c;
  }
  return re + "$";
}

#endif  // OSTRIN_TESTS_FILEIO_TEST_FILES_H_
