#include "runtime/serialization.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

typedef msgpair<int, char> IntCharMsg;

// Found by the element comparisons of std::vector, so outside the unnamed namespace.
bool operator==(const intpair& a, const intpair& b) {
  return a.first == b.first && a.second == b.second;
}
bool operator==(const inttriplet& a, const inttriplet& b) {
  return a.first == b.first && a.second == b.second && a.third == b.third;
}
bool operator==(const vwpair& a, const vwpair& b) { return a.v == b.v && a.w == b.w; }
bool operator==(const IntCharMsg& a, const IntCharMsg& b) {
  return a.key == b.key && a.msg == b.msg;
}

namespace {

std::vector<unsigned char> bytes_of(const ibinstream& m) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(m.get_buf());
  return std::vector<unsigned char>(p, p + m.size());
}

// An obinstream over a copy of what `m` holds, as a receiver would get it.
obinstream received(const ibinstream& m) {
  char* buf = new char[m.size()];
  if (m.size() != 0) std::memcpy(buf, m.get_buf(), m.size());
  return obinstream(buf, m.size());
}

obinstream received(const std::vector<unsigned char>& bytes) {
  char* buf = new char[bytes.size()];
  if (!bytes.empty()) std::memcpy(buf, bytes.data(), bytes.size());
  return obinstream(buf, bytes.size());
}

