// File records of the input-file assignment: a file's name and its size as the directory
// listing reports them. Both sort largest first, so std::sort gives the size order; files of
// equal size keep no defined order.
#ifndef OSTRIN_TOOLS_SIZED_FILE_H_
#define OSTRIN_TOOLS_SIZED_FILE_H_

#include <string>

// Points into a directory listing: valid only while that listing is held.
struct sizedFName {
  const char* file_name;
  long long file_size;

  bool operator<(const sizedFName& other) const { return file_size > other.file_size; }
};

// Owns a copy of the name, for callers that release each listing before reading the next.
struct sizedFString {
  std::string file_name;
  long long file_size;

  bool operator<(const sizedFString& other) const { return file_size > other.file_size; }
};

#endif  // OSTRIN_TOOLS_SIZED_FILE_H_
