/*
 * Checks text uploads into a directory of part_N files by running them in a scratch directory and
 * reading the result back from disk. A test writes the local file and, where needed, a target,
 * calls put, putf or uploadTextFile, and then looks at what is there through readParts, listNames
 * or snapshot. Refusals return -1 and are checked in the same process through captured stderr.
 * File access failures end the process with status 255, so those cases run as death tests in a
 * child process, some with a failure armed by hdfs_fail_next.
 */
#include "tools/upload.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "hdfs/hdfs_fault.h"
#include "tests/tools/temp_dir.h"

namespace {

// The parts of an upload, in part order; every name in the directory must be a part.
std::vector<std::string> readParts(const std::string& dir) {
  std::vector<std::string> names = listNames(dir);
  std::vector<std::string> parts;
  // With N names in the directory, part_0 to part_N-1 must be found, so a gap or a foreign name
  // leaves one of them missing: part_0 and part_2 fail at part_1. Going by number also puts
  // part_10 after part_9, whatever order listNames gives.
  for (size_t i = 0; i < names.size(); i++) {
    std::string name = "part_" + std::to_string(i);
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << "missing " << name;
    parts.push_back(readFile(dir + "/" + name));
  }
  return parts;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string all;
  for (const std::string& p : parts) all += p;
  return all;
}

struct UploadCase {
  const char* name;
  std::string content;
  std::vector<std::string> parts;
};

std::vector<UploadCase> uploadCases() {
  const std::string huge(8388608, 'h');     // one byte over what a part holds beside its line end
  const std::string fits(8388607, 'f');     // with its line end, fills a part exactly
  const std::string long_line(70000, 'l');  // over one 64 KiB chunk
  // The rows expect a new part before a line that would take the current one past 8388608 bytes,
  // line end included. The 'h' line needs 8388609, so it does not fit even the empty part_0, which
  // stays behind empty; it sits alone in part_1 and "next" opens part_2. The 'f' line comes to
  // exactly 8388608 and stays in part_0, so the empty line after it opens part_1.
  return {
      {"empty file gives one empty part", "", {""}},
      {"lines with line ends", "a\nbc\n", {"a\nbc\n"}},
      {"last line gains a line end", "a\nbc", {"a\nbc\n"}},
      {"empty lines are copied", "\n\na\n\n\nb\n\n", {"\n\na\n\n\nb\n\n"}},
      {"single line end", "\n", {"\n"}},
      {"carriage returns are kept", "x\r\ny\r\n\r\n", {"x\r\ny\r\n\r\n"}},
      {"empty lines in the last chunk", long_line + "\n\n\nend\n\n", {long_line + "\n\n\nend\n\n"}},
      {"line over a chunk without a line end", "s\n" + long_line, {"s\n" + long_line + "\n"}},
      {"first line over 8388607 bytes gets a part of its own",
       huge + "\nnext\n",
       {"", huge + "\n", "next\n"}},
      {"a part filled exactly rolls at the next line", fits + "\n\nz", {fits + "\n", "\nz\n"}},
  };
}

TEST(Upload, PartsHoldTheFileLineByLine) {
  for (const UploadCase& c : uploadCases()) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    writeFile(tmp / "in.txt", c.content);
    put((tmp / "in.txt").c_str(), (tmp / "out").c_str());
    std::vector<std::string> parts = readParts(tmp / "out");
    // The count is checked on its own because the silent comparison below would not tell how many
    // parts came out.
    EXPECT_EQ(parts.size(), c.parts.size());
    EXPECT_TRUE(parts == c.parts);  // contents of megabytes: no printing
    // An empty file gains no line end, and back() must not be called on an empty string, so
    // emptiness is tested first. "a\nbc" ends open and has to join to "a\nbc\n".
    bool ends_open = !c.content.empty() && c.content.back() != '\n';
    EXPECT_TRUE(joined(parts) == c.content + (ends_open ? "\n" : ""));
  }
}

