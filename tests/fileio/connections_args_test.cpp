// What the connection and handle functions pass to the client. This binary compiles the
// functions' own source over a recording client defined here, so no real client is linked.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>

#include "fileio/connections.h"

struct Recorded {
  std::string host = "<unset>";
  int port = -1;
  std::string path;
  int flags = -1, buffer_size = -1, replication = -1, block_size = -1, recursive = -1;
};
static Recorded seen;
// Only its address is used, as a non-null file system or file handle; nothing here reads through
// it.
static int handle;

extern "C" {
hdfsFS hdfsConnect(const char* host, tPort port) {
  // A std::string cannot be built from a null pointer, so a null host becomes the text "<null>",
  // distinct from "<unset>".
  seen.host = host != nullptr ? host : "<null>";
  seen.port = port;
  return reinterpret_cast<hdfsFS>(&handle);
}
hdfsFile hdfsOpenFile(hdfsFS, const char* path, int flags, int bufferSize, short replication,
                      tSize blocksize) {
  seen.path = path;
  seen.flags = flags;
  seen.buffer_size = bufferSize;
  seen.replication = replication;
  seen.block_size = blocksize;
  return reinterpret_cast<hdfsFile>(&handle);
}
int hdfsDelete(hdfsFS, const char* path, int recursive) {
  seen.path = path;
  seen.recursive = recursive;
  return 0;
}
}

TEST(ConnectionArguments, HostsAndPorts) {
  seen = Recorded();
  getHdfsFS();
  EXPECT_EQ(seen.host, OSTRIN_HDFS_HOST);
  EXPECT_EQ(seen.port, 9000);
  seen = Recorded();
  getlocalFS();
  EXPECT_EQ(seen.host, "<null>");
  EXPECT_EQ(seen.port, 0);
}

TEST(ConnectionArguments, HandleFlagsAndDefaults) {
  struct Case {
    hdfsFile (*get)(const char*, hdfsFS);
    int flags;
  };
  const Case cases[] = {{getRHandle, 0x40}, {getWHandle, 0x41}, {getRWHandle, 0x42}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    seen = Recorded();
    c.get("/some/path", reinterpret_cast<hdfsFS>(&handle));
    EXPECT_EQ(seen.path, "/some/path");
    EXPECT_EQ(seen.flags, c.flags);
    EXPECT_EQ(seen.buffer_size, 0);
    EXPECT_EQ(seen.replication, 0);
    EXPECT_EQ(seen.block_size, 0);
  }
}

TEST(ConnectionArguments, DeleteIsRecursive) {
  seen = Recorded();
  EXPECT_EQ(hdfs_delete_path(reinterpret_cast<hdfsFS>(&handle), "/out"), 0);
  EXPECT_EQ(seen.path, "/out");
  EXPECT_EQ(seen.recursive, 1);
}
