// The line reader over the local client, against a naive split of the same contents.
#include "fileio/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/connections.h"
#include "tests/fileio/line_cases.h"
#include "tests/fileio/test_files.h"

class LineReaderFiles : public ::testing::Test {
 protected:
  // The contents are written once for the whole suite.
  static void SetUpTestSuite() {
    dir = new TempDir;
    cases = new std::vector<LineCase>(lineCases());
    for (size_t i = 0; i < cases->size(); ++i)
      writeFile(*dir / std::to_string(i), (*cases)[i].content);
  }
  static void TearDownTestSuite() {
    delete cases;
    delete dir;
  }

  static TempDir* dir;
  static std::vector<LineCase>* cases;
};
TempDir* LineReaderFiles::dir = nullptr;
std::vector<LineCase>* LineReaderFiles::cases = nullptr;

TEST_F(LineReaderFiles, YieldsTheLinesOfANaiveSplit) {
  hdfsFS fs = getlocalFS();
  for (size_t i = 0; i < cases->size(); ++i) {
    const LineCase& c = (*cases)[i];
    SCOPED_TRACE(c.name);
    std::string path = *dir / std::to_string(i);
    hdfsFile file = getRHandle(path.c_str(), fs);
    const std::vector<std::string> expected = naiveSplit(c.content);
    std::vector<std::string> lines;
    {
      LineReader r(fs, file);
      EXPECT_EQ(r.line_cap, 4096);
      while (!(r.chunk_pos == r.chunk_len && r.last_chunk)) {
        r.readLine();
        ASSERT_LT(r.line_len, r.line_cap);
        ASSERT_LE(r.chunk_pos, r.chunk_len);
        r.line[r.line_len] = '\0';  // the room behind the line is the caller's
        lines.emplace_back(r.line, static_cast<size_t>(r.line_len));
        if (lines.size() > expected.size()) break;  // a reader that never stops
      }
      if (c.line_cap_after != 0) {
        EXPECT_EQ(r.line_cap, c.line_cap_after);
      }
    }
    hdfsCloseFile(fs, file);
    EXPECT_EQ(lines, expected);
  }
  hdfsDisconnect(fs);
}

TEST_F(LineReaderFiles, RefillsAtOnceWhenALineEndClosesAFullChunk) {
  // The file ends exactly at the chunk boundary: after its one line the loop must stop.
  std::string path = dir->path + "/boundary";
  writeFile(path, patterned(65535, 21) + "\n");
  hdfsFS fs = getlocalFS();
  hdfsFile file = getRHandle(path.c_str(), fs);
  {
    LineReader r(fs, file);
    EXPECT_FALSE(r.last_chunk);
    EXPECT_EQ(r.chunk_len, 65536);
    r.readLine();
    EXPECT_EQ(r.line_len, 65535);
    EXPECT_TRUE(r.last_chunk);
    EXPECT_EQ(r.chunk_len, 0);
    EXPECT_EQ(r.chunk_pos, 0);
  }
  hdfsCloseFile(fs, file);
  hdfsDisconnect(fs);
}