TEST(Serialization, WireBytes) {
  struct Case {
    const char* name;
    std::function<void(ibinstream&)> write;
    std::vector<unsigned char> bytes;
  };
  const std::vector<unsigned char> zero8(8, 0);
  const Case cases[] = {
      {"char", [](ibinstream& m) { m << 'z'; }, {0x7A}},
      {"bool true", [](ibinstream& m) { m << true; }, {0x01}},
      {"bool false", [](ibinstream& m) { m << false; }, {0x00}},
      {"int -2", [](ibinstream& m) { m << -2; }, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"double 1.0", [](ibinstream& m) { m << 1.0; }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {"size_t 1", [](ibinstream& m) { m << size_t{1}; }, {1, 0, 0, 0, 0, 0, 0, 0}},
      {"string ab",
       [](ibinstream& m) { m << std::string("ab"); },
       {2, 0, 0, 0, 0, 0, 0, 0, 0x61, 0x62}},
      {"empty string", [](ibinstream& m) { m << std::string(); }, zero8},
      {"empty int list", [](ibinstream& m) { m << std::vector<int>(); }, zero8},
      {"empty double list", [](ibinstream& m) { m << std::vector<double>(); }, zero8},
      {"empty msgpair list", [](ibinstream& m) { m << std::vector<IntCharMsg>(); }, zero8},
      {"int list",
       [](ibinstream& m) {
         m << std::vector<int>{1, -1};
       },
       {2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"double list",
       [](ibinstream& m) { m << std::vector<double>{1.0}; },
       {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {"intpair",
       [](ibinstream& m) {
         m << intpair{1, 2};
       },
       {1, 0, 0, 0, 2, 0, 0, 0}},
      {"inttriplet",
       [](ibinstream& m) {
         m << inttriplet{1, 2, 3};
       },
       {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}},
      {"vwpair",
       [](ibinstream& m) {
         m << vwpair{-1, 4};
       },
       {0xFF, 0xFF, 0xFF, 0xFF, 4, 0, 0, 0}},
      {"msgpair", [](ibinstream& m) { m << IntCharMsg(258, 9); }, {2, 1, 0, 0, 9}},
      {"msgpair list",
       [](ibinstream& m) {
         m << std::vector<IntCharMsg>{{5, 1}, {7, 2}, {-1, 3}};
       },
       {3, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 1, 7, 0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 3}},
      {"string list",
       [](ibinstream& m) {
         m << std::vector<std::string>{"a", ""};
       },
       {2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x61, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"bool list",
       [](ibinstream& m) {
         m << std::vector<bool>{true, false, true};
       },
       {3, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1}},
      {"values follow one another",
       [](ibinstream& m) { m << 'a' << 1 << true; },
       {0x61, 1, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    ibinstream m;
    c.write(m);
    EXPECT_EQ(bytes_of(m), c.bytes) << c.name;
  }
}

template <class T, class = void>
struct writable : std::false_type {};
template <class T>
struct writable<T, decltype(void(std::declval<ibinstream&>() << std::declval<T>()))>
    : std::true_type {};
// A string literal would otherwise convert to bool and travel as one byte.
static_assert(!writable<const char*>::value, "pointers have no wire form");
static_assert(writable<std::string>::value && writable<char>::value, "");

// Message lists are written through a fast path; it must give the bytes of the general rule, the
// count then each key and message, also for lists long enough to grow the stream many times.
TEST(Serialization, MessageListMatchesElementByElementForm) {
  for (int n : {1, 13, 100000}) {
    std::vector<IntCharMsg> list;
    ibinstream expected;
    expected << static_cast<size_t>(n);
    for (int k = 0; k < n; ++k) {
      list.emplace_back(k * 7919 - 50000, static_cast<char>(k));
      expected << list.back().key << list.back().msg;
    }
    ibinstream m;
    m << 'x' << list;  // after a value already in the stream
    ASSERT_EQ(m.size(), 1 + 8 + 5 * static_cast<size_t>(n));
    EXPECT_EQ(std::memcmp(m.get_buf() + 1, expected.get_buf(), expected.size()), 0) << n;
  }
}

// Every type round-trips into a target that held something else; nothing of it survives, and the
// reads end exactly at the end of the stream.
TEST(Serialization, RoundTripEveryTypeReplacesTarget) {
  const std::string long_text(100000, 'q');
  const std::vector<IntCharMsg> msgs = {{5, 1}, {7, 2}, {-1, 3}, {0, '\xFF'}};
  const std::vector<std::vector<int>> nested = {{1, 2}, {}, {3}};
  ibinstream m;
  m << 'c' << true << false << -123456 << -0.25 << size_t{0xFFFFFFFFFFull} << std::string("ab")
    << long_text << std::string() << std::vector<int>{4, -5, 6} << std::vector<double>{1.5, -2}
    << intpair{-7, 8} << inttriplet{1, -2, 3} << vwpair{9, -10} << msgs << nested
    << std::vector<intpair>{{1, 2}, {3, 4}} << std::vector<std::string>{"x", "", "yz"}
    << std::vector<int>() << msgpair<int, int>(3, -4) << std::vector<bool>{true, false, true};
  obinstream in = received(m);

  char c = 0;
  bool t = false, f = true;
  int i = 0;
  double d = 0;
  size_t z = 0;
  std::string s = "previous", big = "x", empty = "not empty";
  std::vector<int> ints(10, 99), no_ints = {1, 2, 3, 4, 5};
  std::vector<double> doubles(1, 3.0);
  intpair ip{0, 0};
  inttriplet it{0, 0, 0};
  vwpair vw{0, 0};
  std::vector<IntCharMsg> got_msgs(9, IntCharMsg(42, 42));
  std::vector<std::vector<int>> got_nested(1, std::vector<int>(4, 1));
  std::vector<intpair> pairs;
  std::vector<std::string> strings(5, "old");
  msgpair<int, int> mi;
  std::vector<bool> bools(7, false);
  in >> c >> t >> f >> i >> d >> z >> s >> big >> empty >> ints >> doubles >> ip >> it >> vw >>
      got_msgs >> got_nested >> pairs >> strings >> no_ints >> mi >> bools;

  EXPECT_EQ(c, 'c');
  EXPECT_TRUE(t);
  EXPECT_FALSE(f);
  EXPECT_EQ(i, -123456);
  EXPECT_EQ(d, -0.25);
  EXPECT_EQ(z, size_t{0xFFFFFFFFFFull});
  EXPECT_EQ(s, "ab");
  EXPECT_EQ(big, long_text);
  EXPECT_EQ(empty, "");
  EXPECT_EQ(ints, (std::vector<int>{4, -5, 6}));
  EXPECT_EQ(doubles, (std::vector<double>{1.5, -2}));
  EXPECT_TRUE(ip == (intpair{-7, 8}));
  EXPECT_TRUE(it == (inttriplet{1, -2, 3}));
  EXPECT_TRUE(vw == (vwpair{9, -10}));
  EXPECT_TRUE(got_msgs == msgs);
  EXPECT_EQ(got_nested, nested);
  EXPECT_TRUE(pairs == (std::vector<intpair>{{1, 2}, {3, 4}}));
  EXPECT_EQ(strings, (std::vector<std::string>{"x", "", "yz"}));
  EXPECT_TRUE(no_ints.empty());
  EXPECT_EQ(mi.key, 3);
  EXPECT_EQ(mi.msg, -4);
  EXPECT_EQ(bools, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(in.cursor(), in.length());
}

// A value type whose wire form is empty: a list of it is its count alone, and may state more
// elements than bytes are left in the stream.
struct Nothing {};
ibinstream& operator<<(ibinstream& m, const Nothing&) { return m; }
obinstream& operator>>(obinstream& m, Nothing&) { return m; }

TEST(Serialization, ListOfEmptyWireFormsRoundTrips) {
  for (size_t n : {size_t{0}, size_t{1}, size_t{3}, size_t{100000}}) {
    ibinstream m;
    m << std::vector<Nothing>(n) << std::vector<std::vector<Nothing>>{{}, std::vector<Nothing>(n)}
      << 'e';
    obinstream in = received(m);
    std::vector<Nothing> flat(2);
    std::vector<std::vector<Nothing>> nested;
    char end = 0;
    in >> flat >> nested >> end;
    EXPECT_EQ(flat.size(), n);
    ASSERT_EQ(nested.size(), 2u);
    EXPECT_TRUE(nested[0].empty());
    EXPECT_EQ(nested[1].size(), n);
    EXPECT_EQ(end, 'e');
    EXPECT_EQ(in.cursor(), in.length());
  }
}

// Strings, lists and message lists each reserve room of their own, so a stream of many of them
// asks for more again and again: every growth at least doubles the room, and the bytes are those
// of the values one after another. A first request is met exactly: the exchange's streams, one
// message list each, hold no spare room.
TEST(Serialization, StreamRoomAtLeastDoublesAndBytesStay) {
  struct Case {
    const char* name;
    std::function<void(ibinstream&)> write_one;
    std::vector<unsigned char> bytes;
  };
  const Case cases[] = {
      {"string",
       [](ibinstream& m) { m << std::string("0123456789"); },
       {10, 0, 0, 0, 0, 0, 0, 0, '0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}},
      {"int list",
       [](ibinstream& m) {
         m << std::vector<int>{1, 2};
       },
       {2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}},
      {"double list",
       [](ibinstream& m) { m << std::vector<double>{1.0}; },
       {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {"message list",
       [](ibinstream& m) {
         m << std::vector<IntCharMsg>{{-1, 3}};
       },
       {1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 3}},
  };
  for (const Case& c : cases) {
    const int n = 5000;
    ibinstream m;
    int growths = 0, short_growths = 0;
    for (int k = 0; k < n; ++k) {
      const size_t before = m.capacity();
      c.write_one(m);
      if (m.capacity() == before) continue;
      ++growths;
      if (before != 0 && m.capacity() < 2 * before) ++short_growths;
    }
    EXPECT_EQ(short_growths, 0) << c.name << ": growths to less than twice the room";
    // Doubling from 64 bytes reaches any size of this stream within 12 steps.
    EXPECT_LE(growths, 12) << c.name;
    std::vector<unsigned char> expected;
    for (int k = 0; k < n; ++k) expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(bytes_of(m), expected) << c.name;
  }

  std::vector<IntCharMsg> outgoing(1000, IntCharMsg(7, 1));
  ibinstream exchanged;
  exchanged << outgoing;
  EXPECT_EQ(exchanged.capacity(), 8 + 5 * outgoing.size());
}

// Lists are resized to the count that was written, whatever the target held.
TEST(Serialization, IntListReadResizesTarget) {
  struct Case {
    std::vector<int> written, target;
  };
  const Case cases[] = {
      {{7, 8}, {1, 2, 3, 4, 5}},
      {{7, 8}, {}},
      {{}, {1, 2, 3, 4, 5}},
      {{1, 2, 3}, {9}},
  };
  for (const Case& c : cases) {
    ibinstream m;
    m << c.written;
    obinstream in = received(m);
    std::vector<int> target = c.target;
    in >> target;
    EXPECT_EQ(target, c.written);
  }
}

TEST(Serialization, BoolReadsAnyNonzeroByteAsTrue) {
  obinstream in = received(std::vector<unsigned char>{0x00, 0x01, 0x7F, 0x80});
  bool b[4];
  in >> b[0] >> b[1] >> b[2] >> b[3];
  EXPECT_FALSE(b[0]);
  EXPECT_TRUE(b[1] && b[2] && b[3]);
}

TEST(Serialization, MsgpairOrdersByKeyAlone) {
  EXPECT_TRUE(IntCharMsg(-1, 9) < IntCharMsg(0, 1));
  EXPECT_FALSE(IntCharMsg(3, 1) < IntCharMsg(3, 2));
  EXPECT_FALSE(IntCharMsg(3, 2) < IntCharMsg(3, 1));
  EXPECT_FALSE(IntCharMsg(5, 0) < IntCharMsg(-5, 0));
}

// A moved obinstream carries on where the first one stopped and owns the buffer alone (a double
// release would show under the sanitizers).
TEST(Serialization, MovedInputStreamKeepsPositionAndBuffer) {
  ibinstream m;
  m << 1 << 2 << 3;
  obinstream a = received(m);
  int x = 0;
  a >> x;
  obinstream b(std::move(a));
  EXPECT_EQ(b.cursor(), 4u);
  EXPECT_EQ(b.length(), 12u);
  b >> x;
  EXPECT_EQ(x, 2);
  obinstream c = received(std::vector<unsigned char>{});
  c = std::move(b);
  c >> x;
  EXPECT_EQ(x, 3);
  EXPECT_EQ(c.cursor(), c.length());
}

// Reads one value of type T from the stream.
template <class T>
void read_one(obinstream& in) {
  T value;
  in >> value;
}

// Reading more than the stream holds ends the process with a message instead of reading foreign
// memory; a damaged count never reaches a huge allocation.
TEST(SerializationDeathTest, ReadPastEndEndsProcess) {
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    std::function<void(obinstream&)> read;
  };
  const std::vector<unsigned char> huge_count = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
  const Case cases[] = {
      {"char from empty stream", {}, read_one<char>},
      {"int from 3 bytes", {1, 2, 3}, read_one<int>},
      {"second int",
       {1, 0, 0, 0, 2},
       [](obinstream& in) {
         int i;
         in >> i >> i;
       }},
      {"size_t from 7 bytes", {1, 2, 3, 4, 5, 6, 7}, read_one<size_t>},
      {"string longer than stream", {3, 0, 0, 0, 0, 0, 0, 0, 0x61, 0x62}, read_one<std::string>},
      {"string with damaged length", huge_count, read_one<std::string>},
      {"int list short by a byte", {1, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3}, read_one<std::vector<int>>},
      {"int list with damaged count", huge_count, read_one<std::vector<int>>},
      {"double list with damaged count", huge_count, read_one<std::vector<double>>},
      {"message list short by a byte",
       {1, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0},
       read_one<std::vector<IntCharMsg>>},
      {"message list with damaged count", huge_count, read_one<std::vector<IntCharMsg>>},
      {"bool list with damaged count", huge_count, read_one<std::vector<bool>>},
      {"intpair list with damaged count", huge_count, read_one<std::vector<intpair>>},
      {"string list with damaged count", huge_count, read_one<std::vector<std::string>>},
      {"intpair from 6 bytes", {1, 0, 0, 0, 2, 0}, read_one<intpair>},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          obinstream in = received(c.bytes);
          c.read(in);
        },
        ::testing::ExitedWithCode(255),
        "obinstream: .* runs past the end of the [0-9]+-byte stream")
        << c.name;
  }
}

// The list form of the message names the count and each item's width, in singular or plural.
TEST(SerializationDeathTest, ListPastEndMessageCountsItemsAndBytes) {
  struct Case {
    std::vector<unsigned char> bytes;
    std::function<void(obinstream&)> read;
    const char* message;
  };
  const auto bools = read_one<std::vector<bool>>;
  const auto ints = read_one<std::vector<int>>;
  const Case cases[] = {
      {{1, 0, 0, 0, 0, 0, 0, 0},
       bools,
       "a list of 1 item of 1 byte each runs past the end of "
       "the 8-byte stream \\(position 8\\)"},
      {{2, 0, 0, 0, 0, 0, 0, 0, 1}, bools, "a list of 2 items of 1 byte each"},
      {{1, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3}, ints, "a list of 1 item of 4 bytes each"},
      {{3, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3}, ints, "a list of 3 items of 4 bytes each"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          obinstream in = received(c.bytes);
          c.read(in);
        },
        ::testing::ExitedWithCode(255), std::string("^obinstream: ") + c.message)
        << c.message;
  }
}

}  // namespace