TEST(Upload, ManyLinesOverSeveralChunksJoinBackToTheInput) {
  std::string content;
  // Lengths cycle from 0 to 36 and letters from a to z, out of step with each other. With the line
  // ends this makes 759949 bytes, more than eleven chunks of 64 KiB, so a chunk border can fall
  // inside a line.
  for (int i = 0; i < 40000; i++) content += std::string(i % 37, 'a' + i % 26) + "\n";
  TempDir tmp;
  writeFile(tmp / "in.txt", content);
  putf((tmp / "in.txt").c_str(), (tmp / "out").c_str());
  EXPECT_TRUE(joined(readParts(tmp / "out")) == content);
}

TEST(Upload, PutLeavesAnExistingDirectoryAsItWas) {
  TempDir tmp;
  writeFile(tmp / "in.txt", "new\n");
  makeDir(tmp / "out");
  // The old content differs from the input, so a part that was written over would show in the last
  // check.
  writeFile(tmp / "out/part_0", "old\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(uploadTextFile((tmp / "in.txt").c_str(), (tmp / "out").c_str(), false), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Output path \"" + (tmp / "out") + "\" already exists!\n");
  EXPECT_EQ(listNames(tmp / "out"), std::vector<std::string>{"part_0"});
  EXPECT_EQ(readFile(tmp / "out/part_0"), "old\n");
}

// Every path below `root`, with a file's content or "<dir>"; "<absent>" alone when it is missing.
std::map<std::string, std::string> snapshot(const std::string& root) {
  std::error_code ec;
  // The error_code form reports a failed query as false instead of throwing. The key "." stands
  // for root itself, which keeps a missing path, a plain file and an empty directory apart.
  if (!std::filesystem::exists(root, ec)) return {{".", "<absent>"}};
  if (!std::filesystem::is_directory(root)) return {{".", readFile(root)}};
  std::map<std::string, std::string> all = {{".", "<dir>"}};
  // The iteration order is unspecified; the sorted map with keys relative to root makes two
  // snapshots comparable regardless of it.
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    all[std::filesystem::relative(e.path(), root).string()] =
        e.is_directory() ? "<dir>" : readFile(e.path().string());
  }
  return all;
}

// putf replaces what an earlier upload or run wrote and nothing else; put replaces nothing.
TEST(Upload, ReplacesOnlyPartFilesAndTheMarker) {
  enum Target { kEarlier, kForeignFile, kSubDirectory, kPlainFile };
  struct Case {
    const char* name;
    Target target;
    bool overwrite;
    std::string refusal;  // after the path in the message; "" when replaced
  };
  const std::vector<Case> cases = {
      {"earlier parts and marker, putf", kEarlier, true, ""},
      {"earlier parts and marker, put", kEarlier, false, "already exists!"},
      {"a foreign file", kForeignFile, true,
       "holds \"notes\", which is not a part file or _SUCCESS: not replacing it!"},
      {"a sub-directory", kSubDirectory, true, "holds the directory \"sub\": not replacing it!"},
      {"a plain file at the path", kPlainFile, true,
       "is a file, not a directory: not replacing it!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const std::string out = tmp / "out";
    writeFile(tmp / "in.txt", "new\n");
    if (c.target == kPlainFile) {
      writeFile(out, "mine\n");
    } else {
      makeDir(out);
      writeFile(out + "/part_0", "old\n");
      // The upload writes a single part, so a surviving part_1 would give readParts a second
      // entry, and a surviving _SUCCESS would make it look for a part_1 that is not there.
      writeFile(out + "/part_1", "old\n");
      writeFile(out + "/_SUCCESS", "");
      // The foreign entry sits beside parts and a marker that could be replaced on their own, so
      // the snapshot comparison also shows that a refusal deletes none of them first.
      if (c.target == kForeignFile) writeFile(out + "/notes", "mine\n");
      if (c.target == kSubDirectory) {
        makeDir(out + "/sub");
        writeFile(out + "/sub/part_0", "mine\n");
      }
    }
    const auto before = snapshot(out);
    testing::internal::CaptureStderr();
    const int result = uploadTextFile((tmp / "in.txt").c_str(), out.c_str(), c.overwrite);
    const std::string err = testing::internal::GetCapturedStderr();
    if (c.refusal.empty()) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(err, "");
      EXPECT_EQ(readParts(out), std::vector<std::string>{"new\n"});
    } else {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(err, "Output path \"" + out + "\" " + c.refusal + "\n");
      EXPECT_EQ(snapshot(out), before);
    }
  }
}

