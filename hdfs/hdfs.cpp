// The local HDFS client: every connection serves the local file system, one namespace for all.
// System errors stop at this file: each call is retried here when a signal interrupts it or when
// it moves fewer bytes than asked, and any other failure becomes the interface's failure result.
// Small writes are gathered in a per-file buffer so that line-at-a-time writers do not cost one
// system call per line; requests of a buffer's size or more go straight to the file.
// Paths are taken as a cluster client takes them: repeated and trailing slashes name the same
// path as one slash and none, so "dir/file/" is the plain file "dir/file".
#include "hdfs/hdfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hdfs/hdfs_fault.h"

struct HdfsConnection {
  std::string host;
  tPort port;
};

struct HdfsOpenFile {
  int fd;
  bool readable;
  bool writable;
  // Set once gathered bytes could not be written: they are lost, so every later write, flush
  // and close of this file reports failure.
  bool failed = false;
  std::unique_ptr<char[]> gather;  // allocated at the first small write
  int gathered = 0;
};

static const int kGatherSize = 65536;

// The errno boundary: repeats a system call that a signal interrupted and returns its result,
// -1 for any other failure.
template <class Call>
static long sys(Call call) {
  long r;
  do {
    r = static_cast<long>(call());
  } while (r == -1 && errno == EINTR);
  return r;
}

