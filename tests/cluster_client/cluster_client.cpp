// A client that answers as a cluster's does where callers can notice, over the local file system
// (the namespace that a cluster's mounted file system shares with every host).
// - Connections are cached, one file system per name node ("host:port") and one for the local
//   file system (no host): every connect to the same name node shares it, and a disconnect closes
//   it for every holder; their later calls, open files included, fail with EIO. A closed local
//   file system stays usable, as a real one does. The next connect opens a fresh one.
// - Every call takes plain paths and URIs ("hdfs://host:port/p", "hdfs:///p", "file:/p"); a URI
//   of another file system fails with EINVAL. Paths are normalised (repeated and trailing "/",
//   ".", ".."); a relative path resolves against the working directory of the process.
// - Listings name entries by full URI, sorted; an empty directory lists as null with errno 0; a
//   file lists as itself. Read-write opens fail with ENOTSUP; a write open creates missing
//   parents. Reads never cross a 128 MiB block of a name-node file and are cut short at random
//   (seeded by CLUSTER_CLIENT_SEED), so only 0 means the end. Writes are held in a 64 KiB
//   packet until it fills, a flush or the close.
// Callers are single-threaded, so nothing here takes a lock.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "hdfs.h"

namespace {

const tOffset kBlockSize = tOffset(128) << 20;
const int kDefaultNameNodePort = 8020;

struct FileSystem {
  bool local;
  std::string authority;  // lower-case "host:port"; empty for the local file system
  bool closed = false;
};

std::map<std::string, std::shared_ptr<FileSystem>>& cache() {
  static auto* filesystems = new std::map<std::string, std::shared_ptr<FileSystem>>;
  return *filesystems;
}

std::mt19937& randomness() {
  static std::mt19937 rng([] {
    const char* seed = std::getenv("CLUSTER_CLIENT_SEED");
    return seed != nullptr ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : 14u;
  }());
  return rng;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

int fail(int error) {
  errno = error;
  return -1;
}

bool refuse(int error) {
  errno = error;
  return false;
}

template <class T>
T* failNull(int error) {
  errno = error;
  return nullptr;
}

template <class Call>
long sys(Call call) {
  long r;
  do {
    r = static_cast<long>(call());
  } while (r == -1 && errno == EINTR);
  return r;
}

// The authority of a URI names this file system: the same host (in any case) and port, a
// missing port meaning the name node's default one.
bool sameAuthority(const FileSystem& fs, const std::string& authority) {
  if (authority.empty()) return true;
  if (fs.local) return false;
  std::string a = lower(authority);
  if (a.find(':') == std::string::npos) a += ":" + std::to_string(kDefaultNameNodePort);
  return a == fs.authority;
}

// The normalised absolute path that `path` names on fs, or false with errno set.
bool resolve(const FileSystem& fs, const char* path, std::string* out) {
  if (path == nullptr || path[0] == '\0') return refuse(EINVAL);
  std::string p(path);
  size_t colon = p.find(':');
  if (colon != std::string::npos && colon < p.find('/')) {
    if (lower(p.substr(0, colon)) != (fs.local ? "file" : "hdfs")) return refuse(EINVAL);
    p.erase(0, colon + 1);
    if (p.compare(0, 2, "//") == 0) {
      size_t end = p.find('/', 2);
      if (!sameAuthority(fs, p.substr(2, end == std::string::npos ? end : end - 2))) {
        return refuse(EINVAL);
      }
      p = end == std::string::npos ? "/" : p.substr(end);
    }
    if (p.empty() || p[0] != '/') return refuse(EINVAL);
  } else if (p[0] != '/') {
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr) return false;
    p = std::string(cwd) + "/" + p;
    std::free(cwd);
  }
  std::vector<std::string> parts;
  for (size_t i = 0; i < p.size();) {
    size_t j = std::min(p.find('/', i), p.size());
    std::string c = p.substr(i, j - i);
    if (c == "..") {
      if (parts.empty()) return refuse(EINVAL);
      parts.pop_back();
    } else if (!c.empty() && c != ".") {
      parts.push_back(c);
    }
    i = j + 1;
  }
  out->clear();
  for (const std::string& c : parts) *out += "/" + c;
  if (out->empty()) *out = "/";
  return true;
}

std::string uri(const FileSystem& fs, const std::string& path) {
  return fs.local ? "file:" + path : "hdfs://" + fs.authority + path;
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return sys([&] { return stat(path.c_str(), &st); }) == 0 && S_ISDIR(st.st_mode);
}

// Creates path and its missing parents; a component that is a file fails with ENOTDIR.
bool makeDirectories(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    std::string part = path.substr(0, i);
    if (sys([&] { return mkdir(part.c_str(), 0777); }) != 0 && !isDirectory(part)) {
      if (errno == EEXIST) errno = ENOTDIR;
      return false;
    }
  }
  return true;
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
  return sys([&] { return remove(path); }) == 0 ? 0 : -1;
}

