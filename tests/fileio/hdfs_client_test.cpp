// The local client against the results that file access relies on, and its failure seam.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "hdfs/hdfs.h"
#include "hdfs/hdfs_fault.h"
#include "tests/fileio/test_files.h"

// These tests call the local client directly and pin the results that readers, writers and
// directory checks build on: full reads until the end, ordered writes, open modes, deletion that
// leaves link targets alone, sorted listings, and paths with extra slashes. Each test gets a fresh
// connection and temporary directory, and injected failures are cleared before and after it,
// because that setting lies outside the fixture. The last test arms a failure for each operation
// in turn and checks both the failure result and the return to normal.
class HdfsClient : public ::testing::Test {
 protected:
  void SetUp() override {
    hdfs_fault_reset();
    fs = hdfsConnect(nullptr, 0);
    ASSERT_NE(fs, nullptr);
  }
  void TearDown() override {
    hdfs_fault_reset();
    hdfsDisconnect(fs);
  }

  // Every read asks for 65536 bytes, as the line reader does; returns the results in order.
  std::vector<int> readSizes(hdfsFile f, std::string& got) {
    // The result that ends the loop is recorded too, so a good read finishes with 0 and a failed
    // one with -1.
    std::vector<int> sizes;
    char buf[65536];
    for (;;) {
      tSize n = hdfsRead(fs, f, buf, sizeof buf);
      sizes.push_back(n);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return sizes;
  }

  TempDir tmp;
  hdfsFS fs = nullptr;
};

TEST_F(HdfsClient, ReadsFullRequestsUntilTheEnd) {
  // The sizes sit on both sides of the 65536-byte request, where an off-by-one would show.
  const size_t sizes[] = {0, 1, 65535, 65536, 65537, 3 * 65536 + 17};
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    std::string content = patterned(size, static_cast<unsigned>(size));
    std::string path = tmp / ("f" + std::to_string(size));
    writeFile(path, content);
    hdfsFile f = hdfsOpenFile(fs, path.c_str(), O_RDONLY | O_CREAT, 0, 0, 0);
    ASSERT_NE(f, nullptr);
    std::string got;
    std::vector<int> reads = readSizes(f, got);
    EXPECT_EQ(hdfsCloseFile(fs, f), 0);
    EXPECT_EQ(got, content);
    // A file of 3 * 65536 + 17 bytes must give 65536 three times, then 17, then 0. A file of
    // exactly 65536 gives 65536 and 0, with no short read between, and an empty one gives just 0.
    std::vector<int> expected(size / 65536, 65536);
    if (size % 65536 != 0) expected.push_back(static_cast<int>(size % 65536));
    expected.push_back(0);
    EXPECT_EQ(reads, expected);
  }
}

TEST_F(HdfsClient, ReadRepeatsPartialSystemReads) {
  // A pipe fed a few bytes at a time answers most system reads short.
  std::string fifo = tmp / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string content = patterned(65536 + 5000, 7);
  // Opening a FIFO waits for the other end, so the writer has to be a separate process before the
  // open below; in one process the first open would block for good.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int fd = open(fifo.c_str(), O_WRONLY);
    for (size_t i = 0; fd >= 0 && i < content.size(); i += 7) {
      size_t n = std::min<size_t>(7, content.size() - i);
      // _exit leaves the child without running the test program's exit handlers or flushing output
      // buffers copied from the parent.
      if (write(fd, content.data() + i, n) != static_cast<ssize_t>(n)) _exit(1);
    }
    // Exiting closes the write end, which is what lets the reader see the end of the data and
    // return 0.
    _exit(0);
  }
  hdfsFile f = hdfsOpenFile(fs, fifo.c_str(), O_RDONLY, 0, 0, 0);
  ASSERT_NE(f, nullptr);
  std::string got;
  std::vector<int> reads = readSizes(f, got);
  hdfsCloseFile(fs, f);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
  // The data arrives 7 bytes at a time, yet the first result is a full 65536: the client must keep
  // reading until the request is filled or the data ends.
  EXPECT_EQ(reads, (std::vector<int>{65536, 5000, 0}));
  EXPECT_EQ(got, content);
}

