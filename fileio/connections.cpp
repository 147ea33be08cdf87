/*
 * Wraps the HDFS client's connect, open and delete calls, turning a null connection or file handle
 * into a fatal error so that callers need no check of their own.
 */
#include "fileio/connections.h"

#include <fcntl.h>

#include "fileio/fail.h"

#ifndef OSTRIN_HDFS_HOST
#error "OSTRIN_HDFS_HOST names the name-node host; the build passes it"
#endif

static const tPort kNameNodePort = 9000;

hdfsFS getHdfsFS() {
  hdfsFS fs = hdfsConnect(OSTRIN_HDFS_HOST, kNameNodePort);
  if (fs == nullptr) fileio_fail("Failed to connect to HDFS!\n");
  return fs;
}

hdfsFS getlocalFS() {
  hdfsFS fs = hdfsConnect(nullptr, 0);
  if (fs == nullptr) fileio_fail("Failed to connect to 'local' FS!\n");
  return fs;
}

hdfsFile getRHandle(const char* path, hdfsFS fs) {
  hdfsFile f = hdfsOpenFile(fs, path, O_RDONLY | O_CREAT, 0, 0, 0);
  if (f == nullptr) fileio_fail("Failed to open %s for reading!\n", path);
  return f;
}

hdfsFile getWHandle(const char* path, hdfsFS fs) {
  // The three zeros leave buffer size, replication and block size to the client's defaults.
  // Without O_APPEND, existing content is replaced.
  hdfsFile f = hdfsOpenFile(fs, path, O_WRONLY | O_CREAT, 0, 0, 0);
  if (f == nullptr) fileio_fail("Failed to open %s for writing!\n", path);
  return f;
}

hdfsFile getRWHandle(const char* path, hdfsFS fs) {
  hdfsFile f = hdfsOpenFile(fs, path, O_RDWR | O_CREAT, 0, 0, 0);
  if (f == nullptr) fileio_fail("Failed to open %s!\n", path);
  return f;
}

// The last argument asks for a recursive delete; without it a directory that still holds entries
// would not be removed.
int hdfs_delete_path(hdfsFS fs, const char* path) { return hdfsDelete(fs, path, 1); }
