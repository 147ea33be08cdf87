#include "tools/upload.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fileio/connections.h"
#include "fileio/dir_check.h"
#include "fileio/line_reader.h"
#include "fileio/line_writer.h"
#include "hdfs/hdfs.h"

// An installed client's directory is no local path, so only the local client's uploads can
// replace their own source.
#ifndef OSTRIN_HDFS_SYSTEM
namespace {

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};

std::unique_ptr<char, FreeDeleter> resolved(const char* path) {
  // The client reads "file/" as "file", where realpath would find nothing to resolve.
  std::string named(path);
  while (named.size() > 1 && named.back() == '/') named.pop_back();
  return std::unique_ptr<char, FreeDeleter>(realpath(named.c_str(), nullptr));
}

// True when localPath, resolved through symbolic links, is dir or lies below it. A path that
// does not resolve exists nowhere, so nothing can lie inside it.
bool liesInside(const char* localPath, const char* dir) {
  std::unique_ptr<char, FreeDeleter> file = resolved(localPath);
  std::unique_ptr<char, FreeDeleter> root = resolved(dir);
  if (!file || !root) return false;
  size_t len = std::strlen(root.get());
  if (std::strncmp(file.get(), root.get(), len) != 0) return false;
  // "/" ends in its own separator; any other root must be followed by one (or end the path).
  return root.get()[len - 1] == '/' || file.get()[len] == '\0' || file.get()[len] == '/';
}

}  // namespace
#endif

int uploadTextFile(const char* localPath, const char* hdfsDir, bool overwrite) {
#ifndef OSTRIN_HDFS_SYSTEM
  if (liesInside(localPath, hdfsDir)) {
    std::fprintf(stderr, "Input file \"%s\" lies inside output path \"%s\"!\n", localPath, hdfsDir);
    return -1;
  }
#endif
  // The local file first: one that cannot be read ends the upload before the check deletes or
  // creates anything.
  hdfsFS localFs = getlocalFS();
  hdfsFile in = getRHandle(localPath, localFs);
  if (dirCheck(hdfsDir, overwrite) == -1) {
    hdfsCloseFile(localFs, in);
    hdfsDisconnect(localFs);
    return -1;
  }

  hdfsFS fs = getHdfsFS();
  // Both are large (the reader holds a 64 KiB chunk) and must end in a fixed order below.
  auto reader = std::make_unique<LineReader>(localFs, in);
  auto writer = std::make_unique<LineWriter>(hdfsDir, fs, -1);
  while (!(reader->chunk_pos == reader->chunk_len && reader->last_chunk)) {
    reader->readLine();
    writer->writeLine(reader->line, reader->line_len);
  }
  hdfsCloseFile(localFs, in);
  reader.reset();
  writer.reset();
  hdfsDisconnect(localFs);
  hdfsDisconnect(fs);
  return 0;
}

void put(const char* localPath, const char* hdfsDir) { uploadTextFile(localPath, hdfsDir, false); }

void putf(const char* localPath, const char* hdfsDir) { uploadTextFile(localPath, hdfsDir, true); }
