// The line reader over a scripted client that answers reads short before the end of a file,
// as real clients do at block boundaries. This binary defines hdfsRead itself and links no
// client: the reader calls nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fileio/line_reader.h"
#include "tests/fileio/line_cases.h"
#include "tests/fileio/test_files.h"

struct ScriptedFile {
  std::string content;
  size_t pos = 0;
  unsigned state = 1;           // drives the lengths of the answers
  size_t fail_from = SIZE_MAX;  // a read asked for at this position or behind it returns -1
};

extern "C" tSize hdfsRead(hdfsFS, hdfsFile file, void* buffer, tSize length) {
  ScriptedFile* f = reinterpret_cast<ScriptedFile*>(file);
  if (f->pos >= f->fail_from) return -1;
  f->state = f->state * 1103515245u + 12345u;
  // Mostly short answers of 1 to 9000 bytes, now and then a full one.
  size_t answer =
      (f->state >> 16) % 8 == 0 ? static_cast<size_t>(length) : 1 + (f->state >> 8) % 9000;
  size_t n = std::min({answer, static_cast<size_t>(length), f->content.size() - f->pos});
  std::copy_n(f->content.data() + f->pos, n, static_cast<char*>(buffer));
  f->pos += n;
  return static_cast<tSize>(n);
}

static hdfsFS someConnection() {
  static int connection;
  return reinterpret_cast<hdfsFS>(&connection);
}

// Stops one line after the expected count, so that a reader that never ends shows as a mismatch.
static std::vector<std::string> readAll(ScriptedFile& f, size_t expected_count) {
  std::vector<std::string> lines;
  LineReader r(someConnection(), reinterpret_cast<hdfsFile>(&f));
  while (!(r.chunk_pos == r.chunk_len && r.last_chunk)) {
    r.readLine();
    lines.emplace_back(r.line, static_cast<size_t>(r.line_len));
    if (lines.size() > expected_count) break;
  }
  return lines;
}

TEST(LineReaderShortReads, KeepsAskingUntilTheChunkIsFull) {
  for (const LineCase& c : lineCases()) {
    SCOPED_TRACE(c.name);
    for (unsigned seed : {1u, 2u, 3u}) {
      ScriptedFile f;
      f.content = c.content;
      f.state = seed;
      const std::vector<std::string> expected = naiveSplit(c.content);
      EXPECT_EQ(readAll(f, expected.size()), expected);
    }
  }
}

TEST(LineReaderShortReads, ChunksAreFullUntilTheLast) {
  ScriptedFile f;
  f.content = patterned(3 * 65536 + 100, 5);
  LineReader r(someConnection(), reinterpret_cast<hdfsFile>(&f));
  std::vector<int> lens;
  lens.push_back(r.chunk_len);
  while (!r.last_chunk) {
    r.fill();
    lens.push_back(r.chunk_len);
  }
  EXPECT_EQ(lens, (std::vector<int>{65536, 65536, 65536, 100}));
}

// A consumer that shows on standard error every line handed to it.
static void readAndShow(ScriptedFile& f) {
  LineReader r(someConnection(), reinterpret_cast<hdfsFile>(&f));
  while (!(r.chunk_pos == r.chunk_len && r.last_chunk)) {
    r.readLine();
    fprintf(stderr, "line of %d\n", r.line_len);
  }
}

TEST(LineReaderShortReadsDeathTest, ReadFailureEndsTheProcess) {
  struct Case {
    const char* name;
    std::string content;
    size_t fail_from;
    std::string expected_stderr;
  };
  const Case cases[] = {
      {"at construction", "a\nb\n", 0, "Read Failure!\n"},
      {"between the short reads of one chunk", patterned(200000, 1) + "\n", 1000,
       "Read Failure!\n"},
      // The refill behind a line end that closes the chunk fails before that line is handed on.
      {"refill behind a full chunk's last line", patterned(65535, 2) + "\nrest\n", 65536,
       "Read Failure!\n"},
      {"in the middle of the file", "first\n" + patterned(200000, 3) + "\n", 100000,
       "line of 5\nRead Failure!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedFile f;
    f.content = c.content;
    f.fail_from = c.fail_from;
    EXPECT_EXIT(readAndShow(f), ::testing::ExitedWithCode(255), exactly(c.expected_stderr));
  }
}
