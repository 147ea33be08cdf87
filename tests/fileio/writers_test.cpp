// What the line writer and the buffered writer leave on the file system: part names, part
// sizes at the 8 MiB boundaries, and the text in its order.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "fileio/buffered_writer.h"
#include "fileio/connections.h"
#include "fileio/line_writer.h"
#include "tests/fileio/test_files.h"

// Each test runs a writer over the local client into a private temporary directory and reads the
// files back with plain stdio. The two table tests give every case a numbered subdirectory, let
// the writer go out of scope, and only then compare the directory with the expected parts. The
// listing shows wrong names, sizes and stray files; the joined text shows lost, repeated or
// reordered bytes. The last test looks at the files while its writer is still alive.
typedef std::vector<std::pair<std::string, size_t>> Listing;

// A directory that cannot be opened gives an empty listing, which no case expects, so the
// comparison fails. Sorting removes the arbitrary order of readdir.
static Listing listing(const std::string& dir) {
  Listing entries;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return entries;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") entries.push_back({name, readFile(dir + "/" + name).size()});
  }
  closedir(d);
  std::sort(entries.begin(), entries.end());
  return entries;
}

// The parts' contents joined in part-number order.
static std::string joinedParts(const std::string& dir, const Listing& expected) {
  std::string all;
  for (const auto& part : expected) all += readFile(dir + "/" + part.first);
  return all;
}

// One byte below 8 MiB (8388608): the longest line that still fits a part together with its line
// end.
const size_t kLimit = 8388607;

// A test body's writers are gone before TearDown disconnects; tmp is removed after that, with the
// fixture.
class Writers : public ::testing::Test {
 protected:
  void SetUp() override { fs = getlocalFS(); }
  void TearDown() override { hdfsDisconnect(fs); }

  TempDir tmp;
  hdfsFS fs = nullptr;
};

TEST_F(Writers, LineWriterRollsAtEightMebibytes) {
  struct Case {
    const char* name;
    int rank;
    std::vector<size_t> lines;
    Listing parts;  // in part-number order
  };
  // A line takes its length plus one byte. In the second case 101 + 8388507 = 8388608 bytes just
  // fit part 0; with one byte more the sum is 8388609, so the second line goes to part 1 and part
  // 0 stays at 101.
  const std::vector<Case> cases = {
      {"line and its end fill the part exactly",
       -1,
       {kLimit, 0},
       {{"part_0", kLimit + 1}, {"part_1", 1}}},
      {"filled by a second line",
       3,
       {100, kLimit - 101, 0},
       {{"part_3_0", kLimit + 1}, {"part_3_1", 1}}},
      {"one byte more rolls first",
       3,
       {100, kLimit - 100},
       {{"part_3_0", 101}, {"part_3_1", kLimit - 99}}},
      {"a long first line leaves part 0 empty and sits alone",
       -1,
       {kLimit + 1, 5},
       {{"part_0", 0}, {"part_1", kLimit + 2}, {"part_2", 6}}},
      {"empty lines are one byte each", 0, {0, 0, 0}, {{"part_0_0", 3}}},
      {"nothing written", 7, {}, {{"part_7_0", 0}}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    std::string dir = tmp / std::to_string(i);
    ASSERT_TRUE(std::filesystem::create_directory(dir));
    std::string expected;
    {
      // The writer lives only in this block, so its destructor has run before the directory is
      // listed.
      LineWriter w(dir.c_str(), fs, c.rank);
      unsigned seed = 0;
      for (size_t len : c.lines) {
        std::string line = patterned(len, ++seed);
        w.writeLine(line.data(), static_cast<int>(len));
        expected += line + "\n";
      }
    }
    // Only the copy is sorted by name to match the listing; the case keeps part-number order for
    // the join.
    Listing sorted = c.parts;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(listing(dir), sorted);
    EXPECT_EQ(joinedParts(dir, c.parts), expected);
  }
}

TEST_F(Writers, BufferedWriterWritesAtChecksAndRollsInPartMode) {
  // Negative, so it cannot be mistaken for the length of a piece.
  const long kCheck = -1;
  struct Case {
    const char* name;
    bool one_file;
    int rank;
    std::vector<long> ops;  // a piece of that many bytes to write, or kCheck
    Listing parts;          // in part-number order
  };
  // Pieces roll only at a check. With pieces of 5000000 the first check finds too little, the
  // second writes 10000000 and rolls, the third leaves 5000000 pending, and the last 7 bytes join
  // them in part 1.
  const std::vector<Case> cases = {
      {"8388607 pending at a check stay pending",
       false,
       2,
       {long(kLimit), kCheck, 1},
       {{"part_2_0", kLimit + 1}}},
      {"8388608 pending are written and rolled",
       false,
       2,
       {long(kLimit) + 1, kCheck, 5},
       {{"part_2_0", kLimit + 1}, {"part_2_1", 5}}},
      {"the last check rolled: empty last part",
       false,
       4,
       {long(kLimit) + 1, kCheck},
       {{"part_4_0", kLimit + 1}, {"part_4_1", 0}}},
      {"pieces gather until a check finds enough",
       false,
       1,
       {5000000, kCheck, 5000000, kCheck, 5000000, kCheck, 7},
       {{"part_1_0", 10000000}, {"part_1_1", 5000007}}},
      {"first part opened before any text", false, 0, {}, {{"part_0_0", 0}}},
      {"without a rank: one part, never rolled",
       false,
       -1,
       {long(kLimit) + 1, kCheck, 3},
       {{"part_0", kLimit + 4}}},
      {"one file never rolls",
       true,
       0,
       {long(kLimit) + 1, kCheck, 10, kCheck, long(kLimit) + 1, kCheck, 100},
       {{"out", 2 * (kLimit + 1) + 110}}},
      {"one file with nothing appended exists and is empty", true, 0, {}, {{"out", 0}}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    std::string dir = tmp / std::to_string(i);
    ASSERT_TRUE(std::filesystem::create_directory(dir));
    std::string out = dir + "/out";
    std::string expected;
    {
      BufferedWriter w =
          c.one_file ? BufferedWriter(out.c_str(), fs) : BufferedWriter(dir.c_str(), fs, c.rank);
      unsigned seed = 0;
      for (long op : c.ops) {
        if (op == kCheck) {
          w.check();
          continue;
        }
        std::string piece = patterned(static_cast<size_t>(op), ++seed);
        w.write(piece.c_str());
        expected += piece;
      }
    }
    Listing sorted = c.parts;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(listing(dir), sorted);
    EXPECT_EQ(joinedParts(dir, c.parts), expected);
  }
}

TEST_F(Writers, BufferedWriterWritesNothingBeforeAFullCheck) {
  std::string dir = tmp.path;
  BufferedWriter w(dir.c_str(), fs, 9);
  EXPECT_TRUE(pathExists(dir + "/part_9_0"));
  std::string piece = patterned(kLimit, 1);
  w.write(piece.c_str());
  w.check();
  EXPECT_EQ(readFile(dir + "/part_9_0").size(), 0u);
  EXPECT_EQ(w.pending.size(), kLimit);
  // This byte brings the pending text to 8388608, so the next check writes it out where it can be
  // read before the writer is destroyed.
  w.write("x");
  w.check();
  EXPECT_EQ(readFile(dir + "/part_9_0"), piece + "x");
  EXPECT_TRUE(w.pending.empty());
  EXPECT_TRUE(pathExists(dir + "/part_9_1"));
}
