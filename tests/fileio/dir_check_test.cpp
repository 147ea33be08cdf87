// The directory checks: results, messages with the print flag on and off, what they leave on the
// file system, the refusal of an output that overlaps an input, and which existing outputs
// overwrite may replace.
#include "fileio/dir_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "hdfs/hdfs_fault.h"
#include "tests/fileio/test_files.h"

// The directory checks run against real temporary directories and are judged three ways: the
// returned value, the exact text on standard error, and what is on disk afterwards. Most tests
// walk a table of cases, put the output path into a known state, run one overload of dirCheck
// through checked(), and compare. The fixture supplies an input directory with one part file,
// whose text is read back to show that a check did not harm the input. Failures of the client end
// the process, so those are tested in child processes by the death test at the end.
class DirCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    hdfs_fault_reset();
    std::filesystem::create_directory(in);
    writeFile(in + "/part_0", "input");
  }

  // The output directory as an earlier run left it.
  void makeFullOutput() {
    std::filesystem::create_directory(out);
    writeFile(out + "/part_0", "old");
    writeFile(out + "/_SUCCESS", "");
  }

  // Members are initialised in declaration order, so tmp has to stay above the paths built from
  // it.
  TempDir tmp;
  const std::string in = tmp / "in";
  const std::string out = tmp / "out";
  // Not created by the fixture, so it stands for a path that does not exist.
  const std::string missing = tmp / "missing";
};

// Runs a check with standard error captured.
static int checked(const std::function<int()>& check, std::string& err) {
  ::testing::internal::CaptureStderr();
  // Capture covers just this call, so err holds what the check printed and nothing else. A check
  // that ended the process would not return here; such cases need EXPECT_EXIT.
  int result = check();
  err = ::testing::internal::GetCapturedStderr();
  return result;
}

TEST_F(DirCheck, ResultsMessagesAndWhatIsLeft) {
  // The state in which the output path is put before each run: absent, a directory from an earlier
  // run, or a plain file.
  enum Output { kOutputMissing, kOutputFull, kOutputFile };
  enum Message { kNoMessage, kOutputExists, kInputMissing, kOutputIsAFile };
  // kOutputUntouched means the old contents must still be readable, whether the output was a
  // directory or a file; kFreshOutput means an empty directory.
  enum After { kFreshOutput, kOutputUntouched };
  struct Case {
    const char* name;
    std::string input;
    Output output;
    bool overwrite;
    int result;
    Message message;  // printed when print is set
    After after;
  };
  // The order of the checks shows in the missing-input case: overwrite is true and the output is
  // replaceable, yet the old part file must survive, so the input has to be checked before
  // anything is deleted.
  const std::vector<Case> cases = {
      {"missing output is created", in, kOutputMissing, false, 0, kNoMessage, kFreshOutput},
      {"missing output is created, overwrite", in, kOutputMissing, true, 0, kNoMessage,
       kFreshOutput},
      {"existing output kept without overwrite", in, kOutputFull, false, -1, kOutputExists,
       kOutputUntouched},
      {"existing output replaced with overwrite", in, kOutputFull, true, 0, kNoMessage,
       kFreshOutput},
      {"missing input leaves the output alone", missing, kOutputFull, true, -1, kInputMissing,
       kOutputUntouched},
      {"a file passes as input", in + "/part_0", kOutputMissing, false, 0, kNoMessage,
       kFreshOutput},
      {"a file as output counts as existing", in, kOutputFile, false, -1, kOutputExists,
       kOutputUntouched},
      {"a file as output is not replaced", in, kOutputFile, true, -1, kOutputIsAFile,
       kOutputUntouched},
  };
  // Each case runs eight times: with and without a trailing slash, printing or silent, and through
  // the single-input or the list overload. The result and the state on disk must not depend on
  // these choices.
  for (const Case& c : cases) {
    // A trailing slash names the same path, a plain file's too; messages show the path as given.
    for (const char* tail : {"", "/"}) {
      for (bool print : {true, false}) {
        for (bool as_list : {false, true}) {
          SCOPED_TRACE(std::string(c.name) + (*tail ? ", trailing slash" : "") +
                       (print ? ", print" : ", silent") + (as_list ? ", list" : ", one input"));
          const std::string input = c.input + tail, output = out + tail;
          // An earlier run may have left a directory or a file here. Without the removal, a case
          // that expects a missing output would find the one just created.
          std::filesystem::remove_all(out);
          if (c.output == kOutputFull) makeFullOutput();
          if (c.output == kOutputFile) writeFile(out, "old");
          std::string err;
          int result = checked(
              [&] {
                return as_list ? dirCheck(std::vector<std::string>{input}, output.c_str(), print,
                                          c.overwrite)
                               : dirCheck(input.c_str(), output.c_str(), print, c.overwrite);
              },
              err);
          EXPECT_EQ(result, c.result);
          const std::string message =
              c.message == kOutputExists   ? "Output path \"" + output + "\" already exists!\n"
              : c.message == kInputMissing ? "Input path \"" + input + "\" does not exist!\n"
              : c.message == kOutputIsAFile
                  ? "Output path \"" + output + "\" is a file, not a directory: not replacing it!\n"
                  : "";
          // The silent run must still return the same result; only the text goes away.
          EXPECT_EQ(err, print ? message : "");
          if (c.after == kFreshOutput) {
            EXPECT_TRUE(isDirectory(out));
            EXPECT_TRUE(std::filesystem::is_empty(out));
          } else if (c.output == kOutputFull) {
            EXPECT_EQ(readFile(out + "/part_0"), "old");
            EXPECT_EQ(readFile(out + "/_SUCCESS"), "");
          } else {
            EXPECT_EQ(readFile(out), "old");
          }
          EXPECT_EQ(readFile(in + "/part_0"), "input");
        }
      }
    }
  }
}

