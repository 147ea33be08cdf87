// Runs the two programs as a user would, through the shell, and checks exit status and output.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/tools/temp_dir.h"

namespace {

// The status is the low byte of the exit code, 0 to 255, so an exit with -1 shows as 255. The out
// field stays empty when the caller sent standard output elsewhere.
struct ProgramRun {
  int status;
  std::string out;
  std::string err;
};

// Single quotes keep the shell from expanding anything inside. A quote in the text closes the
// string, adds an escaped quote and opens it again, so a'b becomes 'a'\''b'. Empty text becomes
// '', which still reaches the program as an argument; the empty worker count below depends on
// that.
std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// `out` replaces the captured standard output when given; `shell` comes before the program.
ProgramRun run(const std::string& program, const std::vector<std::string>& args,
               const std::string& out = "", const std::string& shell = "") {
  // Holds the captured streams. They are read while the return value is built, before the
  // destructor removes the directory.
  TempDir capture;
  // The prefix goes in unquoted, so it must be complete shell text with its own separator, as in
  // "ulimit -v 262144; ".
  std::string command = shell + quoted(program);
  for (const std::string& a : args) command += " " + quoted(a);
  command += " >" + quoted(out.empty() ? capture / "out" : out) + " 2>" + quoted(capture / "err");
  int raw = std::system(command.c_str());
  // std::system returns a wait status, not an exit code. WEXITSTATUS below means something only if
  // this check holds, and a failure here is recorded without ending the run.
  EXPECT_TRUE(WIFEXITED(raw)) << command;
  return {WEXITSTATUS(raw), out.empty() ? readFile(capture / "out") : "",
          readFile(capture / "err")};
}

// An empty part is found in any text, so an empty expectation passes by itself.
bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Both texts are matched as substrings, so a case may give just the telling part of a message.
struct UsageCase {
  std::vector<std::string> args;
  int status;
  std::string out;  // expected in standard output
  std::string err;  // expected in standard error
};

void checkUsage(const char* program, const std::vector<UsageCase>& cases) {
  for (const UsageCase& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += " " + a;
    SCOPED_TRACE(program + line);
    ProgramRun r = run(program, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(contains(r.out, c.out)) << r.out;
    EXPECT_TRUE(contains(r.err, c.err)) << r.err;
    // An empty expected text would match any output, so the silent stream is compared exactly: a
    // usage error leaves standard output empty, and a success leaves standard error empty.
    if (c.status == 2) {
      EXPECT_EQ(r.out, "");
    }
    if (c.status == 0) {
      EXPECT_EQ(r.err, "");
    }
  }
}

TEST(PutProgram, UsageErrors) {
  const std::string usage = "Usage: ostrin-put [-f] LOCAL_FILE DIR\n";
  checkUsage(OSTRIN_PUT_EXE, {
                                 {{"--help"}, 0, usage, ""},
                                 {{"-h"}, 0, usage, ""},
                                 {{}, 2, "", "missing operand\n" + usage},
                                 {{"a"}, 2, "", "missing operand\n" + usage},
                                 {{"a", "b", "c"}, 2, "", "too many operands\n" + usage},
                                 {{"-x", "a", "b"}, 2, "", usage},
                                 {{"--overwrite", "a", "b"}, 2, "", usage},
                             });
}

// The steps share one output directory, and each builds on what the earlier ones left there, so
// their order matters.
TEST(PutProgram, UploadsAndReplacesOnlyWhenAsked) {
  TempDir tmp;
  const std::string in = tmp / "in.txt", out = tmp / "out";
  // The last line has no newline on purpose: the uploaded part is expected to end with one.
  writeFile(in, "1 2\n3 4");
  ProgramRun first = run(OSTRIN_PUT_EXE, {in, out});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(readFile(out + "/part_0"), "1 2\n3 4\n");

  writeFile(in, "5 6\n");
  ProgramRun again = run(OSTRIN_PUT_EXE, {in, out});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "Output path \"" + out + "\" already exists!\n");
  EXPECT_EQ(readFile(out + "/part_0"), "1 2\n3 4\n");

  ProgramRun forced = run(OSTRIN_PUT_EXE, {"-f", in, out});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(readFile(out + "/part_0"), "5 6\n");

  // The source is the very file that replacing the directory would delete, so even a forced upload
  // must refuse and leave it whole.
  ProgramRun inside = run(OSTRIN_PUT_EXE, {"--force", out + "/part_0", out});
  EXPECT_EQ(inside.status, 1);
  EXPECT_TRUE(contains(inside.err, "lies inside output path")) << inside.err;
  EXPECT_EQ(readFile(out + "/part_0"), "5 6\n");

  // A mistyped local file changes nothing: no new directory, and -f deletes nothing.
  for (const std::string& target : {tmp / "new", out}) {
    ProgramRun unreadable = run(OSTRIN_PUT_EXE, {"-f", tmp / "missing.txt", target});
    EXPECT_EQ(unreadable.status, 255);
    EXPECT_EQ(unreadable.err, "Failed to open " + (tmp / "missing.txt") + " for reading!\n");
  }
  EXPECT_FALSE(std::filesystem::exists(tmp / "new"));
  EXPECT_EQ(readFile(out + "/part_0"), "5 6\n");

  // -f replaces only what an upload or a run wrote.
  writeFile(out + "/notes", "mine\n");
  // Besides the foreign file, part_0 must survive too, which shows that the refusal comes before
  // anything is deleted.
  ProgramRun foreign = run(OSTRIN_PUT_EXE, {"-f", in, out});
  EXPECT_EQ(foreign.status, 1);
  EXPECT_EQ(foreign.err, "Output path \"" + out +
                             "\" holds \"notes\", which is not a part file or _SUCCESS: not "
                             "replacing it!\n");
  EXPECT_EQ(readFile(out + "/notes"), "mine\n");
  EXPECT_EQ(readFile(out + "/part_0"), "5 6\n");
}

TEST(AssignProgram, UsageErrors) {
  const std::string usage = "Usage: ostrin-assign [--by-name] -n WORKERS DIR...\n";
  const std::string badCount = "need a whole number of at least 1";
  // The message repeats the count as it was typed, so even a number too big for any integer type
  // must come back digit for digit.
  auto tooMany = [&](const std::string& n) {
    return "too many workers '" + n + "': at most 16777216\n" + usage;
  };
  // 16777217 is one above the limit, 99999999999 overflows 32 bits and 99999999999999999999
  // overflows 64. All three must read as too many rather than wrap into range, while a huge
  // negative number is still a bad count.
  checkUsage(OSTRIN_ASSIGN_EXE,
             {
                 {{"--help"}, 0, usage, ""},
                 {{}, 2, "", "missing worker count"},
                 {{"/d"}, 2, "", "missing worker count"},
                 {{"-n", "2"}, 2, "", "missing directory\n" + usage},
                 {{"-n", "0", "/d"}, 2, "", badCount},
                 {{"-n", "-1", "/d"}, 2, "", badCount},
                 {{"-n", "3x", "/d"}, 2, "", badCount},
                 {{"-n", "", "/d"}, 2, "", badCount},
                 {{"-n", "16777217", "/d"}, 2, "", tooMany("16777217")},
                 {{"-n", "99999999999", "/d"}, 2, "", tooMany("99999999999")},
                 {{"-n", "99999999999999999999", "/d"}, 2, "", tooMany("99999999999999999999")},
                 {{"-n", "-99999999999999999999", "/d"}, 2, "", badCount},
                 {{"-n"}, 2, "", usage},
                 {{"--by-size", "-n", "2", "/d"}, 2, "", usage},
             });
}

TEST(AssignProgram, PrintsTheAssignment) {
  TempDir tmp;
  const std::string a = tmp / "a", b = tmp / "b";
  makeDir(a);
  makeDir(b);
  makeSizedFile(a + "/part_0", 50);
  makeSizedFile(a + "/part_1", 20);
  makeSizedFile(b + "/part_0_x", 40);
  makeSizedFile(b + "/part_0_y", 10);

  // With three workers and two files, the last rank still gets its header, with no names below it.
  ProgramRun bySize = run(OSTRIN_ASSIGN_EXE, {"-n", "3", a});
  EXPECT_EQ(bySize.status, 0) << bySize.err;
  EXPECT_EQ(bySize.out, "====== Rank 0 ======\n" + a + "/part_0\n====== Rank 1 ======\n" + a +
                            "/part_1\n====== Rank 2 ======\n");

  // Options may stand between the directories. The sizes add up to 120, an average of 60: rank 0
  // takes 50 and 10, since 40 on top of 50 would pass 60. The 40 then goes to rank 1, which holds
  // 20.
  ProgramRun byName = run(OSTRIN_ASSIGN_EXE, {a, "--by-name", b, "--workers", "2"});
  EXPECT_EQ(byName.status, 0) << byName.err;
  EXPECT_EQ(byName.out, "====== Rank 0 ======\n" + a + "/part_0\n" + b +
                            "/part_0_y\n====== Rank 1 ======\n" + a + "/part_1\n" + b +
                            "/part_0_x\n");

  // The first directory can be listed, yet nothing of it may be printed once the second fails.
  ProgramRun missing = run(OSTRIN_ASSIGN_EXE, {"-n", "2", a, tmp / "missing"});
  EXPECT_EQ(missing.status, 255);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "Failed to list directory " + (tmp / "missing") + "!\n");
}

