// The overlap check of the directory checks with an installed client, which takes name-node
// URIs and plain paths alike: a URI and a path that name nested directories overlap. Needs the
// client's namespace to be the local file system, as the cluster-client stand-in's is.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "fileio/dir_check.h"
#include "tests/fileio/test_files.h"

TEST(DirCheckUri, OverlapIsFoundWhetherPathsComeAsUrisOrPlain) {
  TempDir tmp;
  const std::string in = tmp / "in";
  std::filesystem::create_directory(in);
  writeFile(in + "/part_0", "input");
  const std::string nn = "hdfs://" OSTRIN_HDFS_HOST ":9000";
  struct Case {
    const char* name;
    std::string input;
    std::string output;
    bool overlaps;
  };
  const std::vector<Case> cases = {
      {"a URI input, a path inside it", nn + in, in + "/out", true},
      {"a path input, a URI inside it", in, nn + in + "/out", true},
      {"a URI output holding the input", in + "/", nn + tmp.path, true},
      {"the same directory as URI and path", nn + in + "/", in, true},
      {"a URI without its name node", "hdfs://" + in, in + "/out", true},
      {"a URI input, a sibling path", nn + in, tmp / "in2", false},
      {"a path input, a sibling URI", in, nn + tmp.path + "/other", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::testing::internal::CaptureStderr();
    int result = dirCheck(c.input.c_str(), c.output.c_str(), true, true);
    std::string err = ::testing::internal::GetCapturedStderr();
    if (c.overlaps) {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(err, "Output path \"" + c.output + "\" overlaps input path \"" + c.input + "\"!\n");
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(err, "");
    }
    EXPECT_EQ(readFile(in + "/part_0"), "input");
    // Nothing was made inside the input either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(in), {}), 1);
    std::filesystem::remove_all(tmp / "in2");
    std::filesystem::remove_all(tmp / "other");
  }
}