// Two of the three inputs are missing but one message is expected, so the check stops at the first
// miss. The output must not exist afterwards even though overwrite is on.
TEST_F(DirCheck, ListFormNamesTheFirstMissingInput) {
  std::string err;
  const std::string missing2 = tmp / "missing2";
  EXPECT_EQ(checked(
                [&] {
                  return dirCheck({in, missing, missing2}, out.c_str(), true, true);
                },
                err),
            -1);
  EXPECT_EQ(err, "Input path \"" + missing + "\" does not exist!\n");
  EXPECT_FALSE(pathExists(out));

  // No inputs: the output check alone.
  makeFullOutput();
  // The vector type is spelled out because a bare {} could also initialise a const char*
  // parameter.
  EXPECT_EQ(
      checked([&] { return dirCheck(std::vector<std::string>{}, out.c_str(), true, false); }, err),
      -1);
  EXPECT_EQ(err, "Output path \"" + out + "\" already exists!\n");
  // The refusal above left the old output in place, so this call has real files to replace.
  EXPECT_EQ(
      checked([&] { return dirCheck(std::vector<std::string>{}, out.c_str(), true, true); }, err),
      0);
  EXPECT_TRUE(std::filesystem::is_empty(out));
}

// This overload takes no print flag. The calls build on each other: the first creates the output,
// the second refuses it because it now exists, and the third replaces it.
TEST_F(DirCheck, OutputAloneAlwaysPrints) {
  std::string err;
  EXPECT_EQ(checked([&] { return dirCheck(out.c_str(), false); }, err), 0);
  EXPECT_EQ(err, "");
  EXPECT_TRUE(isDirectory(out));
  // A file inside the output makes the refusal and the replacement visible on disk: it must
  // outlive the next call and be gone after the one that follows.
  writeFile(out + "/part_0", "old");
  EXPECT_EQ(checked([&] { return dirCheck(out.c_str(), false); }, err), -1);
  EXPECT_EQ(err, "Output path \"" + out + "\" already exists!\n");
  EXPECT_EQ(readFile(out + "/part_0"), "old");
  EXPECT_EQ(checked([&] { return dirCheck(out.c_str(), true); }, err), 0);
  EXPECT_TRUE(std::filesystem::is_empty(out));
}