// A count up to the limit is a job that can exist; it is refused only when memory runs out.
TEST(AssignProgram, LargeCountsWithinTheLimitAreAssigned) {
  TempDir tmp;
  makeSizedFile(tmp / "part_0", 10);
  ProgramRun many = run(OSTRIN_ASSIGN_EXE, {"-n", "100000", tmp.path()});
  EXPECT_EQ(many.status, 0) << many.err;
  EXPECT_EQ(many.err, "");
  // 100000 headers and one file name.
  EXPECT_EQ(std::count(many.out.begin(), many.out.end(), '\n'), 100001);
  EXPECT_TRUE(contains(many.out, "\n====== Rank 99999 ======\n")) << many.out.substr(0, 100);
}

TEST(AssignProgram, RunningOutOfMemoryEndsWithAMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  // The test for the feature is nested because a preprocessor without __has_feature could not
  // parse the call in the same condition.
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
#endif
#endif
  TempDir tmp;
  makeSizedFile(tmp / "part_0", 10);
  // 256 MiB of address space holds the program but not the lists of 2^24 workers.
  const std::vector<std::vector<std::string>> cases = {
      {"-n", "16777216", tmp.path()},
      {"--by-name", "-n", "16777216", tmp.path()},
      {"-n", "16777216", tmp.path(), tmp.path()},
  };
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args[0] + " ... " + args.back());
    // ulimit counts in KiB and binds the shell started for this run, not the test process. Where
    // an empty std::vector takes 24 bytes, 2^24 of them need 384 MiB, more than the limit.
    ProgramRun r = run(OSTRIN_ASSIGN_EXE, args, "", "ulimit -v 262144; ");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "ostrin-assign: out of memory for the assignment to 16777216 workers\n");
  }
}

