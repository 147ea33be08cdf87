// The stream readers on arbitrary buffers. The input's first byte gives the number of reads, the
// next bytes the type of each read, the rest is the stream. An independent decoder written from
// the wire format reads the same types off the same bytes: as long as the bytes suffice, the real
// readers must give the same values, leave the cursor where the decoder is, and a stream written
// back from those values must be the bytes read (bools written back as 0 or 1). At the first read
// for which the bytes do not suffice, the real reader must end the process with status 255 and
// one "obinstream: ... runs past the end of the N-byte stream" line (caught by catch_exit).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/serialization.h"
#include "tests/fuzz/catch_exit.h"

namespace {

// ---- the independent decoder: little-endian fields, 64-bit counts, checked at every step

struct Decoder {
  const uint8_t* data = nullptr;
  size_t len = 0;
  size_t pos = 0;
  std::string canonical;  // the bytes that writing the decoded values gives

  bool raw(size_t n, void* out) {
    if (len - pos < n) return false;
    std::memcpy(out, data + pos, n);
    canonical.append(reinterpret_cast<const char*>(data + pos), n);
    pos += n;
    return true;
  }
  bool u64(uint64_t& v) {
    uint8_t b[8];
    if (!raw(8, b)) return false;
    v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | b[i];
    return true;
  }
  bool i32(int32_t& v) {
    uint8_t b[4];
    if (!raw(4, b)) return false;
    v = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                             static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    return true;
  }
  bool boolean(bool& v) {
    if (pos == len) return false;
    v = data[pos++] != 0;
    canonical += v ? '\1' : '\0';
    return true;
  }
};

[[noreturn]] void mismatch(const char* what) {
  std::fprintf(stderr, "stream readers disagree with the wire format: %s\n", what);
  std::abort();
}

bool same_double(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// One read of each kind: the decoder's reading, and the real reader's reading compared with it.
// decode() returns false when the bytes do not suffice; check() then is not called.
enum Kind {
  kChar,
  kBool,
  kInt,
  kDouble,
  kSize,
  kString,
  kInts,
  kDoubles,
  kIntpair,
  kInttriplet,
  kVwpair,
  kMsgpair,
  kMessages,
  kStrings,
  kIntpairs,
  kIntLists,
  kBools,
  kKinds
};

bool decode_ints(Decoder& d, std::vector<int>& v) {
  uint64_t n = 0;
  if (!d.u64(n)) return false;
  if (n > (d.len - d.pos) / 4) return false;
  v.resize(n);
  for (int& x : v) d.i32(x);
  return true;
}

bool decode_string(Decoder& d, std::string& s) {
  uint64_t n = 0;
  if (!d.u64(n) || n > d.len - d.pos) return false;
  s.assign(reinterpret_cast<const char*>(d.data + d.pos), n);
  d.raw(n, s.data());
  return true;
}

// Reads one value of `kind` from both; false when the decoder runs out of bytes.
bool read_both(Kind kind, Decoder& d, obinstream& m, ibinstream& back) {
  switch (kind) {
    case kChar: {
      char want;
      if (!d.raw(1, &want)) return false;
      char got;
      m >> got;
      if (got != want) mismatch("char");
      back << got;
      return true;
    }
    case kBool: {
      bool want;
      if (!d.boolean(want)) return false;
      bool got;
      m >> got;
      if (got != want) mismatch("bool");
      back << got;
      return true;
    }
    case kInt: {
      int32_t want;
      if (!d.i32(want)) return false;
      int got;
      m >> got;
      if (got != want) mismatch("int");
      back << got;
      return true;
    }
    case kDouble: {
      uint64_t bits;
      if (!d.u64(bits)) return false;
      double want;
      std::memcpy(&want, &bits, sizeof want);
      double got;
      m >> got;
      if (!same_double(got, want)) mismatch("double");
      back << got;
      return true;
    }
    case kSize: {
      uint64_t want;
      if (!d.u64(want)) return false;
      size_t got;
      m >> got;
      if (got != want) mismatch("size_t");
      back << got;
      return true;
    }
    case kString: {
      std::string want;
      if (!decode_string(d, want)) return false;
      std::string got = "earlier content";
      m >> got;
      if (got != want) mismatch("string");
      back << got;
      return true;
    }
    case kInts: {
      std::vector<int> want;
      if (!decode_ints(d, want)) return false;
      std::vector<int> got(5, 7);
      m >> got;
      if (got != want) mismatch("list of int");
      back << got;
      return true;
    }
    case kDoubles: {
      uint64_t n = 0;
      if (!d.u64(n) || n > (d.len - d.pos) / 8) return false;
      std::vector<double> want(n);
      for (double& x : want) {
        uint64_t bits = 0;
        d.u64(bits);
        std::memcpy(&x, &bits, sizeof x);
      }
      std::vector<double> got(3, 1.5);
      m >> got;
      if (got.size() != want.size()) mismatch("list of double: size");
      for (size_t i = 0; i < n; ++i) {
        if (!same_double(got[i], want[i])) mismatch("list of double");
      }
      back << got;
      return true;
    }
    case kIntpair: {
      int32_t a, b;
      if (!d.i32(a) || !d.i32(b)) return false;
      intpair got;
      m >> got;
      if (got.first != a || got.second != b) mismatch("intpair");
      back << got;
      return true;
    }
    case kInttriplet: {
      int32_t a, b, c;
      if (!d.i32(a) || !d.i32(b) || !d.i32(c)) return false;
      inttriplet got;
      m >> got;
      if (got.first != a || got.second != b || got.third != c) mismatch("inttriplet");
      back << got;
      return true;
    }
    case kVwpair: {
      int32_t a, b;
      if (!d.i32(a) || !d.i32(b)) return false;
      vwpair got;
      m >> got;
      if (got.v != a || got.w != b) mismatch("vwpair");
      back << got;
      return true;
    }
    case kMsgpair: {
      int32_t key;
      char msg;
      if (!d.i32(key) || !d.raw(1, &msg)) return false;
      msgpair<int, char> got;
      m >> got;
      if (got.key != key || got.msg != msg) mismatch("msgpair");
      back << got;
      return true;
    }
    case kMessages: {
      uint64_t n = 0;
      if (!d.u64(n) || n > (d.len - d.pos) / 5) return false;
      std::vector<msgpair<int, char>> want(n);
      for (auto& e : want) {
        d.i32(e.key);
        d.raw(1, &e.msg);
      }
      std::vector<msgpair<int, char>> got(2);
      m >> got;
      if (got.size() != n) mismatch("list of msgpair: size");
      for (size_t i = 0; i < n; ++i) {
        if (got[i].key != want[i].key || got[i].msg != want[i].msg) mismatch("list of msgpair");
      }
      back << got;
      return true;
    }
    case kStrings: {
      // The generic list reader over an element whose own reader can run out of bytes.
      uint64_t n = 0;
      if (!d.u64(n)) return false;
      if (n > d.len - d.pos) return false;  // every element takes at least one byte
      std::vector<std::string> want(n);
      for (std::string& s : want) {
        if (!decode_string(d, s)) return false;
      }
      std::vector<std::string> got(1, "x");
      m >> got;
      if (got != want) mismatch("list of string");
      back << got;
      return true;
    }
    case kIntpairs: {
      uint64_t n = 0;
      if (!d.u64(n) || n > d.len - d.pos) return false;
      std::vector<intpair> want(n);
      for (intpair& p : want) {
        if (!d.i32(p.first) || !d.i32(p.second)) return false;
      }
      std::vector<intpair> got;
      m >> got;
      if (got.size() != n) mismatch("list of intpair: size");
      for (size_t i = 0; i < n; ++i) {
        if (got[i].first != want[i].first || got[i].second != want[i].second) {
          mismatch("list of intpair");
        }
      }
      back << got;
      return true;
    }
    case kIntLists: {
      uint64_t n = 0;
      if (!d.u64(n) || n > d.len - d.pos) return false;
      std::vector<std::vector<int>> want(n);
      for (std::vector<int>& v : want) {
        if (!decode_ints(d, v)) return false;
      }
      std::vector<std::vector<int>> got(4, std::vector<int>(2, 9));
      m >> got;
      if (got != want) mismatch("list of lists of int");
      back << got;
      return true;
    }
    case kBools: {
      uint64_t n = 0;
      if (!d.u64(n) || n > d.len - d.pos) return false;
      std::vector<bool> want(n);
      for (size_t i = 0; i < n; ++i) {
        bool b = false;
        d.boolean(b);
        want[i] = b;
      }
      std::vector<bool> got(3, true);
      m >> got;
      if (got != want) mismatch("list of bool");
      back << got;
      return true;
    }
    case kKinds:
      break;
  }
  return false;
}

// Every value that a read past the end may leave half-built: they belong to the caller of
// catch_exit, so the jump out of the reader leaves no object behind.
struct Targets {
  char c;
  bool b;
  int i;
  double d;
  size_t z;
  std::string s;
  std::vector<int> ints;
  std::vector<double> doubles;
  intpair ip;
  inttriplet it;
  vwpair vw;
  msgpair<int, char> mp;
  std::vector<msgpair<int, char>> messages;
  std::vector<std::string> strings;
  std::vector<intpair> intpairs;
  std::vector<std::vector<int>> int_lists;
  std::vector<bool> bools;
};

// The real reader of `kind` alone.
void read_real(Kind kind, obinstream& m, Targets& t) {
  switch (kind) {
    case kChar:
      m >> t.c;
      break;
    case kBool:
      m >> t.b;
      break;
    case kInt:
      m >> t.i;
      break;
    case kDouble:
      m >> t.d;
      break;
    case kSize:
      m >> t.z;
      break;
    case kString:
      m >> t.s;
      break;
    case kInts:
      m >> t.ints;
      break;
    case kDoubles:
      m >> t.doubles;
      break;
    case kIntpair:
      m >> t.ip;
      break;
    case kInttriplet:
      m >> t.it;
      break;
    case kVwpair:
      m >> t.vw;
      break;
    case kMsgpair:
      m >> t.mp;
      break;
    case kMessages:
      m >> t.messages;
      break;
    case kStrings:
      m >> t.strings;
      break;
    case kIntpairs:
      m >> t.intpairs;
      break;
    case kIntLists:
      m >> t.int_lists;
      break;
    case kBools:
      m >> t.bools;
      break;
    case kKinds:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t reads = std::min<size_t>(data[0] % 16 + 1, size - 1);
  std::vector<Kind> kinds;
  for (size_t i = 0; i < reads; ++i) kinds.push_back(static_cast<Kind>(data[1 + i] % kKinds));
  const uint8_t* stream = data + 1 + reads;
  const size_t len = size - 1 - reads;

  // The stream owns a buffer of exactly the stream's bytes, so that the sanitizer sees any read
  // past its end.
  char* buf = new char[len];
  if (len != 0) std::memcpy(buf, stream, len);
  obinstream m(buf, len);
  Decoder d;
  d.data = stream;
  d.len = len;
  ibinstream back;
  for (Kind kind : kinds) {
    const size_t at = d.pos, canonical_at = d.canonical.size();
    if (!read_both(kind, d, m, back)) {
      d.canonical.resize(canonical_at);
      if (m.cursor() != at) mismatch("cursor moved before a read that does not fit");
      Targets targets;
      const CaughtExit end = catch_exit([&] { read_real(kind, m, targets); });
      const std::string tail = "runs past the end of the " + std::to_string(len) + "-byte stream";
      expect_exit(
          end, 255,
          [&](const std::string& err) {
            return err.rfind("obinstream: ", 0) == 0 && err.find(tail) != std::string::npos &&
                   err.find('\n') == err.size() - 1;
          },
          "obinstream: ... " + tail + " ...", "a read past the end");
      break;
    }
    if (m.cursor() != d.pos) mismatch("cursor");
  }
  if (back.size() != d.canonical.size() ||
      (back.size() != 0 && std::memcmp(back.get_buf(), d.canonical.data(), back.size()) != 0)) {
    mismatch("the values read do not write back as the bytes read");
  }
  return 0;
}