TEST_F(DirCheck, RefusesAnOutputThatOverlapsAnInput) {
  std::filesystem::create_directories(tmp / "parent/in");
  writeFile(tmp / "parent/in/part_0", "nested input");
  // The link gives the input a second name, so comparing the path texts alone would miss the
  // overlap.
  std::filesystem::create_directory_symlink(in, tmp / "alias");
  struct Case {
    const char* name;
    std::string input;
    std::string output;
    bool overlaps;
  };
  // Overlap counts in both directions and by whole path components. With input tmp/in, the output
  // tmp/in/sub is refused, while tmp/in2 is accepted although its text begins with tmp/in. The
  // spelling tmp//in/./x/.. comes down to tmp/in, even though x does not exist.
  const std::vector<Case> cases = {
      {"the input itself", in, in, true},
      {"inside the input", in, in + "/sub", true},
      {"missing directories inside the input", in, in + "/new/deeper", true},
      {"containing the input", tmp / "parent/in", tmp / "parent", true},
      {"the input through a link", in, tmp / "alias", true},
      {"inside the input through a link", in, tmp / "alias/new", true},
      {"the input written with dots and slashes", in, tmp.path + "//in/./x/..", true},
      {"the input's file", in + "/part_0", in + "/part_0", true},
      {"a relative input", "in", in + "/sub", true},
      {"a relative output", in, "./in", true},
      {"every path lies inside the root", in, "/", true},
      {"a sibling that shares the name's start", in, in + "2", false},
      {"a sibling directory", in, tmp / "other", false},
  };
  // With a null buffer getcwd allocates the result, which is why it is freed at the end. The
  // working directory belongs to the whole process, so it must be put back for later tests.
  char* cwd = getcwd(nullptr, 0);
  // The relative cases "in" and "./in" name the fixture's input only while the process stands in
  // the temporary directory.
  ASSERT_EQ(chdir(tmp.path.c_str()), 0);
  for (const Case& c : cases) {
    for (bool print : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (print ? ", print" : ", silent"));
      std::string err;
      int result =
          checked([&] { return dirCheck(c.input.c_str(), c.output.c_str(), print, true); }, err);
      if (c.overlaps) {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(err, print ? "Output path \"" + c.output + "\" overlaps input path \"" + c.input +
                                   "\"!\n"
                             : "");
      } else {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(err, "");
        EXPECT_TRUE(std::filesystem::is_empty(c.output));
        // The same case runs again with the other print setting and should again start from a
        // missing output.
        std::filesystem::remove_all(c.output);
      }
      // Nothing was deleted or created on the way to the refusal.
      EXPECT_EQ(readFile(in + "/part_0"), "input");
      EXPECT_EQ(readFile(tmp / "parent/in/part_0"), "nested input");
      EXPECT_FALSE(pathExists(in + "/sub"));
      EXPECT_FALSE(pathExists(in + "/new"));
    }
  }
  // In the list form the overlapping input is named even when an earlier one is fine.
  std::string err;
  // The first input, parent/in, has nothing in common with in/o; the second contains it. The
  // message must therefore name the second, which shows that the search goes on past an input that
  // is fine.
  EXPECT_EQ(checked(
                [&] {
                  return dirCheck({tmp / "parent/in", in}, (in + "/o").c_str(), true, true);
                },
                err),
            -1);
  EXPECT_EQ(err, "Output path \"" + in + "/o\" overlaps input path \"" + in + "\"!\n");
  ASSERT_EQ(chdir(cwd), 0);
  free(cwd);
}

// Overwrite deletes an existing output only when it holds, at its top level, nothing but files
// named part_* and _SUCCESS; otherwise the first other entry in name order is named and nothing
// is deleted.
TEST_F(DirCheck, OverwriteReplacesOnlyWhatRunsWrite) {
  struct Case {
    const char* name;
    std::vector<std::string> files, dirs;  // in the output directory
    std::string refusal;                   // after the path in the message; "" when replaced
    bool listing_null = false;             // an empty listing answered as a cluster client does
  };
  // It begins with the quote that closes the entry's name. For zz the message reads: holds "zz",
  // which is not a part file or _SUCCESS: not replacing it!
  const std::string not_ours = "\", which is not a part file or _SUCCESS";
  // Matching is by case and by whole marker name: Part_0 and _SUCCESS.old are foreign, while a
  // bare part_ is accepted. A directory is refused whatever its name, so part_3 blocks the
  // overwrite when it is a directory.
  const std::vector<Case> cases = {
      {"empty", {}, {}, ""},
      {"empty, listed as null", {}, {}, "", true},
      {"part files and the marker", {"part_0", "part_1_0", "part_12", "_SUCCESS"}, {}, ""},
      {"a bare part_ prefix", {"part_"}, {}, ""},
      {"a foreign file", {"notes.txt"}, {}, "holds \"notes.txt" + not_ours},
      {"a foreign file beside part files",
       {"part_0", "zz", "_SUCCESS"},
       {},
       "holds \"zz" + not_ours},
      {"the first foreign entry by name",
       {"b.txt", "a.txt", "part_0"},
       {},
       "holds \"a.txt" + not_ours},
      {"a hidden file", {".keep"}, {}, "holds \".keep" + not_ours},
      {"a name that only starts like the marker",
       {"_SUCCESS.old"},
       {},
       "holds \"_SUCCESS.old" + not_ours},
      {"a prefix in the wrong case", {"Part_0"}, {}, "holds \"Part_0" + not_ours},
      {"a sub-directory", {"part_0"}, {"logs"}, "holds the directory \"logs\""},
      {"a sub-directory named like a part", {}, {"part_3"}, "holds the directory \"part_3\""},
  };
  for (const Case& c : cases) {
    for (bool print : {true, false}) {
      // Form 0 passes the output alone, form 1 a single input, and form 2 a list of one input.
      for (int form = 0; form < 3; ++form) {
        if (form == 0 && !print) continue;  // the output alone always prints
        SCOPED_TRACE(std::string(c.name) + (print ? ", print" : ", silent") + ", form " +
                     std::to_string(form));
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        for (const std::string& d : c.dirs) {
          std::filesystem::create_directory(out + "/" + d);
          // The nested file has a part name, so the refusal must come from the directory itself,
          // and its text later proves that nothing below was deleted.
          writeFile(out + "/" + d + "/part_0", "nested");
        }
        for (const std::string& f : c.files) writeFile(out + "/" + f, "old " + f);
        // Set on every run, to false as well, so one case's setting does not carry over to the
        // next.
        hdfs_list_empty_as_null(c.listing_null);
        std::string err;
        const int result = checked(
            [&] {
              if (form == 0) return dirCheck(out.c_str(), true);
              if (form == 1) return dirCheck(in.c_str(), out.c_str(), print, true);
              return dirCheck(std::vector<std::string>{in}, out.c_str(), print, true);
            },
            err);
        hdfs_fault_reset();
        if (c.refusal.empty()) {
          EXPECT_EQ(result, 0);
          EXPECT_EQ(err, "");
          EXPECT_TRUE(isDirectory(out));
          EXPECT_TRUE(std::filesystem::is_empty(out));
        } else {
          EXPECT_EQ(result, -1);
          EXPECT_EQ(err, print
                             ? "Output path \"" + out + "\" " + c.refusal + ": not replacing it!\n"
                             : "");
          // Part files beside the foreign entry must survive too: a refusal may not come after a
          // partial delete.
          for (const std::string& f : c.files) EXPECT_EQ(readFile(out + "/" + f), "old " + f);
          for (const std::string& d : c.dirs)
            EXPECT_EQ(readFile(out + "/" + d + "/part_0"), "nested");
        }
      }
    }
  }
}