// The path that the file system is asked about. The kernel would refuse "dir/file/" for a plain
// file, and would follow a link named "link/", where the client means the link itself.
static std::string client_path(const char* path) {
  std::string p;
  for (const char* c = path; *c != '\0'; ++c) {
    if (*c != '/' || p.empty() || p.back() != '/') p += *c;
  }
  if (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

static bool read_dir_entries(DIR* dir, std::vector<std::string>& names) {
  for (;;) {
    errno = 0;
    dirent* e = readdir(dir);
    if (e == nullptr) return errno == 0;
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  }
}

// ---- test-only failure seam ----

struct PendingFault {
  int skip = 0;
  int count = 0;
};
static PendingFault pending_faults[HDFS_OP_LIST_DIRECTORY + 1];

static bool empty_listing_null = false;

void hdfs_fail_next(HdfsOp op, int skip, int count) { pending_faults[op] = {skip, count}; }

void hdfs_list_empty_as_null(bool on) { empty_listing_null = on; }

void hdfs_fault_reset() {
  for (PendingFault& f : pending_faults) f = PendingFault();
  empty_listing_null = false;
}

static bool injected(HdfsOp op) {
  PendingFault& f = pending_faults[op];
  if (f.count <= 0) return false;
  if (f.skip > 0) {
    --f.skip;
    return false;
  }
  --f.count;
  return true;
}

// ---- plain system-call helpers ----

static bool write_all(int fd, const char* p, size_t len) {
  while (len > 0) {
    long n = sys([&] { return write(fd, p, len); });
    if (n <= 0) return false;
    p += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

static bool is_directory(const char* path) {
  struct stat st;
  return sys([&] { return stat(path, &st); }) == 0 && S_ISDIR(st.st_mode);
}

static bool drain(HdfsOpenFile* f) {
  if (f->failed) return false;
  if (f->gathered == 0) return true;
  bool ok = write_all(f->fd, f->gather.get(), static_cast<size_t>(f->gathered));
  f->gathered = 0;
  f->failed = !ok;
  return ok;
}

static int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
  return sys([&] { return remove(path); }) == 0 ? 0 : -1;
}

// ---- the interface ----

hdfsFS hdfsConnect(const char* host, tPort port) {
  if (injected(HDFS_OP_CONNECT)) return nullptr;
  return new HdfsConnection{host ? host : "", port};
}

int hdfsDisconnect(hdfsFS fs) {
  if (fs == nullptr) return -1;
  delete fs;
  return 0;
}

hdfsFile hdfsOpenFile(hdfsFS fs, const char* path, int flags, int, short, tSize) {
  if (fs == nullptr || path == nullptr) return nullptr;
  if (injected(HDFS_OP_OPEN)) return nullptr;
  int mode;
  switch (flags & O_ACCMODE) {
    case O_RDONLY:
      mode = O_RDONLY;  // never creates: a missing input is a failure, not an empty file
      break;
    case O_WRONLY:
      mode = O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case O_RDWR:
      mode = O_RDWR | O_CREAT;
      break;
    default:
      return nullptr;
  }
  const std::string at = client_path(path);
  int fd = static_cast<int>(sys([&] { return open(at.c_str(), mode | O_CLOEXEC, 0666); }));
  if (fd < 0) return nullptr;
  struct stat st;
  if (sys([&] { return fstat(fd, &st); }) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  HdfsOpenFile* f = new HdfsOpenFile;
  f->fd = fd;
  f->readable = (flags & O_ACCMODE) != O_WRONLY;
  f->writable = (flags & O_ACCMODE) != O_RDONLY;
  return f;
}

int hdfsCloseFile(hdfsFS fs, hdfsFile file) {
  if (fs == nullptr || file == nullptr) return -1;
  bool ok = !injected(HDFS_OP_CLOSE);
  if (ok && file->writable) ok = drain(file);
  // close is not repeated on EINTR: Linux releases the descriptor even then.
  if (close(file->fd) != 0) ok = false;
  delete file;
  return ok ? 0 : -1;
}

tSize hdfsRead(hdfsFS fs, hdfsFile file, void* buffer, tSize length) {
  if (fs == nullptr || file == nullptr || !file->readable || length < 0) return -1;
  if (injected(HDFS_OP_READ)) return -1;
  if (file->writable && !drain(file)) return -1;
  char* p = static_cast<char*>(buffer);
  tSize got = 0;
  while (got < length) {
    long n = sys([&] { return read(file->fd, p + got, static_cast<size_t>(length - got)); });
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<tSize>(n);
  }
  return got;
}

tSize hdfsWrite(hdfsFS fs, hdfsFile file, const void* buffer, tSize length) {
  if (fs == nullptr || file == nullptr || !file->writable || length < 0) return -1;
  if (injected(HDFS_OP_WRITE) || file->failed) return -1;
  if (length == 0) return 0;
  const char* p = static_cast<const char*>(buffer);
  if (static_cast<long long>(file->gathered) + length > kGatherSize && !drain(file)) return -1;
  if (length >= kGatherSize) {
    if (!write_all(file->fd, p, static_cast<size_t>(length))) {
      file->failed = true;
      return -1;
    }
    return length;
  }
  if (!file->gather) file->gather.reset(new char[kGatherSize]);
  memcpy(file->gather.get() + file->gathered, p, static_cast<size_t>(length));
  file->gathered += length;
  return length;
}

int hdfsFlush(hdfsFS fs, hdfsFile file) {
  if (fs == nullptr || file == nullptr) return -1;
  if (injected(HDFS_OP_FLUSH)) return -1;
  if (!file->writable) return 0;
  return drain(file) ? 0 : -1;
}

int hdfsExists(hdfsFS fs, const char* path) {
  if (fs == nullptr || path == nullptr) return -1;
  if (injected(HDFS_OP_EXISTS)) return -1;
  const std::string at = client_path(path);
  struct stat st;
  return sys([&] { return lstat(at.c_str(), &st); }) == 0 ? 0 : -1;
}

int hdfsDelete(hdfsFS fs, const char* path, int recursive) {
  if (fs == nullptr || path == nullptr) return -1;
  if (injected(HDFS_OP_DELETE)) return -1;
  const std::string at = client_path(path);
  struct stat st;
  if (sys([&] { return lstat(at.c_str(), &st); }) != 0) return -1;
  if (!S_ISDIR(st.st_mode)) return sys([&] { return unlink(at.c_str()); }) == 0 ? 0 : -1;
  if (!recursive) return sys([&] { return rmdir(at.c_str()); }) == 0 ? 0 : -1;
  // Depth first and without following links: a link inside the tree is removed, not its target.
  return nftw(at.c_str(), remove_entry, 32, FTW_DEPTH | FTW_PHYS) == 0 ? 0 : -1;
}

int hdfsCreateDirectory(hdfsFS fs, const char* path) {
  if (fs == nullptr || path == nullptr || path[0] == '\0') return -1;
  if (injected(HDFS_OP_CREATE_DIRECTORY)) return -1;
  const std::string prefix = client_path(path);
  // Each parent first; a component that is already a directory (made meanwhile by another
  // worker, too) is no failure.
  for (size_t i = 1; i <= prefix.size(); ++i) {
    if (i < prefix.size() && prefix[i] != '/') continue;
    std::string part = prefix.substr(0, i);
    if (sys([&] { return mkdir(part.c_str(), 0777); }) != 0 && !is_directory(part.c_str())) {
      return -1;
    }
  }
  return 0;
}

hdfsFileInfo* hdfsListDirectory(hdfsFS fs, const char* path, int* numEntries) {
  if (numEntries != nullptr) *numEntries = 0;
  // Callers tell a failure from an installed client's empty listing by errno, so every null
  // result here sets it.
  if (fs == nullptr || path == nullptr || numEntries == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  if (injected(HDFS_OP_LIST_DIRECTORY)) {
    errno = EIO;
    return nullptr;
  }
  const std::string at = client_path(path);
  DIR* dir = opendir(at.c_str());
  if (dir == nullptr) return nullptr;
  std::vector<std::string> names;
  bool ok = read_dir_entries(dir, names);
  int error = errno;
  closedir(dir);
  if (!ok) {
    errno = error;
    return nullptr;
  }
  if (names.empty() && empty_listing_null) {
    errno = 0;
    return nullptr;
  }
  std::sort(names.begin(), names.end());

  std::string base = at;
  if (base.back() != '/') base += '/';
  // At least one slot so that an empty directory is told apart from a failure.
  hdfsFileInfo* infos =
      static_cast<hdfsFileInfo*>(calloc(std::max<size_t>(names.size(), 1), sizeof(hdfsFileInfo)));
  if (infos == nullptr) return nullptr;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string full = base + names[i];
    struct stat st;
    // A link counts as what it points to; a dangling one as a file of its own size.
    if (sys([&] { return stat(full.c_str(), &st); }) != 0 &&
        sys([&] { return lstat(full.c_str(), &st); }) != 0) {
      memset(&st, 0, sizeof st);
    }
    hdfsFileInfo& info = infos[i];
    info.mKind = S_ISDIR(st.st_mode) ? kObjectKindDirectory : kObjectKindFile;
    info.mSize = info.mKind == kObjectKindFile ? static_cast<tOffset>(st.st_size) : 0;
    info.mName = strdup(full.c_str());
    if (info.mName == nullptr) {
      hdfsFreeFileInfo(infos, static_cast<int>(i));
      return nullptr;
    }
  }
  *numEntries = static_cast<int>(names.size());
  return infos;
}

void hdfsFreeFileInfo(hdfsFileInfo* infos, int numEntries) {
  if (infos == nullptr) return;
  for (int i = 0; i < numEntries; ++i) free(infos[i].mName);
  free(infos);
}