// The local file is opened before the target is checked, so one that cannot be read ends the
// upload with its message and changes nothing: no new directory, nothing deleted.
TEST(UploadDeathTest, UnreadableLocalFileChangesNothing) {
  struct Case {
    const char* name;
    bool overwrite;
    bool target_exists;
    bool local_is_directory;
  };
  // In the row with put and an existing target two errors apply, and the failed open must win over
  // "already exists!".
  const std::vector<Case> cases = {
      {"missing file, put, no target", false, false, false},
      {"missing file, putf, no target", true, false, false},
      {"missing file, put, existing target", false, true, false},
      {"missing file, putf, existing target", true, true, false},
      {"directory as file, putf, existing target", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const std::string local = tmp / "typo.txt", out = tmp / "out";
    // In the other rows nothing is created at this path, so the open fails because the file is
    // missing.
    if (c.local_is_directory) makeDir(local);
    if (c.target_exists) {
      makeDir(out);
      writeFile(out + "/part_0", "old\n");
      writeFile(out + "/_SUCCESS", "");
    }
    const auto before = snapshot(out);
    // The statement runs in a child process, but its changes to files are visible here, so the
    // snapshot taken afterwards still counts. If the upload returned, exit(0) would end the child
    // with the wrong status and fail the case.
    EXPECT_EXIT(
        {
          uploadTextFile(local.c_str(), out.c_str(), c.overwrite);
          std::exit(0);
        },
        testing::ExitedWithCode(255), quoteRegex("Failed to open " + local + " for reading!\n"));
    EXPECT_EQ(snapshot(out), before);
  }
}

// With one namespace, replacing the directory would delete the very file being uploaded.
TEST(Upload, RefusesALocalFileInsideTheDirectory) {
  struct Case {
    const char* name;
    std::string local;   // relative to the temp dir
    std::string target;  // relative to the temp dir
  };
  const std::vector<Case> cases = {
      {"file in the directory", "out/in.txt", "out"},
      {"file deeper down", "out/a/b/in.txt", "out"},
      {"file reached through dot-dot", "other/../out/in.txt", "out"},
      {"directory reached through a link", "out/in.txt", "link"},
      {"the file named as the directory", "out/in.txt", "out/in.txt"},
      // A trailing slash names the same path to the client, a plain file's too.
      {"the directory with a trailing slash", "out/in.txt", "out/"},
      {"the file named as the directory with a slash", "out/in.txt", "out/in.txt/"},
      {"the file with a slash named as the directory", "out/in.txt/", "out/in.txt"},
      {"the file with a slash in the directory", "out/in.txt//", "out"},
  };
  // The target exists in these rows, so put has a second reason to refuse; the message about the
  // input file must come first.
  for (bool overwrite : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (overwrite ? " (putf)" : " (put)"));
      TempDir tmp;
      makeDir(tmp / "out/a/b");
      // The path "other/../out/in.txt" resolves only while "other" exists.
      makeDir(tmp / "other");
      // Without the link its row would test nothing, so a failure here stops the test.
      ASSERT_EQ(symlink((tmp / "out").c_str(), (tmp / "link").c_str()), 0);
      writeFile(tmp / "out/in.txt", "keep\n");
      writeFile(tmp / "out/a/b/in.txt", "keep\n");
      std::string local = tmp / c.local;
      std::string target = tmp / c.target;
      testing::internal::CaptureStderr();
      EXPECT_EQ(uploadTextFile(local.c_str(), target.c_str(), overwrite), -1);
      // The message repeats both paths as they were passed, with their dot-dot, link or trailing
      // slash, although the check has to see through these.
      EXPECT_EQ(testing::internal::GetCapturedStderr(),
                "Input file \"" + local + "\" lies inside output path \"" + target + "\"!\n");
      // The extra parentheses keep the comma in the braces from splitting the macro's arguments.
      EXPECT_EQ(listNames(tmp / "out"), (std::vector<std::string>{"a", "in.txt"}));
      EXPECT_EQ(readFile(tmp / "out/in.txt"), "keep\n");
      EXPECT_EQ(readFile(tmp / "out/a/b/in.txt"), "keep\n");
    }
  }
}

