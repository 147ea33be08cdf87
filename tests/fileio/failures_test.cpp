// Every way file access gives up: the exact message on standard error and exit status 255.
// Failures come from the local client's failure seam, or from the file system itself where that
// is easy to arrange.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fileio/buffered_writer.h"
#include "fileio/connections.h"
#include "fileio/line_reader.h"
#include "fileio/line_writer.h"
#include "hdfs/hdfs_fault.h"
#include "tests/fileio/test_files.h"

// Each case pairs a statement that must end the process with the full text it should leave on
// standard error, and expectEachDies runs the table as death tests. The statements are built by
// small factories: they connect, arm one client operation to fail after a number of successful
// calls, then drive a handle function, reader or writer into it. The skip count selects which call
// fails, so the cases also pin the order in which the readers and writers use the client. Since
// each statement runs in a child process, an armed failure does not leak into the next.
struct DeathCase {
  const char* name;
  std::function<void()> statement;  // must end the process
  std::string expected_stderr;
};

static void expectEachDies(const std::vector<DeathCase>& cases) {
  for (const DeathCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The comparison covers all of the output, so a statement that prints on its way, as the line
    // reader cases do, has to list those lines too.
    EXPECT_EXIT(c.statement(), ::testing::ExitedWithCode(255), exactly(c.expected_stderr));
  }
}

class FileFailuresDeathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hdfs_fault_reset();
    writeFile(file, "a\nb\n");
  }

  TempDir tmp;
  const std::string file = tmp / "file";
  const std::string dir = tmp.path;
};

TEST_F(FileFailuresDeathTest, ConnectionsAndHandles) {
  const char* f = file.c_str();
  const std::string missing = tmp / "missing";
  // The returned closure keeps only the path pointer, not the text. The temporary string (missing
  // + "/x") lives until the whole expectEachDies call ends, so its pointer is good there; building
  // the table in a variable first would leave it dangling.
  auto openWith = [](hdfsFile (*get)(const char*, hdfsFS), const char* path, bool fail) {
    return [=] {
      hdfsFS fs = getlocalFS();
      // Armed after the connection is made, so the open is what fails. The missing-path cases pass
      // false and let the file system refuse.
      if (fail) hdfs_fail_next(HDFS_OP_OPEN);
      get(path, fs);
    };
  };
  expectEachDies({
      {"HDFS connection",
       [] {
         hdfs_fail_next(HDFS_OP_CONNECT);
         getHdfsFS();
       },
       "Failed to connect to HDFS!\n"},
      {"local connection",
       [] {
         hdfs_fail_next(HDFS_OP_CONNECT);
         getlocalFS();
       },
       "Failed to connect to 'local' FS!\n"},
      {"read handle", openWith(getRHandle, f, true), "Failed to open " + file + " for reading!\n"},
      {"read handle of a missing file", openWith(getRHandle, missing.c_str(), false),
       "Failed to open " + missing + " for reading!\n"},
      {"write handle", openWith(getWHandle, f, true), "Failed to open " + file + " for writing!\n"},
      {"write handle in a missing directory", openWith(getWHandle, (missing + "/x").c_str(), false),
       "Failed to open " + missing + "/x for writing!\n"},
      {"read-write handle", openWith(getRWHandle, f, true), "Failed to open " + file + "!\n"},
  });
}

TEST_F(FileFailuresDeathTest, LineReader) {
  auto readWith = [](const char* path, int skip_reads) {
    return [=] {
      hdfsFS fs = getlocalFS();
      hdfsFile handle = getRHandle(path, fs);
      // Armed before the reader is built because its constructor already reads: a skip of 0 fails
      // there, a skip of 1 at the next chunk.
      hdfs_fail_next(HDFS_OP_READ, skip_reads);
      LineReader r(fs, handle);
      // The input is used up only when the current chunk is consumed and is also the last one; a
      // consumed chunk alone may have another behind it.
      while (!(r.chunk_pos == r.chunk_len && r.last_chunk)) {
        r.readLine();
        fprintf(stderr, "line of %d\n", r.line_len);
      }
    };
  };
  const std::string two_chunks = tmp / "two_chunks";
  // The file has 6 + 100000 + 1 = 100007 bytes, more than one read of 65536. The first line comes
  // out of the first chunk and prints its length, 5; the second line needs the read that fails.
  writeFile(two_chunks, "first\n" + patterned(100000, 1) + "\n");
  // For /dev/zero the skip of 1 << 30 keeps the armed failure out of reach: 1 GiB takes only 16384
  // reads of 65536 bytes, so the length limit ends the run first.
  expectEachDies({
      {"read fails at construction", readWith(file.c_str(), 0), "Read Failure!\n"},
      {"read fails at the second chunk", readWith(two_chunks.c_str(), 1),
       "line of 5\nRead Failure!\n"},
      // No line end ever comes: the line grows until it reaches the reader's limit.
      {"line reaches 1 GiB", readWith("/dev/zero", 1 << 30),
       "Line too long: 1073741824 bytes or more, the reader's limit!\n"},
  });
}

