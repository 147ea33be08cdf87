// Contents for the line reader and the lines a naive split finds in them: every byte up to a
// byte 10 is a line, and the bytes behind the last byte 10, when there are any, are one more.
#ifndef OSTRIN_TESTS_FILEIO_LINE_CASES_H_
#define OSTRIN_TESTS_FILEIO_LINE_CASES_H_

#include <string>
#include <vector>

#include "tests/fileio/test_files.h"

struct LineCase {
  std::string name;
  std::string content;
  int line_cap_after = 0;  // the line buffer's capacity once all is read; 0: not checked
};

inline std::vector<std::string> naiveSplit(const std::string& content) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < content.size(); ++i) {
    if (content[i] == '\n') {
      lines.push_back(content.substr(start, i - start));
      start = i + 1;
    }
  }
  if (start < content.size()) lines.push_back(content.substr(start));
  return lines;
}

inline std::vector<LineCase> lineCases() {
  const size_t chunk = 65536;
  std::vector<LineCase> cases = {
      {"empty file", ""},
      {"single line end", "\n"},
      {"one line", "abc\n"},
      {"one line without line end", "abc"},
      {"empty line in the first chunk", "a\n\nb\n"},
      {"carriage returns kept", "a\r\nb\r\n\r\n"},
      {"NUL bytes kept", std::string("x\0y\n\0\n", 6)},
      {"line end as the last byte of a full chunk", patterned(chunk - 1, 1) + "\n"},
      {"full chunk without line end", patterned(chunk, 2)},
      {"line end as the first byte of the second chunk", patterned(chunk, 3) + "\n"},
      {"full chunk then a short line", patterned(chunk - 1, 4) + "\nend\n"},
      {"line crossing one boundary", patterned(40000, 5) + "\n" + patterned(40000, 6) + "\n"},
      {"line crossing several chunks", "first\n" + patterned(3 * chunk + 123, 7) + "\nlast\n"},
      {"last line without line end across chunks", "a\n" + patterned(2 * chunk + 10, 8)},
      {"empty lines in the last chunk", patterned(70000, 9) + "\n\n\nz\n\n"},
      {"line end closes the second full chunk", patterned(2 * chunk - 1, 10) + "\n"},
      {"4095 bytes keep the first buffer", patterned(4095, 11) + "\n", 4096},
      {"4096 bytes double it", patterned(4096, 12) + "\n", 8192},
      {"8192 bytes double it twice", patterned(8192, 13), 16384},
  };
  // Many lines of every length from 0 to a few hundred over about 20 chunks.
  std::string mixed;
  unsigned x = 17;
  while (mixed.size() < 20 * chunk) {
    x = x * 1103515245u + 12345u;
    mixed += patterned((x >> 16) % 400, x) + "\n";
  }
  cases.push_back({"mixed lengths over many chunks", mixed});
  return cases;
}

#endif  // OSTRIN_TESTS_FILEIO_LINE_CASES_H_