TEST(Upload, SiblingWithACommonPrefixIsNotInside) {
  TempDir tmp;
  makeDir(tmp / "out2");
  writeFile(tmp / "out2/in.txt", "line\n");
  makeDir(tmp / "out");
  // The path of the input begins with the same characters as the target, so a bare string prefix
  // test would refuse it; the match has to end at a path component.
  putf((tmp / "out2/in.txt").c_str(), (tmp / "out").c_str());
  EXPECT_EQ(readParts(tmp / "out"), std::vector<std::string>{"line\n"});
}

struct FailureCase {
  const char* name;
  bool overwrite;
  // Runs in the child just before the upload, so the armed failure ends with that child and cannot
  // reach the next case.
  std::function<void()> inject;
  std::string message;
};

TEST(UploadDeathTest, FileAccessFailuresEndTheProcess) {
  TempDir tmp;
  const std::string in = tmp / "in.txt";
  const std::string out = tmp / "out";
  writeFile(in, "one\ntwo\n");
  // The second argument of hdfs_fail_next is how many calls of that kind succeed first. For opens,
  // 0 hits the local file and 1 hits part_0; for writes, 0 hits the text "one" and 1 its line end,
  // which is written separately.
  const std::vector<FailureCase> cases = {
      // The local file system is connected first, then the directory check's and the
      // upload's connections to HDFS.
      {"local connection", false, [] { hdfs_fail_next(HDFS_OP_CONNECT); },
       "Failed to connect to 'local' FS!\n"},
      {"connection of the check", false, [] { hdfs_fail_next(HDFS_OP_CONNECT, 1); },
       "Failed to connect to HDFS!\n"},
      {"HDFS connection", false, [] { hdfs_fail_next(HDFS_OP_CONNECT, 2); },
       "Failed to connect to HDFS!\n"},
      {"local file open", false, [] { hdfs_fail_next(HDFS_OP_OPEN); },
       "Failed to open " + in + " for reading!\n"},
      {"first part open", false, [] { hdfs_fail_next(HDFS_OP_OPEN, 1); },
       "Failed to open " + out + "/part_0 for writing!\n"},
      {"read", false, [] { hdfs_fail_next(HDFS_OP_READ); }, "Read Failure!\n"},
      {"line write", false, [] { hdfs_fail_next(HDFS_OP_WRITE); }, "Failed to write file!\n"},
      {"line end write", false, [] { hdfs_fail_next(HDFS_OP_WRITE, 1); },
       "Failed to create a new line!\n"},
      {"flush of the last part", false, [] { hdfs_fail_next(HDFS_OP_FLUSH); },
       "Failed to 'flush' " + out + "\n"},
      {"directory creation", false, [] { hdfs_fail_next(HDFS_OP_CREATE_DIRECTORY); },
       "Failed to create folder " + out + "!\n"},
      {"deletion of the old directory", true, [] { hdfs_fail_next(HDFS_OP_DELETE); },
       "Error deleting " + out + "!\n"},
      {"listing of the old directory", true, [] { hdfs_fail_next(HDFS_OP_LIST_DIRECTORY); },
       "Failed to list " + out + "!\n"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    // The cases share one directory, and a child that failed midway can leave its output behind;
    // the next put would then stop at "already exists!" before reaching its own failure.
    std::filesystem::remove_all(out, ignored);
    // Only an existing directory is listed and deleted, so the putf rows need one for their
    // failure to strike.
    if (c.overwrite) makeDir(out);
    EXPECT_EXIT(
        {
          c.inject();
          uploadTextFile(in.c_str(), out.c_str(), c.overwrite);
          std::exit(0);
        },
        testing::ExitedWithCode(255), quoteRegex(c.message));
  }
}

}  // namespace