TEST_F(FileFailuresDeathTest, LineWriter) {
  const char* d = dir.c_str();
  const std::string missing = tmp / "missing";
  auto writer = [d](HdfsOp op, int skip, std::function<void(LineWriter&)> use) {
    return [=] {
      hdfsFS fs = getlocalFS();
      hdfs_fail_next(op, skip);
      // The constructor opens the first part, so arming must come earlier. Here rank 3 gives
      // part_3_0 and, after a roll, part_3_1; the rank of -1 used below gives plain part_0.
      LineWriter w(d, fs, 3);
      use(w);
    };
  };
  auto nothing = [](LineWriter&) {};
  // A line costs two client writes, the text and then its line end, so skip 0 hits the first and
  // skip 1 the second.
  auto oneLine = [](LineWriter& w) { w.writeLine("abc", 3); };
  auto roll = [](LineWriter& w) { w.nextHdl(); };
  expectEachDies({
      {"first part cannot be opened", writer(HDFS_OP_OPEN, 0, nothing),
       "Failed to open " + dir + "/part_3_0 for writing!\n"},
      {"next part cannot be opened", writer(HDFS_OP_OPEN, 1, roll),
       "Failed to open " + dir + "/part_3_1 for writing!\n"},
      {"missing directory",
       [&] {
         hdfsFS fs = getlocalFS();
         LineWriter w(missing.c_str(), fs, -1);
       },
       "Failed to open " + missing + "/part_0 for writing!\n"},
      {"text cannot be written", writer(HDFS_OP_WRITE, 0, oneLine), "Failed to write file!\n"},
      {"line end cannot be written", writer(HDFS_OP_WRITE, 1, oneLine),
       "Failed to create a new line!\n"},
      {"flush when rolling", writer(HDFS_OP_FLUSH, 0, roll), "Failed to 'flush' " + dir + "\n"},
      {"flush at destruction", writer(HDFS_OP_FLUSH, 0, oneLine),
       "Failed to 'flush' " + dir + "\n"},
      {"close when rolling", writer(HDFS_OP_CLOSE, 0, roll), "Failed to close " + dir + "!\n"},
      {"close at destruction", writer(HDFS_OP_CLOSE, 0, oneLine), "Failed to close " + dir + "!\n"},
  });
}

TEST_F(FileFailuresDeathTest, BufferedWriter) {
  const char* d = dir.c_str();
  const std::string out = tmp / "out";
  const char* o = out.c_str();
  // rank -1: one file at out; otherwise parts in dir.
  auto writer = [d, o](int rank, HdfsOp op, int skip, std::function<void(BufferedWriter&)> use) {
    return [=] {
      hdfsFS fs = getlocalFS();
      hdfs_fail_next(op, skip);
      // Both arms are temporaries, so w is constructed in place without a copy or move, and the
      // flush and close at destruction happen once.
      BufferedWriter w = rank == -1 ? BufferedWriter(o, fs) : BufferedWriter(d, fs, rank);
      use(w);
    };
  };
  // Doing nothing still reaches a write: the destructor writes even an empty buffer, as the case
  // for a write of nothing expects.
  auto nothing = [](BufferedWriter&) {};
  auto fullCheck = [](BufferedWriter& w) {
    // 8388608 bytes are enough for check() to write the text out, flush and close the part, and
    // open the next one.
    std::string piece(8388608, 'x');
    w.write(piece.c_str());
    w.check();
  };
  // Too little to be written at once, so the text waits in the buffer and the failures show up
  // when the writer is destroyed.
  auto someText = [](BufferedWriter& w) { w.write("text"); };
  expectEachDies({
      {"one file cannot be opened", writer(-1, HDFS_OP_OPEN, 0, nothing),
       "Failed to open " + out + " for writing!\n"},
      {"first part cannot be opened", writer(2, HDFS_OP_OPEN, 0, nothing),
       "Failed to open " + dir + "/part_2_0 for writing!\n"},
      {"next part cannot be opened", writer(2, HDFS_OP_OPEN, 1, fullCheck),
       "Failed to open " + dir + "/part_2_1 for writing!\n"},
      {"write at a check", writer(2, HDFS_OP_WRITE, 0, fullCheck), "Failed to write file!\n"},
      {"write at destruction", writer(-1, HDFS_OP_WRITE, 0, someText), "Failed to write file!\n"},
      {"write of nothing at destruction", writer(2, HDFS_OP_WRITE, 0, nothing),
       "Failed to write file!\n"},
      {"flush when rolling", writer(2, HDFS_OP_FLUSH, 0, fullCheck),
       "Failed to 'flush' " + dir + "\n"},
      {"flush at destruction, part mode", writer(2, HDFS_OP_FLUSH, 0, someText),
       "Failed to 'flush' " + dir + "\n"},
      {"flush at destruction, one file", writer(-1, HDFS_OP_FLUSH, 0, someText),
       "Failed to 'flush' " + out + "\n"},
      {"close when rolling", writer(2, HDFS_OP_CLOSE, 0, fullCheck),
       "Failed to close " + dir + "!\n"},
      {"close at destruction, part mode", writer(2, HDFS_OP_CLOSE, 0, someText),
       "Failed to close " + dir + "!\n"},
      {"close at destruction, one file", writer(-1, HDFS_OP_CLOSE, 0, someText),
       "Failed to close " + out + "!\n"},
  });
}
