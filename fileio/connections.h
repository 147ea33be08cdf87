// Connections and file handles. Each function opens something new that the caller closes
// (hdfsDisconnect, hdfsCloseFile); on failure it prints its message to standard error and ends
// the process with exit status 255, so a returned handle is never null.
#ifndef OSTRIN_FILEIO_CONNECTIONS_H_
#define OSTRIN_FILEIO_CONNECTIONS_H_

#include "hdfs/hdfs.h"

// The name node compiled in from OSTRIN_HDFS_HOST, port 9000.
hdfsFS getHdfsFS();
// The local file system: no host, port 0.
hdfsFS getlocalFS();

hdfsFile getRHandle(const char* path, hdfsFS fs);
// Creates the file or truncates it.
hdfsFile getWHandle(const char* path, hdfsFS fs);
hdfsFile getRWHandle(const char* path, hdfsFS fs);

// Removes a path, a directory with all it holds; -1 on failure. The one place that calls
// hdfsDelete, whose argument list differs between client versions.
int hdfs_delete_path(hdfsFS fs, const char* path);

#endif  // OSTRIN_FILEIO_CONNECTIONS_H_
