// Fixture of the engine's MPI tests: a temp directory shared by all workers (made by rank 0,
// its name broadcast), input files that every worker writes for itself, and a run of the test
// worker with its standard output captured. Every test starts with a clear flag byte, since
// the loop never clears it when it ends, and ends with no live vertex or block.
#ifndef OSTRIN_TESTS_ENGINE_ENGINE_FIXTURE_H_
#define OSTRIN_TESTS_ENGINE_ENGINE_FIXTURE_H_

#include <gtest/gtest.h>
#include <mpi.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/flags.h"
#include "runtime/workers.h"
#include "tests/engine/test_app.h"
#include "tests/stdout_writes.h"

class EngineTest : public ::testing::Test {
 protected:
  static inline std::string root;

  static void SetUpTestSuite() {
    char name[256] = {0};
    if (_my_rank == 0) {
      std::string pattern =
          (std::filesystem::temp_directory_path() / "ostrin_engine_XXXXXX").string();
      std::snprintf(name, sizeof name, "%s", pattern.c_str());
      if (mkdtemp(name) == nullptr) std::abort();
    }
    MPI_Bcast(name, sizeof name, MPI_CHAR, 0, MPI_COMM_WORLD);
    root = name;
  }

  static void TearDownTestSuite() {
    MPI_Barrier(MPI_COMM_WORLD);
    if (_my_rank == 0) std::filesystem::remove_all(root);
  }

  void SetUp() override {
    clearBits();
    current_script = &script;
  }

  void TearDown() override {
    EXPECT_EQ(TestVertex::live, 0);
    EXPECT_EQ(TestBlock::live, 0);
    current_script = nullptr;
  }

  std::string input_dir() const { return root + "/in"; }
  std::string output_dir() const { return root + "/out"; }
  std::string input_file() const { return input_dir() + "/part_" + std::to_string(_my_rank); }

  WorkerParams params() const {
    WorkerParams p;
    p.input_path = input_dir();
    p.output_path = output_dir();
    return p;
  }

  // Collective: a fresh input directory with this worker's file holding `lines`.
  void write_input(const std::vector<VertexLine>& lines) { write_input_text(input_text(lines)); }

  void write_input_text(const std::string& text) {
    if (_my_rank == 0) {
      std::filesystem::remove_all(input_dir());
      std::filesystem::create_directories(input_dir());
    }
    MPI_Barrier(MPI_COMM_WORLD);
    std::ofstream(input_file(), std::ios::binary) << text;
    MPI_Barrier(MPI_COMM_WORLD);
  }

  // Collective: runs the worker and returns what this worker printed to standard output.
  template <class WorkerT>
  std::string run(WorkerT& worker) {
    ::testing::internal::CaptureStdout();
    worker.run(params());
    return ::testing::internal::GetCapturedStdout();
  }

  // Collective: runs the worker and returns what every write of this worker to standard output
  // carried, in order.
  template <class WorkerT>
  std::vector<std::string> run_writes(WorkerT& worker) {
    return stdout_writes([&] { worker.run(params()); });
  }

  // Helpers that need no fixture state.
 public:
  static std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The names in the output directory, sorted.
  std::vector<std::string> output_names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(output_dir())) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Rank 0's report lines with the times replaced by T; a time in the wrong notation is left as
  // it stands, so the comparison fails on it.
  static std::vector<std::string> masked_lines(const std::string& text) {
    static const std::regex phase(R"(^(.*) : [0-9]+\.[0-9]{6} seconds$)");
    // The stream's default notation: at most six significant digits, no trailing zeros, and
    // exponent notation below 0.0001 (from 1000000 up, seven digits would show).
    static const std::regex step(
        R"(^(Superstep [0-9]+ done\. Time elapsed: )([0-9]+(\.[0-9]*[1-9])?|[1-9](\.[0-9]*[1-9])?e[-+][0-9]+) seconds$)");
    std::vector<std::string> out;
    for (const std::string& line : lines_of(text)) {
      std::smatch m;
      if (std::regex_match(line, m, step) && significant_digits(m[2].str()) <= 6 &&
          m[2].str().compare(0, 6, "0.0000") != 0) {
        out.push_back(m[1].str() + "T seconds");
      } else if (std::regex_match(line, m, phase)) {
        out.push_back(m[1].str() + " : T seconds");
      } else {
        out.push_back(line);
      }
    }
    return out;
  }

  static int significant_digits(const std::string& number) {
    std::string mantissa = number.substr(0, number.find('e'));
    int digits = 0;
    bool leading = true;
    for (char c : mantissa) {
      if (c < '0' || c > '9') continue;
      if (leading && c == '0') continue;
      leading = false;
      ++digits;
    }
    return digits;
  }

  // This worker's events in the order they happened.
 protected:
  std::vector<Event> events() const { return script.log; }

  TestScript script;
};

#endif  // OSTRIN_TESTS_ENGINE_ENGINE_FIXTURE_H_
