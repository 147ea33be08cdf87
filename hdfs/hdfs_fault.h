// Test-only failure seam of the local client: makes a chosen operation fail as if the file
// system had refused it, so that every failure path of file access can be reached without root
// tricks. Not available with the system backend.
#ifndef OSTRIN_HDFS_HDFS_FAULT_H_
#define OSTRIN_HDFS_HDFS_FAULT_H_

#ifdef OSTRIN_HDFS_SYSTEM
#error "the failure seam exists only in the local HDFS client"
#endif

enum HdfsOp {
  HDFS_OP_CONNECT,
  HDFS_OP_OPEN,
  HDFS_OP_CLOSE,
  HDFS_OP_READ,
  HDFS_OP_WRITE,
  HDFS_OP_FLUSH,
  HDFS_OP_EXISTS,
  HDFS_OP_DELETE,
  HDFS_OP_CREATE_DIRECTORY,
  HDFS_OP_LIST_DIRECTORY
};

// After `skip` more successful calls of `op`, the next `count` calls fail with that operation's
// failure result (null, or -1; hdfsExists reports "missing") and do nothing else, except that a
// failed hdfsCloseFile still releases its handle. A new call for the same op replaces the old one.
void hdfs_fail_next(HdfsOp op, int skip = 0, int count = 1);
// While on, the listing of an empty directory answers as an installed cluster client does: null,
// a count of 0 and errno 0, instead of an array of no entries.
void hdfs_list_empty_as_null(bool on);
// Clears every pending failure and turns the answer above off.
void hdfs_fault_reset();

#endif  // OSTRIN_HDFS_HDFS_FAULT_H_