// The output exists and is empty, so an overwriting check lists it, deletes it and creates it
// again. Each case makes one of those client calls, or the connection, fail and expects the
// process to end with status 255.
TEST(DirCheckDeathTest, FailedListingDeleteOrCreationEndsTheProcess) {
  TempDir tmp;
  const std::string in = tmp / "in", out = tmp / "out";
  std::filesystem::create_directory(in);
  std::filesystem::create_directory(out);
  struct Case {
    const char* name;
    HdfsOp op;
    std::function<int(bool print)> check;
    std::string message;
    // True where the message appears even in a silent run: the overload with no print flag, and a
    // failed connection.
    bool always_printed;
  };
  auto withInput = [&](bool print) { return dirCheck(in.c_str(), out.c_str(), print, true); };
  auto withList = [&](bool print) {
    return dirCheck(std::vector<std::string>{in}, out.c_str(), print, true);
  };
  auto outputAlone = [&](bool) { return dirCheck(out.c_str(), true); };
  const std::vector<Case> cases = {
      {"delete, one input", HDFS_OP_DELETE, withInput, "Error deleting " + out + "!\n", false},
      {"delete, list", HDFS_OP_DELETE, withList, "Error deleting " + out + "!\n", false},
      {"delete, output alone", HDFS_OP_DELETE, outputAlone, "Error deleting " + out + "!\n", true},
      {"create, one input", HDFS_OP_CREATE_DIRECTORY, withInput,
       "Failed to create folder " + out + "!\n", false},
      {"create, list", HDFS_OP_CREATE_DIRECTORY, withList, "Failed to create folder " + out + "!\n",
       false},
      {"create, output alone", HDFS_OP_CREATE_DIRECTORY, outputAlone,
       "Failed to create folder " + out + "!\n", true},
      {"connect", HDFS_OP_CONNECT, withInput, "Failed to connect to HDFS!\n", true},
      {"listing, one input", HDFS_OP_LIST_DIRECTORY, withInput, "Failed to list " + out + "!\n",
       false},
      {"listing, output alone", HDFS_OP_LIST_DIRECTORY, outputAlone,
       "Failed to list " + out + "!\n", true},
  };
  for (const Case& c : cases) {
    for (bool print : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (print ? ", print" : ", silent"));
      // A case that fails at the creation has deleted the output on its way.
      std::filesystem::create_directory(out);
      EXPECT_EXIT(
          {
            hdfs_fail_next(c.op);
            c.check(print);
          },
          ::testing::ExitedWithCode(255), exactly(print || c.always_printed ? c.message : ""));
    }
  }
}
