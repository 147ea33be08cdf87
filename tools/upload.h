// Upload of a local text file into a new HDFS directory, line by line, as part files "part_0",
// "part_1", ... of at most 8 MiB each (a longer line gets a part of its own); a last line without
// a line end gains one. Each call makes and closes its own two connections, the local one first.
// The local file is opened before the directory is checked, so a missing or unreadable one ends
// the process with its message having changed nothing. Later failures of file access end the
// process with a message and exit status 255, leaving the parts written so far. With the local
// client HDFS and the local file system are one namespace, so a local file that is the directory
// or lies inside it is refused before anything is deleted or created.
#ifndef OSTRIN_TOOLS_UPLOAD_H_
#define OSTRIN_TOOLS_UPLOAD_H_

// Refuses, with "Output path \"%s\" already exists!\n", a directory that exists.
void put(const char* localPath, const char* hdfsDir);

// Replaces an existing directory that holds nothing but files named part_* and _SUCCESS;
// refuses, with the output check's message, one that holds anything else.
void putf(const char* localPath, const char* hdfsDir);

// The work of both: 0 when the file was copied, -1 when the upload was refused and nothing
// changed (an existing directory without overwrite, one holding more than part files and
// _SUCCESS with it, or the local file inside the directory).
int uploadTextFile(const char* localPath, const char* hdfsDir, bool overwrite);

#endif  // OSTRIN_TOOLS_UPLOAD_H_
