// The HDFS client interface that file access calls. With the local backend this header declares
// the project's own client (hdfs/hdfs.cpp), which serves every connection from the local file
// system; with the system backend it forwards to the installed client's header of the same name,
// so the callers compile unchanged against either.
#ifndef OSTRIN_HDFS_HDFS_H_
#define OSTRIN_HDFS_HDFS_H_

#ifdef OSTRIN_HDFS_SYSTEM
#include <hdfs.h>
#else

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t tSize;
typedef int64_t tOffset;
typedef uint16_t tPort;

typedef enum tObjectKind { kObjectKindFile = 'F', kObjectKindDirectory = 'D' } tObjectKind;

struct HdfsConnection;
struct HdfsOpenFile;
typedef struct HdfsConnection* hdfsFS;
typedef struct HdfsOpenFile* hdfsFile;

// One listing entry; mName is the full path (the listed directory, "/", the entry's name) and
// lives as long as the array.
typedef struct hdfsFileInfo {
  tObjectKind mKind;
  char* mName;
  tOffset mSize;
} hdfsFileInfo;

// A connection, or null on failure. Host and port are kept but every connection reaches the
// same local namespace.
hdfsFS hdfsConnect(const char* host, tPort port);
int hdfsDisconnect(hdfsFS fs);

// flags carry O_RDONLY, O_WRONLY or O_RDWR. Reading needs an existing file that is not a
// directory; writing creates the file or truncates it; reading and writing creates a missing
// file and keeps an existing one's content. The last three arguments are accepted and unused.
// Null on failure.
hdfsFile hdfsOpenFile(hdfsFS fs, const char* path, int flags, int bufferSize, short replication,
                      tSize blocksize);
// Writes out what the file still buffers and closes it; the handle is released also on failure.
int hdfsCloseFile(hdfsFS fs, hdfsFile file);

// Fills the whole request unless the end of the file comes first: fewer bytes than asked mean
// the end was reached. -1 on failure.
tSize hdfsRead(hdfsFS fs, hdfsFile file, void* buffer, tSize length);
// Takes every byte or fails with -1; small writes are gathered and reach the file system at the
// latest at hdfsFlush or hdfsCloseFile.
tSize hdfsWrite(hdfsFS fs, hdfsFile file, const void* buffer, tSize length);
// 0 once every byte written so far has reached the file system; -1 on failure.
int hdfsFlush(hdfsFS fs, hdfsFile file);

// 0 when the path exists (a file, a directory or anything else), -1 otherwise.
int hdfsExists(hdfsFS fs, const char* path);
// Removes the path; a directory only when recursive is set, then with all it holds. -1 on
// failure, a missing path included.
int hdfsDelete(hdfsFS fs, const char* path, int recursive);
// Creates the directory and its missing parents; 0 also when it already exists as a directory.
int hdfsCreateDirectory(hdfsFS fs, const char* path);

// The entries of a directory, sorted by name, 'D' for directories and 'F' for everything else,
// with their count in *numEntries. An empty directory gives a non-null array of 0 entries; null
// (and a count of 0, errno set) only on failure, a path that is not a directory included.
hdfsFileInfo* hdfsListDirectory(hdfsFS fs, const char* path, int* numEntries);
void hdfsFreeFileInfo(hdfsFileInfo* infos, int numEntries);

#ifdef __cplusplus
}
#endif

#endif  // OSTRIN_HDFS_SYSTEM
#endif  // OSTRIN_HDFS_HDFS_H_