bool fillInfo(const FileSystem& fs, const std::string& path, hdfsFileInfo* info) {
  struct stat st;
  if (sys([&] { return stat(path.c_str(), &st); }) != 0 &&
      sys([&] { return lstat(path.c_str(), &st); }) != 0) {
    std::memset(&st, 0, sizeof st);
  }
  bool dir = S_ISDIR(st.st_mode);
  info->mKind = dir ? kObjectKindDirectory : kObjectKindFile;
  info->mLastMod = st.st_mtime;
  info->mSize = dir ? 0 : static_cast<tOffset>(st.st_size);
  info->mReplication = static_cast<short>(dir ? 0 : fs.local ? 1 : 3);
  info->mBlockSize = dir ? 0 : kBlockSize;
  info->mName = strdup(uri(fs, path).c_str());
  return info->mName != nullptr;
}

}  // namespace

struct ClusterConnection {
  std::shared_ptr<FileSystem> fs;
};

struct ClusterFile {
  std::shared_ptr<FileSystem> fs;
  int fd;
  bool writing;
  tOffset pos = 0;
  std::string pending;  // written bytes not yet sent, as an output stream holds a packet
};

static const size_t kPacketSize = 65536;

static bool sendPending(hdfsFile f) {
  for (size_t done = 0; done < f->pending.size();) {
    long n = sys([&] { return write(f->fd, f->pending.data() + done, f->pending.size() - done); });
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  f->pending.clear();
  return true;
}

// The connection's file system when it is still open; null with errno set otherwise.
static FileSystem* openFs(hdfsFS c) {
  if (c == nullptr) return failNull<FileSystem>(EBADF);
  if (c->fs->closed) return failNull<FileSystem>(EIO);
  return c->fs.get();
}

static bool usableFile(hdfsFS c, hdfsFile f) {
  if (c == nullptr || f == nullptr) return refuse(EBADF);
  if (f->fs->closed) return refuse(EIO);
  return true;
}

hdfsFS hdfsConnect(const char* host, tPort port) {
  bool local = host == nullptr || host[0] == '\0';
  std::string authority = local ? "" : lower(host) + ":" + std::to_string(port);
  std::shared_ptr<FileSystem>& shared = cache()[local ? "file://" : "hdfs://" + authority];
  if (!shared) shared = std::make_shared<FileSystem>(FileSystem{local, authority});
  return new ClusterConnection{shared};
}

int hdfsDisconnect(hdfsFS c) {
  if (c == nullptr) return fail(EBADF);
  std::shared_ptr<FileSystem> fs = c->fs;
  delete c;
  if (!fs->local) fs->closed = true;
  auto it = cache().find(fs->local ? "file://" : "hdfs://" + fs->authority);
  if (it != cache().end() && it->second == fs) cache().erase(it);
  return 0;
}

hdfsFile hdfsOpenFile(hdfsFS c, const char* path, int flags, int, short, tSize) {
  FileSystem* fs = openFs(c);
  std::string p;
  if (fs == nullptr || !resolve(*fs, path, &p)) return nullptr;
  int fd;
  switch (flags & O_ACCMODE) {
    case O_RDONLY: {
      fd = static_cast<int>(sys([&] { return open(p.c_str(), O_RDONLY | O_CLOEXEC); }));
      if (fd < 0) return nullptr;
      struct stat st;
      if (sys([&] { return fstat(fd, &st); }) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return failNull<ClusterFile>(EISDIR);
      }
      break;
    }
    case O_WRONLY: {
      if (isDirectory(p)) return failNull<ClusterFile>(EEXIST);
      int mode = O_WRONLY | O_CLOEXEC | ((flags & O_APPEND) ? O_APPEND : O_CREAT | O_TRUNC);
      if (!(flags & O_APPEND) && !makeDirectories(p.substr(0, p.rfind('/')))) return nullptr;
      fd = static_cast<int>(sys([&] { return open(p.c_str(), mode, 0666); }));
      if (fd < 0) return nullptr;
      break;
    }
    case O_RDWR:
      return failNull<ClusterFile>(ENOTSUP);
    default:
      return failNull<ClusterFile>(EINVAL);
  }
  return new ClusterFile{c->fs, fd, (flags & O_ACCMODE) == O_WRONLY, 0, {}};
}

int hdfsCloseFile(hdfsFS c, hdfsFile f) {
  if (c == nullptr || f == nullptr) return fail(EBADF);
  // An output stream of a closed file system cannot complete its file.
  bool lost = f->writing && f->fs->closed;
  bool ok = !lost && sendPending(f);
  ok = close(f->fd) == 0 && ok;
  delete f;
  return ok ? 0 : fail(lost ? EIO : errno);
}

tSize hdfsRead(hdfsFS c, hdfsFile f, void* buffer, tSize length) {
  if (!usableFile(c, f)) return -1;
  if (f->writing) return fail(EBADF);
  if (length < 0) return fail(EINVAL);
  tOffset want = length;
  if (!f->fs->local) want = std::min(want, kBlockSize - f->pos % kBlockSize);
  if (want > 1 && randomness()() % 4 == 0) {
    want = 1 + static_cast<tOffset>(randomness()() % static_cast<unsigned>(want - 1));
  }
  long n = sys([&] { return read(f->fd, buffer, static_cast<size_t>(want)); });
  if (n < 0) return -1;
  f->pos += n;
  return static_cast<tSize>(n);
}

tSize hdfsWrite(hdfsFS c, hdfsFile f, const void* buffer, tSize length) {
  if (!usableFile(c, f)) return -1;
  if (!f->writing) return fail(EBADF);
  if (length < 0) return fail(EINVAL);
  f->pending.append(static_cast<const char*>(buffer), static_cast<size_t>(length));
  if (f->pending.size() >= kPacketSize && !sendPending(f)) return -1;
  f->pos += length;
  return length;
}

int hdfsFlush(hdfsFS c, hdfsFile f) {
  if (!usableFile(c, f)) return -1;
  if (!f->writing) return fail(EBADF);
  return sendPending(f) ? 0 : -1;
}

int hdfsExists(hdfsFS c, const char* path) {
  FileSystem* fs = openFs(c);
  std::string p;
  if (fs == nullptr || !resolve(*fs, path, &p)) return -1;
  struct stat st;
  return sys([&] { return lstat(p.c_str(), &st); }) == 0 ? 0 : -1;
}

int hdfsDelete(hdfsFS c, const char* path, int recursive) {
  FileSystem* fs = openFs(c);
  std::string p;
  if (fs == nullptr || !resolve(*fs, path, &p)) return -1;
  if (p == "/") return fail(EPERM);
  struct stat st;
  if (sys([&] { return lstat(p.c_str(), &st); }) != 0) return -1;
  if (!S_ISDIR(st.st_mode)) return sys([&] { return unlink(p.c_str()); }) == 0 ? 0 : -1;
  if (!recursive) return sys([&] { return rmdir(p.c_str()); }) == 0 ? 0 : -1;
  return nftw(p.c_str(), removeEntry, 32, FTW_DEPTH | FTW_PHYS) == 0 ? 0 : -1;
}

int hdfsCreateDirectory(hdfsFS c, const char* path) {
  FileSystem* fs = openFs(c);
  std::string p;
  if (fs == nullptr || !resolve(*fs, path, &p)) return -1;
  return makeDirectories(p) ? 0 : -1;
}

hdfsFileInfo* hdfsListDirectory(hdfsFS c, const char* path, int* numEntries) {
  if (numEntries != nullptr) *numEntries = 0;
  FileSystem* fs = openFs(c);
  std::string p;
  if (fs == nullptr || !resolve(*fs, path, &p)) return nullptr;
  if (numEntries == nullptr) return failNull<hdfsFileInfo>(EINVAL);
  struct stat st;
  if (sys([&] { return stat(p.c_str(), &st); }) != 0) return nullptr;
  std::vector<std::string> paths;
  if (!S_ISDIR(st.st_mode)) {
    paths.push_back(p);
  } else {
    DIR* dir = opendir(p.c_str());
    if (dir == nullptr) return nullptr;
    std::string base = p == "/" ? "" : p;
    for (;;) {
      errno = 0;
      dirent* e = readdir(dir);
      if (e == nullptr) break;
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
        paths.push_back(base + "/" + e->d_name);
      }
    }
    int error = errno;
    closedir(dir);
    if (error != 0) return failNull<hdfsFileInfo>(error);
  }
  if (paths.empty()) return failNull<hdfsFileInfo>(0);
  std::sort(paths.begin(), paths.end());
  auto* infos = static_cast<hdfsFileInfo*>(std::calloc(paths.size(), sizeof(hdfsFileInfo)));
  if (infos == nullptr) return failNull<hdfsFileInfo>(ENOMEM);
  for (size_t i = 0; i < paths.size(); ++i) {
    if (!fillInfo(*fs, paths[i], &infos[i])) {
      hdfsFreeFileInfo(infos, static_cast<int>(i));
      return failNull<hdfsFileInfo>(ENOMEM);
    }
  }
  *numEntries = static_cast<int>(paths.size());
  errno = 0;
  return infos;
}

void hdfsFreeFileInfo(hdfsFileInfo* infos, int numEntries) {
  if (infos == nullptr) return;
  for (int i = 0; i < numEntries; ++i) std::free(infos[i].mName);
  std::free(infos);
}