TEST_F(HdfsClient, WritesReachTheFileInOrder) {
  struct Case {
    const char* name;
    std::vector<size_t> pieces;
  };
  // The mixed case places sizes just below, at and far above 65536 between small ones, so small
  // pieces that are still held back must go out ahead of a large one.
  const Case cases[] = {
      {"nothing", {}},
      {"empty writes", {0, 0}},
      {"many small", std::vector<size_t>(3000, 45)},
      {"small around large", {10, 65535, 1, 65536, 3, 200000, 0, 7}},
      {"large only", {8388608}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = tmp / "w";
    // Opening for writing must empty the file: in the first two cases the expected content is the
    // empty string.
    writeFile(path, "old content that must disappear");
    hdfsFile f = hdfsOpenFile(fs, path.c_str(), O_WRONLY | O_CREAT, 0, 0, 0);
    ASSERT_NE(f, nullptr);
    std::string expected;
    unsigned seed = 0;
    for (size_t n : c.pieces) {
      // A new seed for each piece makes the pieces differ, so a swapped or repeated one changes
      // the result.
      std::string piece = patterned(n, ++seed);
      EXPECT_EQ(hdfsWrite(fs, f, piece.data(), static_cast<tSize>(n)), static_cast<tSize>(n));
      expected += piece;
    }
    EXPECT_EQ(hdfsFlush(fs, f), 0);
    // Flushed bytes are on the file system while the file is still open.
    EXPECT_EQ(readFile(path), expected);
    EXPECT_EQ(hdfsCloseFile(fs, f), 0);
    EXPECT_EQ(readFile(path), expected);
  }
}

TEST_F(HdfsClient, CloseWritesWhatIsGathered) {
  std::string path = tmp / "w";
  hdfsFile f = hdfsOpenFile(fs, path.c_str(), O_WRONLY | O_CREAT, 0, 0, 0);
  ASSERT_NE(f, nullptr);
  // No flush follows, so closing alone has to bring these bytes to the file.
  EXPECT_EQ(hdfsWrite(fs, f, "abc", 3), 3);
  EXPECT_EQ(hdfsCloseFile(fs, f), 0);
  EXPECT_EQ(readFile(path), "abc");
}

TEST_F(HdfsClient, OpenModes) {
  std::string existing = tmp / "existing", missing = tmp / "missing";
  writeFile(existing, "keep");

  // Reading never creates: a missing input must stay a failure.
  EXPECT_EQ(hdfsOpenFile(fs, missing.c_str(), O_RDONLY | O_CREAT, 0, 0, 0), nullptr);
  EXPECT_FALSE(pathExists(missing));
  // A directory cannot be opened for reading or for writing, and opening for writing does not
  // create missing parent directories.
  EXPECT_EQ(hdfsOpenFile(fs, tmp.path.c_str(), O_RDONLY | O_CREAT, 0, 0, 0), nullptr);
  EXPECT_EQ(hdfsOpenFile(fs, (tmp / "no/such/file").c_str(), O_WRONLY | O_CREAT, 0, 0, 0), nullptr);
  EXPECT_EQ(hdfsOpenFile(fs, tmp.path.c_str(), O_WRONLY | O_CREAT, 0, 0, 0), nullptr);

  // Read-write keeps the old content. Reading its 4 bytes moves the position to the end, so the
  // one written byte lands after them and the file becomes "keep!".
  hdfsFile rw = hdfsOpenFile(fs, existing.c_str(), O_RDWR | O_CREAT, 0, 0, 0);
  ASSERT_NE(rw, nullptr);
  char buf[16];
  EXPECT_EQ(hdfsRead(fs, rw, buf, sizeof buf), 4);
  EXPECT_EQ(hdfsWrite(fs, rw, "!", 1), 1);
  EXPECT_EQ(hdfsCloseFile(fs, rw), 0);
  EXPECT_EQ(readFile(existing), "keep!");

  // Unlike plain reading, read-write creates a file that is missing.
  hdfsFile created = hdfsOpenFile(fs, missing.c_str(), O_RDWR | O_CREAT, 0, 0, 0);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(hdfsCloseFile(fs, created), 0);
  EXPECT_EQ(readFile(missing), "");

  hdfsFile r = hdfsOpenFile(fs, existing.c_str(), O_RDONLY, 0, 0, 0);
  // O_WRONLY comes without O_CREAT here, and the file is still created.
  hdfsFile w = hdfsOpenFile(fs, (tmp / "w").c_str(), O_WRONLY, 0, 0, 0);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(w, nullptr);
  // Using a handle against its direction is an ordinary -1, not the end of the process.
  EXPECT_EQ(hdfsWrite(fs, r, "x", 1), -1);
  EXPECT_EQ(hdfsRead(fs, w, buf, sizeof buf), -1);
  hdfsCloseFile(fs, r);
  hdfsCloseFile(fs, w);
}

TEST_F(HdfsClient, ExistsDeleteAndCreateDirectory) {
  // tree/{a, sub/{b, deeper/c}, link -> outside}: the link goes, its target stays.
  std::string tree = tmp / "tree", outside = tmp / "outside";
  ASSERT_EQ(hdfsCreateDirectory(fs, (tree + "/sub/deeper").c_str()), 0);
  EXPECT_EQ(hdfsCreateDirectory(fs, (tree + "/sub").c_str()), 0);  // already there
  writeFile(tree + "/a", "a");
  writeFile(tree + "/sub/b", "b");
  writeFile(tree + "/sub/deeper/c", "c");
  ASSERT_EQ(hdfsCreateDirectory(fs, outside.c_str()), 0);
  writeFile(outside + "/keep", "keep");
  ASSERT_EQ(symlink(outside.c_str(), (tree + "/link").c_str()), 0);
  // The target is not created, so the link has nothing behind it; hdfsExists must report the link
  // itself as present.
  ASSERT_EQ(symlink((tmp / "nowhere").c_str(), (tmp / "dangling").c_str()), 0);

  EXPECT_EQ(hdfsExists(fs, tree.c_str()), 0);
  EXPECT_EQ(hdfsExists(fs, (tree + "/sub/b").c_str()), 0);
  EXPECT_EQ(hdfsExists(fs, (tmp / "dangling").c_str()), 0);
  EXPECT_NE(hdfsExists(fs, (tmp / "missing").c_str()), 0);

  EXPECT_EQ(hdfsCreateDirectory(fs, (tree + "/a").c_str()), -1);        // a file
  EXPECT_EQ(hdfsCreateDirectory(fs, (tree + "/a/below").c_str()), -1);  // under a file
  // With recursive 0 a directory that has entries is refused and stays whole; a plain file is
  // deleted without the flag.
  EXPECT_EQ(hdfsDelete(fs, (tree + "/sub").c_str(), 0), -1);            // not empty
  EXPECT_TRUE(isDirectory(tree + "/sub"));
  EXPECT_EQ(hdfsDelete(fs, (tmp / "missing").c_str(), 1), -1);
  EXPECT_EQ(hdfsDelete(fs, (tree + "/a").c_str(), 0), 0);
  EXPECT_FALSE(pathExists(tree + "/a"));

  // The tree still holds a link to outside. Following it would delete the kept file, which the
  // next checks read back.
  EXPECT_EQ(hdfsDelete(fs, tree.c_str(), 1), 0);
  EXPECT_FALSE(pathExists(tree));
  EXPECT_EQ(readFile(outside + "/keep"), "keep");
  EXPECT_EQ(hdfsDelete(fs, outside.c_str(), 1), 0);
  EXPECT_FALSE(pathExists(outside));
}

TEST_F(HdfsClient, ListsFullPathsKindsAndSizes) {
  std::string dir = tmp / "dir";
  ASSERT_EQ(hdfsCreateDirectory(fs, (dir + "/c_sub").c_str()), 0);
  // Written before a_file, yet expected after it: entries come back in name order, not in order of
  // creation.
  writeFile(dir + "/b_file", std::string(70000, 'x'));
  writeFile(dir + "/a_file", "");
  writeFile(dir + "/c_sub/inner", "not listed");

  // Asked with and without the slash, the entries must have the same names, with no doubled slash.
  for (const std::string& asked : {dir, dir + "/"}) {
    SCOPED_TRACE(asked);
    int n = -1;
    hdfsFileInfo* info = hdfsListDirectory(fs, asked.c_str(), &n);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(std::string(info[0].mName), dir + "/a_file");
    EXPECT_EQ(info[0].mKind, kObjectKindFile);
    EXPECT_EQ(info[0].mSize, 0);
    EXPECT_EQ(std::string(info[1].mName), dir + "/b_file");
    // The kind is compared with the letter itself as well as the named constant, which fixes the
    // value callers may test for.
    EXPECT_EQ(info[1].mKind, 'F');
    EXPECT_EQ(info[1].mSize, 70000);
    EXPECT_EQ(std::string(info[2].mName), dir + "/c_sub");
    EXPECT_EQ(info[2].mKind, 'D');
    hdfsFreeFileInfo(info, n);
  }

  // An empty directory is a listing of nothing, not a failure.
  int n = -1;
  // For an empty directory the local client returns a non-null pointer with a count of 0, and that
  // pointer is freed like any other listing.
  ASSERT_EQ(hdfsCreateDirectory(fs, (tmp / "empty").c_str()), 0);
  hdfsFileInfo* empty = hdfsListDirectory(fs, (tmp / "empty").c_str(), &n);
  EXPECT_NE(empty, nullptr);
  EXPECT_EQ(n, 0);
  hdfsFreeFileInfo(empty, n);

  // A failure sets errno, which callers read to tell it from an installed client's null listing
  // of an empty directory.
  for (const std::string& bad : {tmp / "missing", dir + "/b_file"}) {
    // Both are set beforehand so the checks prove the call wrote them: the count has to change
    // from -1 to 0, and errno from 0 to something else.
    n = -1;
    errno = 0;
    EXPECT_EQ(hdfsListDirectory(fs, bad.c_str(), &n), nullptr) << bad;
    EXPECT_EQ(n, 0);
    EXPECT_NE(errno, 0) << bad;
  }
}

// A cluster client reads "a//b/" as "a/b": every operation that takes a path must see the plain
// file or the directory the path names, whatever slashes follow it.
TEST_F(HdfsClient, RepeatedAndTrailingSlashesNameTheSamePath) {
  const std::string outside = tmp / "outside";
  ASSERT_EQ(hdfsCreateDirectory(fs, outside.c_str()), 0);
  writeFile(outside + "/keep", "keep");
  const std::vector<std::pair<const char*, std::function<std::string(const std::string&)>>>
      spellings = {
          {"as written", [](const std::string& p) { return p; }},
          {"trailing slash", [](const std::string& p) { return p + "/"; }},
          {"trailing slashes", [](const std::string& p) { return p + "///"; }},
          {"doubled inner slash",
           [](const std::string& p) {
             // For /t/dir this yields /t//dir/: one slash doubled in the middle and one added at
             // the end.
             return p.substr(0, p.rfind('/')) + "//" + p.substr(p.rfind('/') + 1) + "/";
           }},
      };
  // Each round builds the file, directory and link under the same names and deletes them by the
  // end, so the next spelling starts from the same state. The file named written stays, but
  // opening it for writing empties it.
  for (const auto& spelling : spellings) {
    SCOPED_TRACE(spelling.first);
    const std::string file = tmp / "file", dir = tmp / "dir", link = tmp / "link";
    writeFile(file, "content");
    ASSERT_EQ(hdfsCreateDirectory(fs, (dir + "/sub").c_str()), 0);
    writeFile(dir + "/x", "x");
    ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
    auto at = [&](const std::string& p) { return spelling.second(p); };

    EXPECT_EQ(hdfsExists(fs, at(file).c_str()), 0);
    EXPECT_EQ(hdfsExists(fs, at(dir).c_str()), 0);
    EXPECT_NE(hdfsExists(fs, at(tmp / "missing").c_str()), 0);

    hdfsFile r = hdfsOpenFile(fs, at(file).c_str(), O_RDONLY, 0, 0, 0);
    ASSERT_NE(r, nullptr);
    char buf[16];
    EXPECT_EQ(hdfsRead(fs, r, buf, sizeof buf), 7);
    EXPECT_EQ(hdfsCloseFile(fs, r), 0);
    hdfsFile w = hdfsOpenFile(fs, at(tmp / "written").c_str(), O_WRONLY, 0, 0, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(hdfsWrite(fs, w, "new", 3), 3);
    EXPECT_EQ(hdfsCloseFile(fs, w), 0);
    EXPECT_EQ(readFile(tmp / "written"), "new");
    EXPECT_EQ(hdfsOpenFile(fs, at(dir).c_str(), O_RDONLY, 0, 0, 0), nullptr);

    int n = -1;
    hdfsFileInfo* info = hdfsListDirectory(fs, at(dir).c_str(), &n);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(n, 2);
    // The names are compared with the plain path, so extra slashes in the request must not appear
    // in the results.
    EXPECT_EQ(std::string(info[0].mName), dir + "/sub");
    EXPECT_EQ(std::string(info[1].mName), dir + "/x");
    hdfsFreeFileInfo(info, n);
    EXPECT_EQ(hdfsListDirectory(fs, at(file).c_str(), &n), nullptr);

    EXPECT_EQ(hdfsCreateDirectory(fs, at(file).c_str()), -1);
    EXPECT_EQ(hdfsCreateDirectory(fs, at(tmp / "made/deeper").c_str()), 0);
    EXPECT_TRUE(isDirectory(tmp / "made/deeper"));

    // The link itself goes, as without the slash; what it points to stays.
    EXPECT_EQ(hdfsDelete(fs, at(link).c_str(), 1), 0);
    EXPECT_FALSE(pathExists(link));
    EXPECT_EQ(readFile(outside + "/keep"), "keep");
    EXPECT_EQ(hdfsDelete(fs, at(file).c_str(), 0), 0);
    EXPECT_FALSE(pathExists(file));
    EXPECT_EQ(hdfsDelete(fs, at(dir).c_str(), 1), 0);
    EXPECT_FALSE(pathExists(dir));
    EXPECT_EQ(hdfsDelete(fs, at(tmp / "made").c_str(), 1), 0);
  }
  // The root keeps its one slash.
  EXPECT_EQ(hdfsExists(fs, "//"), 0);
  int n = -1;
  hdfsFileInfo* root = hdfsListDirectory(fs, "///", &n);
  ASSERT_NE(root, nullptr);
  ASSERT_GT(n, 0);
  // rfind with position 0 matches only at the start, so npos means the name does not begin with
  // two slashes.
  EXPECT_EQ(std::string(root[0].mName).rfind("//", 0), std::string::npos) << root[0].mName;
  EXPECT_EQ(root[0].mName[0], '/');
  hdfsFreeFileInfo(root, n);
}

TEST_F(HdfsClient, InjectedFailuresGiveEachOperationsFailureResult) {
  std::string file = tmp / "file", dir = tmp / "dir";
  // The read case takes one byte per successful call and has five of them in the loop below. The 7
  // bytes here cover that; a file with fewer than five would make a good read look like a failure.
  writeFile(file, "content");
  ASSERT_EQ(hdfsCreateDirectory(fs, dir.c_str()), 0);
  hdfsFile r = hdfsOpenFile(fs, file.c_str(), O_RDONLY, 0, 0, 0);
  hdfsFile w = hdfsOpenFile(fs, (tmp / "w").c_str(), O_WRONLY, 0, 0, 0);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(w, nullptr);
  char buf[4];
  int n = 0;

  // Each call returns 1 when it succeeded and 0 when it gave its failure result.
  struct Case {
    HdfsOp op;
    const char* name;
    std::function<int()> call;
  };
  const std::vector<Case> cases = {
      {HDFS_OP_CONNECT, "connect",
       [&] {
         hdfsFS c = hdfsConnect("somehost", 9000);
         // When the connection is made to fail, c is null here, so this also relies on
         // hdfsDisconnect accepting null.
         hdfsDisconnect(c);
         return c != nullptr;
       }},
      {HDFS_OP_OPEN, "open",
       [&] {
         hdfsFile f = hdfsOpenFile(fs, file.c_str(), O_RDONLY, 0, 0, 0);
         if (f != nullptr) hdfsCloseFile(fs, f);
         return f != nullptr;
       }},
      {HDFS_OP_CLOSE, "close",
       [&] {
         // Each call opens its own file, since a handle must not be closed twice.
         hdfsFile f = hdfsOpenFile(fs, file.c_str(), O_RDONLY, 0, 0, 0);
         return hdfsCloseFile(fs, f) == 0;
       }},
      {HDFS_OP_READ, "read", [&] { return hdfsRead(fs, r, buf, 1) == 1; }},
      {HDFS_OP_WRITE, "write", [&] { return hdfsWrite(fs, w, "x", 1) == 1; }},
      {HDFS_OP_FLUSH, "flush", [&] { return hdfsFlush(fs, w) == 0; }},
      {HDFS_OP_EXISTS, "exists", [&] { return hdfsExists(fs, file.c_str()) == 0; }},
      {HDFS_OP_DELETE, "delete",
       [&] {
         // The victim is made again on every call; otherwise a delete after a successful one would
         // fail for lack of a file.
         writeFile(tmp / "victim", "");
         return hdfsDelete(fs, (tmp / "victim").c_str(), 1) == 0;
       }},
      {HDFS_OP_CREATE_DIRECTORY, "create directory",
       [&] { return hdfsCreateDirectory(fs, dir.c_str()) == 0; }},
      {HDFS_OP_LIST_DIRECTORY, "list directory",
       [&] {
         hdfsFileInfo* info = hdfsListDirectory(fs, dir.c_str(), &n);
         hdfsFreeFileInfo(info, n);
         return info != nullptr;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without further arguments one failure is armed for the next call: the first call must fail
    // and the second succeed.
    hdfs_fail_next(c.op);
    EXPECT_EQ(c.call(), 0);
    EXPECT_EQ(c.call(), 1);
    // skip 2, count 2: two successes, two failures, then success again.
    hdfs_fail_next(c.op, 2, 2);
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) seen.push_back(c.call());
    EXPECT_EQ(seen, (std::vector<int>{1, 1, 0, 0, 1}));
    // Three failures are armed and then dropped by the reset before any is used, so the next call
    // must succeed.
    hdfs_fail_next(c.op, 0, 3);
    hdfs_fault_reset();
    EXPECT_EQ(c.call(), 1);
  }
  // A failed delete leaves the path in place; a failed list reports no entries.
  writeFile(tmp / "victim", "");
  hdfs_fail_next(HDFS_OP_DELETE);
  EXPECT_EQ(hdfsDelete(fs, (tmp / "victim").c_str(), 1), -1);
  EXPECT_TRUE(pathExists(tmp / "victim"));
  // The values set here are ones a failed listing must replace: the count becomes 0, and errno is
  // set for an injected failure just as for a real one.
  n = 5;
  errno = 0;
  hdfs_fail_next(HDFS_OP_LIST_DIRECTORY);
  EXPECT_EQ(hdfsListDirectory(fs, dir.c_str(), &n), nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_NE(errno, 0);

  hdfsCloseFile(fs, r);
  hdfsCloseFile(fs, w);
}