// A program whose output is lost has failed, even when the output is only its help.
TEST(Programs, UnwritableStandardOutputIsAFailure) {
  // Writes to /dev/full fail as if the disk were full.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "this machine has no /dev/full";
  TempDir tmp;
  makeSizedFile(tmp / "part_0", 10);
  makeSizedFile(tmp / "part_1", 20);
  struct Case {
    const char* program;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {OSTRIN_ASSIGN_EXE, {"-n", "2", tmp.path()}},
      {OSTRIN_ASSIGN_EXE, {"--by-name", "-n", "2", tmp.path(), tmp.path()}},
      {OSTRIN_ASSIGN_EXE, {"--help"}},
      {OSTRIN_PUT_EXE, {"--help"}},
  };
  for (const Case& c : cases) {
    // The base name, which starts the error message. Without a slash, rfind gives npos, and adding
    // 1 wraps to 0, so the whole name is kept.
    std::string name = std::string(c.program).substr(std::string(c.program).rfind('/') + 1);
    SCOPED_TRACE(name + " " + c.args[0]);
    // With the output redirected, run does not read it back; reading /dev/full would yield zero
    // bytes without end.
    ProgramRun r = run(c.program, c.args, "/dev/full");
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(contains(r.err, name + ": failed to write standard output")) << r.err;
  }
}

}  // namespace
