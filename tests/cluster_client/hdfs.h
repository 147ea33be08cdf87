// A stand-in for an installed cluster client's hdfs.h, used to build the system backend in CI.
// It declares the operations the file-access code calls, with the argument lists of current
// client versions (hdfsDelete takes recursive), and answers as a cluster client does where a
// caller can notice: see cluster_client.cpp. The file-info record carries more fields than the
// callers read, as an installed client's does, so code that fills one by position fails to build.
#ifndef OSTRIN_CLUSTER_CLIENT_HDFS_H_
#define OSTRIN_CLUSTER_CLIENT_HDFS_H_

#include <stdint.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t tSize;
typedef int64_t tOffset;
typedef uint16_t tPort;
typedef time_t tTime;

typedef enum tObjectKind { kObjectKindFile = 'F', kObjectKindDirectory = 'D' } tObjectKind;

struct ClusterConnection;
struct ClusterFile;
typedef struct ClusterConnection* hdfsFS;
typedef struct ClusterFile* hdfsFile;

// mName is the entry's full URI ("hdfs://host:port/dir/name", "file:/dir/name" on the local
// file system).
typedef struct hdfsFileInfo {
  tObjectKind mKind;
  char* mName;
  tTime mLastMod;
  tOffset mSize;
  short mReplication;
  tOffset mBlockSize;
} hdfsFileInfo;

// Every call sets errno on failure.
hdfsFS hdfsConnect(const char* host, tPort port);
int hdfsDisconnect(hdfsFS fs);

hdfsFile hdfsOpenFile(hdfsFS fs, const char* path, int flags, int bufferSize, short replication,
                      tSize blocksize);
int hdfsCloseFile(hdfsFS fs, hdfsFile file);
tSize hdfsRead(hdfsFS fs, hdfsFile file, void* buffer, tSize length);
tSize hdfsWrite(hdfsFS fs, hdfsFile file, const void* buffer, tSize length);
int hdfsFlush(hdfsFS fs, hdfsFile file);

int hdfsExists(hdfsFS fs, const char* path);
int hdfsDelete(hdfsFS fs, const char* path, int recursive);
int hdfsCreateDirectory(hdfsFS fs, const char* path);
hdfsFileInfo* hdfsListDirectory(hdfsFS fs, const char* path, int* numEntries);
void hdfsFreeFileInfo(hdfsFileInfo* infos, int numEntries);

#ifdef __cplusplus
}
#endif

#endif  // OSTRIN_CLUSTER_CLIENT_HDFS_H_
