// The stand-in answers as a cluster client does: URIs and plain paths name the same entries,
// listings carry URIs and give null for an empty directory, reads come short but whole, and a
// disconnect closes the file system that every connect to its name node shares.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "hdfs.h"

// Each test drives the client's calls against a new scratch directory under /tmp and checks return
// values, errno and the resulting files. The name node is only a label in the connection's cache
// key and in URIs: paths land on the local disk, so tests can prepare or inspect the same files
// with stat, truncate and streams. SetUp makes the directory and connects to localhost:9000;
// TearDown disconnects, which also drops the cached file system, so the next test starts with an
// open one.
class ClusterClient : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/cluster_client_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    fs = hdfsConnect("localhost", 9000);
    ASSERT_NE(fs, nullptr);
  }
  void TearDown() override {
    hdfsDisconnect(fs);
    std::system(("rm -rf " + dir).c_str());
  }

  // A fatal assertion here leaves only this helper, and the calling test carries on. Small
  // contents stay in the client's packet until the close, so the last check is the one that covers
  // the real write.
  void put(const std::string& path, const std::string& content) {
    hdfsFile f = hdfsOpenFile(fs, path.c_str(), O_WRONLY | O_CREAT, 0, 0, 0);
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(hdfsWrite(fs, f, content.data(), static_cast<tSize>(content.size())),
              static_cast<tSize>(content.size()));
    ASSERT_EQ(hdfsCloseFile(fs, f), 0);
  }

  std::string uri(const std::string& path) { return "hdfs://localhost:9000" + path; }

  std::string dir;
  hdfsFS fs = nullptr;
};

