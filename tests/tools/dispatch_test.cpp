#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#ifndef OSTRIN_HDFS_SYSTEM
#include "hdfs/hdfs_fault.h"
#endif
#include "tests/tools/temp_dir.h"
#include "tools/dispatch_locality.h"
#include "tools/dispatch_ran.h"

namespace {

typedef std::vector<std::vector<std::string>> Lists;

const long long GiB = 1LL << 30;

struct SizedFile {
  std::string name;
  long long size;
};

struct AssignCase {
  const char* name;
  int n;
  std::vector<SizedFile> files;
  Lists expected;  // base names per worker
  // Files of equal size have no defined order: compare each list as a set.
  bool unordered = false;
};

void makeFiles(const std::string& dir, const std::vector<SizedFile>& files) {
  makeDir(dir);
  for (const SizedFile& f : files) makeSizedFile(dir + "/" + f.name, f.size);
}

// The name that the listing gives the file at a local path: the path itself with the local
// client; an installed client (here over the same file system) gives its name node's URI.
std::string listed(const std::string& path) {
#ifdef OSTRIN_HDFS_SYSTEM
  return "hdfs://" OSTRIN_HDFS_HOST ":9000" + path;
#else
  return path;
#endif
}

Lists fullNames(const std::string& dir, Lists lists) {
  for (auto& list : lists) {
    for (auto& name : list) name = listed(dir + "/" + name);
  }
  return lists;
}

Lists fromArray(std::vector<std::string>* lists, int n) {
  Lists out(lists, lists + n);
  delete[] lists;
  return out;
}

Lists fromList(std::vector<std::vector<std::string>>* lists) {
  Lists out = *lists;
  delete lists;
  return out;
}

Lists sortedEach(Lists lists) {
  for (auto& list : lists) std::sort(list.begin(), list.end());
  return lists;
}

// Every case runs through the array member and the pooled member over the one directory.
void checkCases(const std::vector<AssignCase>& cases,
                const std::function<std::vector<std::string>*(const char*, int)>& arrayMember,
                const std::function<std::vector<std::vector<std::string>>*(std::vector<std::string>,
                                                                           int)>& pooledMember) {
  for (const AssignCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const std::string dir = tmp / "in";
    makeFiles(dir, c.files);
    Lists expected = fullNames(dir, c.expected);
    Lists byArray = fromArray(arrayMember(dir.c_str(), c.n), c.n);
    Lists byPool = fromList(pooledMember({dir}, c.n));
    if (c.unordered) {
      EXPECT_EQ(sortedEach(byArray), sortedEach(expected));
      EXPECT_EQ(sortedEach(byPool), sortedEach(expected));
    } else {
      EXPECT_EQ(byArray, expected);
      EXPECT_EQ(byPool, expected);
    }
  }
}

std::vector<std::string>* ranArray(const char* dir, int n) { return dispatchRan(dir, n); }
std::vector<std::string>* localityArray(const char* dir, int n) { return dispatchLocality(dir, n); }

TEST(DispatchRan, LargestFirstToTheLeastLoaded) {
  checkCases(
      {
          {"three workers",
           3,
           {{"a", 10}, {"b", 7}, {"c", 5}, {"d", 3}, {"e", 2}},
           {{"a"}, {"b", "e"}, {"c", "d"}}},
          {"equal loads go to the lower worker",
           2,
           {{"d", 1}, {"c", 2}, {"b", 3}, {"a", 5}},
           {{"a", "d"}, {"b", "c"}}},
          {"empty files raise no load",
           3,
           {{"a", 8}, {"b", 0}, {"c", 0}},
           {{"a"}, {"b", "c"}, {}},
           true},
          {"fewer files than workers", 4, {{"x", 4}, {"y", 9}}, {{"y"}, {"x"}, {}, {}}},
          {"one worker in size order", 1, {{"a", 1}, {"b", 3}, {"c", 2}}, {{"b", "c", "a"}}},
          // In 32 bits the 3 GiB load would read as negative and take the next file too.
          {"loads are 64-bit",
           2,
           {{"a", 3 * GiB}, {"b", GiB + 1}, {"c", GiB}},
           {{"a"}, {"b", "c"}}},
          {"empty directory", 2, {}, {{}, {}}},
      },
      ranArray, dispatchRanPooled);
}

TEST(DispatchLocality, NamedWorkerWithinTheAverageThenLeastLoaded) {
  checkCases(
      {
          {"worked example: average 60",
           2,
           {{"part_0", 50}, {"part_0_x", 40}, {"part_1", 20}, {"part_0_y", 10}},
           {{"part_0", "part_0_y"}, {"part_1", "part_0_x"}}},
          {"a file over the average goes by the pick, not to its worker",
           2,
           {{"part_1", 100}, {"part_1_a", 30}, {"part_0_b", 20}},
           {{"part_0_b", "part_1"}, {"part_1_a"}}},
          {"average 10 / 3 truncates to 3",
           3,
           {{"part_1", 4}, {"part_1_a", 3}, {"part_0", 2}, {"part_2", 1}},
           {{"part_0"}, {"part_1_a"}, {"part_2", "part_1"}}},
          {"total below the worker count: only empty files by name",
           3,
           {{"part_2", 1}, {"part_2_e", 0}},
           {{"part_2"}, {}, {"part_2_e"}}},
          {"empty directory", 3, {}, {{}, {}, {}}},
      },
      localityArray, dispatchLocalityPooled);
}

// In 32 bits these totals wrap: the average turns negative or tiny, the first pass takes
// nothing, and the least-loaded pick hands the largest file to worker 0.
TEST(DispatchLocality, TotalAndAverageAre64Bit) {
  checkCases(
      {
          {"3 GiB over 2", 2, {{"part_1", 2 * GiB}, {"part_0", GiB}}, {{"part_0"}, {"part_1"}}},
          {"5 GiB over 2", 2, {{"part_1", 3 * GiB}, {"part_0", 2 * GiB}}, {{"part_0"}, {"part_1"}}},
          {"a size of 4 GiB and more",
           2,
           {{"part_1", 4 * GiB + 10}, {"part_0", 20}},
           {{"part_0"}, {"part_1"}}},
      },
      localityArray, dispatchLocalityPooled);
}

// All named files are empty, so each goes to the worker read from its name in the first pass.
// part_0_big is over the average and is picked first, onto worker 0; the files whose number is
// out of range follow it in the second pass and so land on worker 1, the least loaded.
TEST(DispatchLocality, WorkerNumberFromTheBaseName) {
  const int n = 13;
  std::vector<std::pair<std::string, int>> named = {
      {"part_3", 3},      {"part_3_7", 3},        {"part_03", 3},
      {"part_12abc", 12}, {"part_x1", 0},         {"part_", 0},
      {"data", 0},        {"part_ 5", 5},         {"part_+4", 4},
      {"a_b_7", 0},       {"part__9", 0},         {"part_-1", 1},
      {"part_13", 1},     {"part_4294967298", 1}, {"part_99999999999999999999", 1},
  };
  TempDir tmp;
  // The directory's own "_2" is never read.
  const std::string dir = tmp / "in_2";
  makeDir(dir);
  makeSizedFile(dir + "/part_0_big", 100);
  Lists expected(n);
  for (const auto& [name, worker] : named) {
    makeSizedFile(dir + "/" + name, 0);
    expected[worker].push_back(listed(dir + "/" + name));
  }
  expected[0].push_back(listed(dir + "/part_0_big"));
  Lists got = fromArray(dispatchLocality(dir.c_str(), n), n);
  EXPECT_EQ(sortedEach(got), sortedEach(expected));
  ASSERT_FALSE(got[0].empty());
  EXPECT_EQ(got[0].back(), listed(dir + "/part_0_big"));  // the pick comes after the first pass
}

TEST(Dispatch, SubdirectoriesAreSkipped) {
  TempDir tmp;
  const std::string dir = tmp / "in";
  makeFiles(dir + "/part_1", {{"part_1", 5}});  // a directory named like a part
  makeFiles(dir + "/sub", {{"x", 7}});
  makeSizedFile(dir + "/part_0", 3);
  const Lists expected = {{listed(dir + "/part_0")}, {}};
  EXPECT_EQ(fromArray(dispatchRan(dir.c_str(), 2), 2), expected);
  EXPECT_EQ(fromArray(dispatchLocality(dir.c_str(), 2), 2), expected);

  TempDir only;
  makeFiles(only / "sub", {{"x", 7}});
  EXPECT_EQ(fromArray(dispatchRan(only.path().c_str(), 2), 2), (Lists{{}, {}}));
  EXPECT_EQ(fromArray(dispatchLocality(only.path().c_str(), 2), 2), (Lists{{}, {}}));
}

TEST(Dispatch, PooledDirectoriesShareOneSortAndOneTotal) {
  TempDir tmp;
  const std::string a = tmp / "a", b = tmp / "b";
  // By size: the three-worker example, spread over two directories.
  makeFiles(a, {{"f10", 10}, {"f5", 5}});
  makeFiles(b, {{"f7", 7}, {"f3", 3}, {"f2", 2}});
  EXPECT_EQ(fromList(dispatchRanPooled({a, b}, 3)),
            fullNames(tmp.path(), {{"a/f10"}, {"b/f7", "b/f2"}, {"a/f5", "b/f3"}}));

  // By number: the average 60 holds only for both directories together.
  const std::string c = tmp / "c", d = tmp / "d";
  makeFiles(c, {{"part_0", 50}, {"part_1", 20}});
  makeFiles(d, {{"part_0_x", 40}, {"part_0_y", 10}});
  EXPECT_EQ(fromList(dispatchLocalityPooled({c, d}, 2)),
            fullNames(tmp.path(), {{"c/part_0", "d/part_0_y"}, {"c/part_1", "d/part_0_x"}}));
}

TEST(Dispatch, DirectoryNamedTwiceCountsItsFilesTwice) {
  TempDir tmp;
  makeFiles(tmp / "a", {{"x", 4}, {"y", 2}});
  const std::string x = listed(tmp / "a/x"), y = listed(tmp / "a/y");
  EXPECT_EQ(fromList(dispatchRanPooled({tmp / "a", tmp / "a"}, 2)), (Lists{{x, y}, {x, y}}));
  // Total 12, average 6: one x and one y fit on worker 0 (no number), the copies go by the pick.
  EXPECT_EQ(fromList(dispatchLocalityPooled({tmp / "a", tmp / "a"}, 2)), (Lists{{x, y}, {x, y}}));
}

TEST(Dispatch, NoDirectoriesGiveEmptyLists) {
  EXPECT_EQ(fromList(dispatchRanPooled({}, 3)), Lists(3));
  EXPECT_EQ(fromList(dispatchLocalityPooled({}, 2)), Lists(2));
}

TEST(Rfind, LastOccurrenceOrTheStringItself) {
  struct Case {
    const char* s;
    int offset;
  };
  for (Case c : {Case{"a/b/c", 3}, Case{"abc", 0}, Case{"", 0}, Case{"/abc", 0}, Case{"ab/", 2}}) {
    SCOPED_TRACE(c.s);
    EXPECT_EQ(rfind(c.s, '/'), c.s + c.offset);
  }
}

struct DeathCase {
  const char* name;
  std::function<void()> call;
  std::string message;
};

TEST(DispatchDeathTest, FailuresEndTheProcess) {
  TempDir tmp;
  const std::string good = tmp / "good", missing = tmp / "missing";
  makeFiles(good, {{"part_0", 1}});
  const char* g = good.c_str();
  const char* m = missing.c_str();
  const std::string listFail = "Failed to list directory " + missing + "!\n";
  std::vector<DeathCase> cases = {
      {"size, missing directory", [m] { dispatchRan(m, 2); }, listFail},
      {"number, missing directory", [m] { dispatchLocality(m, 2); }, listFail},
      {"size, second directory fails",
       [g, m] {
         dispatchRanPooled({g, m, g}, 2);
       },
       listFail},
      {"number, second directory fails",
       [g, m] {
         dispatchLocalityPooled({g, m}, 2);
       },
       listFail},
      {"size, no workers", [g] { dispatchRan(g, 0); }, "Worker count 0 is below 1!\n"},
      {"number, negative workers", [g] { dispatchLocality(g, -2); },
       "Worker count -2 is below 1!\n"},
      {"pooled size, no workers", [] { dispatchRanPooled({}, 0); }, "Worker count 0 is below 1!\n"},
      {"pooled number, no workers", [] { dispatchLocalityPooled({}, 0); },
       "Worker count 0 is below 1!\n"},
  };
#ifndef OSTRIN_HDFS_SYSTEM  // the local client's failure seam
  const std::string connectFail = "Failed to connect to HDFS!\n";
  const std::vector<DeathCase> seamCases = {
      {"size, a listing refused",
       [g] {
         hdfs_fail_next(HDFS_OP_LIST_DIRECTORY, 1);
         dispatchRanPooled({g, g}, 2);
       },
       "Failed to list directory " + good + "!\n"},
      {"size, connection",
       [g] {
         hdfs_fail_next(HDFS_OP_CONNECT);
         dispatchRan(g, 2);
       },
       connectFail},
      {"number, connection",
       [g] {
         hdfs_fail_next(HDFS_OP_CONNECT);
         dispatchLocality(g, 2);
       },
       connectFail},
      {"no directories still connect",
       [] {
         hdfs_fail_next(HDFS_OP_CONNECT);
         dispatchLocalityPooled({}, 2);
       },
       connectFail},
  };
  cases.insert(cases.end(), seamCases.begin(), seamCases.end());
#endif
  for (const DeathCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          c.call();
          std::exit(0);
        },
        testing::ExitedWithCode(255), quoteRegex(c.message));
  }
}

}  // namespace