TEST_F(ClusterClient, UrisAndPlainPathsNameTheSameEntry) {
  put(dir + "/a/f", "x");
  // Dropping the leading slash turns "/tmp/x" into "tmp/x", which names the same place only while
  // the working directory is "/", hence the chdir.
  const std::string rel = dir.substr(1) + "/a/f";  // relative to "/"
  ASSERT_EQ(chdir("/"), 0);
  struct Case {
    std::string path;
    int exists;
  } cases[] = {
      {dir + "/a/f", 0},
      {dir + "/a/f/", 0},
      {dir + "//a/./f", 0},
      {dir + "/a/../a/f", 0},
      {rel, 0},
      {uri(dir + "/a/f"), 0},
      {"hdfs://LOCALHOST:9000" + dir + "/a/f/", 0},
      {"hdfs://" + dir + "/a/f", 0},
      {uri(dir + "/a/g"), -1},
      {"hdfs://localhost:9001" + dir + "/a/f", -1},
      {"hdfs://otherhost:9000" + dir + "/a/f", -1},
      {"hdfs://localhost" + dir + "/a/f", -1},  // the default port, not this name node's
      {"file:" + dir + "/a/f", -1},
      {"", -1},
      {"/..", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(hdfsExists(fs, c.path.c_str()), c.exists) << c.path;

  hdfsFS local = hdfsConnect(nullptr, 0);
  EXPECT_EQ(hdfsExists(local, ("file:" + dir + "/a/f").c_str()), 0);
  EXPECT_EQ(hdfsExists(local, ("file://" + dir + "/a/f").c_str()), 0);
  EXPECT_EQ(hdfsExists(local, (dir + "/a/f").c_str()), 0);
  EXPECT_EQ(hdfsExists(local, uri(dir + "/a/f").c_str()), -1);
  hdfsDisconnect(local);
}

TEST_F(ClusterClient, ListingsNameEntriesByUriAndGiveNullForAnEmptyDirectory) {
  // Written in reverse name order, so that the order checked below comes from the listing's sort.
  put(dir + "/d/part_1", "bb");
  put(dir + "/d/part_0", "a");
  ASSERT_EQ(hdfsCreateDirectory(fs, uri(dir + "/d/sub/").c_str()), 0);

  int n = -1;
  hdfsFileInfo* infos = hdfsListDirectory(fs, (dir + "/d/").c_str(), &n);
  // Fatal, because the lines below index infos.
  ASSERT_EQ(n, 3);
  EXPECT_EQ(infos[0].mName, uri(dir + "/d/part_0"));
  EXPECT_EQ(infos[1].mName, uri(dir + "/d/part_1"));
  EXPECT_EQ(infos[1].mSize, 2);
  EXPECT_EQ(infos[1].mKind, kObjectKindFile);
  EXPECT_EQ(infos[2].mName, uri(dir + "/d/sub"));
  EXPECT_EQ(infos[2].mKind, kObjectKindDirectory);
  hdfsFreeFileInfo(infos, n);

  // A file lists as itself.
  infos = hdfsListDirectory(fs, uri(dir + "/d/part_1").c_str(), &n);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(infos[0].mName, uri(dir + "/d/part_1"));
  hdfsFreeFileInfo(infos, n);

  // A stale error is planted so that the 0 below must come from the call. Null means both "empty"
  // and "failed", and errno alone tells them apart.
  errno = EIO;
  EXPECT_EQ(hdfsListDirectory(fs, (dir + "/d/sub").c_str(), &n), nullptr);
  EXPECT_EQ(errno, 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(hdfsListDirectory(fs, (dir + "/missing").c_str(), &n), nullptr);
  EXPECT_NE(errno, 0);

  hdfsFS local = hdfsConnect(nullptr, 0);
  infos = hdfsListDirectory(local, (dir + "/d").c_str(), &n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(infos[0].mName, "file:" + dir + "/d/part_0");
  hdfsFreeFileInfo(infos, n);
  hdfsDisconnect(local);
}

TEST_F(ClusterClient, OpensAsAClusterDoes) {
  // Writing creates missing parents; read-write is refused; a directory is no file.
  put(uri(dir + "/new/deeper/f"), "abc");
  struct stat st;
  EXPECT_EQ(stat((dir + "/new/deeper/f").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 3);
  errno = 0;
  EXPECT_EQ(hdfsOpenFile(fs, (dir + "/new/deeper/f").c_str(), O_RDWR | O_CREAT, 0, 0, 0), nullptr);
  EXPECT_EQ(errno, ENOTSUP);
  EXPECT_EQ(hdfsOpenFile(fs, (dir + "/new").c_str(), O_RDONLY, 0, 0, 0), nullptr);
  EXPECT_EQ(hdfsOpenFile(fs, (dir + "/new").c_str(), O_WRONLY, 0, 0, 0), nullptr);
  EXPECT_EQ(hdfsOpenFile(fs, (dir + "/missing").c_str(), O_RDONLY, 0, 0, 0), nullptr);
  // The parent to create is f, an existing file, so making the directories fails before any open.
  EXPECT_EQ(hdfsOpenFile(fs, (dir + "/new/deeper/f/g").c_str(), O_WRONLY, 0, 0, 0), nullptr);

  // Deleting a directory that holds something needs recursive.
  EXPECT_EQ(hdfsDelete(fs, (dir + "/new").c_str(), 0), -1);
  EXPECT_EQ(hdfsDelete(fs, uri(dir + "/new/").c_str(), 1), 0);
  EXPECT_EQ(hdfsExists(fs, (dir + "/new").c_str()), -1);
  // Recursive does not excuse a missing path.
  EXPECT_EQ(hdfsDelete(fs, (dir + "/new").c_str(), 1), -1);
}

TEST_F(ClusterClient, ReadsComeShortButNeverCrossABlock) {
  const long long block = 128ll << 20;
  const std::string path = dir + "/big";
  { std::ofstream out(path); }
  // Extending by truncate leaves a hole that reads as zeros, so the 128 MiB need not be written.
  ASSERT_EQ(truncate(path.c_str(), block + 70000), 0);
  {
    // Opening with in as well as out keeps the contents; out alone would truncate the file.
    std::fstream io(path, std::ios::in | std::ios::out);
    io.seekp(block - 1);
    io.put('x');
    io.put('y');
  }

  hdfsFile f = hdfsOpenFile(fs, path.c_str(), O_RDONLY, 0, 0, 0);
  ASSERT_NE(f, nullptr);
  std::vector<char> buf(65536);
  long long pos = 0;
  int shortBeforeEnd = 0;
  bool stoppedAtBlock = false;
  for (;;) {
    tSize n = hdfsRead(fs, f, buf.data(), static_cast<tSize>(buf.size()));
    ASSERT_GE(n, 0);
    if (n == 0) break;
    ASSERT_FALSE(pos < block && pos + n > block) << "a read crossed the block at " << pos;
    if (pos < block && pos + n == block) {
      stoppedAtBlock = true;
      EXPECT_EQ(buf[n - 1], 'x');
    }
    if (pos == block) {
      EXPECT_EQ(buf[0], 'y');
    }
    // The read that ends at the block boundary can account for one short read at most, so the
    // count above 1 expected below proves random cuts too.
    if (n < 65536 && pos + n < block + 70000) ++shortBeforeEnd;
    pos += n;
  }
  EXPECT_EQ(pos, block + 70000);
  EXPECT_TRUE(stoppedAtBlock);
  EXPECT_GT(shortBeforeEnd, 1);
  EXPECT_EQ(hdfsCloseFile(fs, f), 0);
}

TEST_F(ClusterClient, ADisconnectClosesTheFileSystemOfEveryConnectToItsNameNode) {
  put(dir + "/f", "abc");
  hdfsFS other = hdfsConnect("LocalHost", 9000);
  hdfsFS elsewhere = hdfsConnect("localhost", 9001);
  hdfsFS local = hdfsConnect(nullptr, 0);
  hdfsFile reading = hdfsOpenFile(other, (dir + "/f").c_str(), O_RDONLY, 0, 0, 0);
  hdfsFile writing = hdfsOpenFile(other, (dir + "/g").c_str(), O_WRONLY, 0, 0, 0);
  ASSERT_NE(reading, nullptr);
  ASSERT_NE(writing, nullptr);

  EXPECT_EQ(hdfsDisconnect(fs), 0);
  // The old handle was freed by the disconnect, while other still holds the closed file system.
  fs = hdfsConnect("localhost", 9000);  // a fresh one, for the checks and TearDown

  char c;
  errno = 0;
  EXPECT_EQ(hdfsExists(other, (dir + "/f").c_str()), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(hdfsRead(other, reading, &c, 1), -1);
  EXPECT_EQ(hdfsWrite(other, writing, "x", 1), -1);
  // The close fails even though no bytes are pending, and still frees the handle.
  EXPECT_EQ(hdfsCloseFile(other, writing), -1);
  hdfsCloseFile(other, reading);
  // The cache now holds the newer file system under this key; it is neither closed nor evicted, as
  // the next check shows.
  EXPECT_EQ(hdfsDisconnect(other), 0);

  EXPECT_EQ(hdfsExists(fs, (dir + "/f").c_str()), 0);
  EXPECT_EQ(hdfsExists(elsewhere, (dir + "/f").c_str()), 0);
  hdfsDisconnect(elsewhere);
  // A closed local file system goes on working.
  hdfsFS local2 = hdfsConnect(nullptr, 0);
  hdfsDisconnect(local2);
  EXPECT_EQ(hdfsExists(local, (dir + "/f").c_str()), 0);
  hdfsDisconnect(local);
}
