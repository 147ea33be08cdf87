// Byte streams in the one wire format of every worker-to-worker transfer.
// An ibinstream collects the bytes of the values written into it; an obinstream reads values back
// out of one received buffer, which it owns. Values follow one another with no framing, so a reader
// asks for exactly the types that were written, in the same order. Numbers are little-endian,
// counts and lengths 64-bit. Every read is checked against the length: reading past the end of an
// obinstream prints a message and ends the process with status 255.
#ifndef OSTRIN_RUNTIME_SERIALIZATION_H_
#define OSTRIN_RUNTIME_SERIALIZATION_H_

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

// Scalars travel in the host's representation, which the wire format fixes as these.
static_assert(sizeof(int) == 4 && sizeof(double) == 8 && sizeof(size_t) == 8,
              "the wire format needs 32-bit int, 64-bit double and 64-bit size_t");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the wire format is little-endian");

class ibinstream {
 public:
  ibinstream() = default;
  ~ibinstream() { delete[] bytes_; }
  ibinstream(const ibinstream&) = delete;
  ibinstream& operator=(const ibinstream&) = delete;

  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  char* get_buf() { return bytes_; }
  const char* get_buf() const { return bytes_; }

  // Room for `total` bytes in all, so that writing up to that length never reallocates. The room
  // at least doubles when it grows.
  void reserve(size_t total) {
    if (total > capacity_) grow_to(total);
  }
  // Appends n bytes for the caller to fill; the pointer is valid until the next write.
  char* grow(size_t n) {
    if (n > capacity_ - size_) grow_to(size_ + n);
    char* p = bytes_ + size_;
    size_ += n;
    return p;
  }
  void write_bytes(const void* p, size_t n) {
    if (n != 0) std::memcpy(grow(n), p, n);
  }

 private:
  // Every string and list writer reserves its own room, so a stream of many short values asks for
  // more many times: doubling keeps the copying linear in the stream's length. A first request of
  // 64 bytes or more is met exactly, so a stream written once with a known size has no spare.
  // Inline, so that a fresh stream's first size is known where the stream is made.
  void grow_to(size_t total) {
    size_t capacity = 2 * capacity_;
    if (capacity < 64) capacity = 64;
    reallocate(capacity < total ? total : capacity);
  }
  void reallocate(size_t capacity);

  char* bytes_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

class obinstream {
 public:
  // Takes over `buf`, which was created with new[] and holds `len` bytes.
  obinstream(char* buf, size_t len) : data_(buf), length_(len) {}
  ~obinstream() { delete[] data_; }
  obinstream(const obinstream&) = delete;
  obinstream& operator=(const obinstream&) = delete;
  obinstream(obinstream&& o) noexcept : data_(o.data_), length_(o.length_), cursor_(o.cursor_) {
    o.data_ = nullptr;
    o.length_ = o.cursor_ = 0;
  }
  obinstream& operator=(obinstream&& o) noexcept {
    if (this != &o) {
      delete[] data_;
      data_ = o.data_;
      length_ = o.length_;
      cursor_ = o.cursor_;
      o.data_ = nullptr;
      o.length_ = o.cursor_ = 0;
    }
    return *this;
  }

  size_t length() const { return length_; }
  size_t cursor() const { return cursor_; }

  // The next n bytes, for the caller to copy out.
  const char* take(size_t n) {
    if (n > length_ - cursor_) overrun(n);
    const char* p = data_ + cursor_;
    cursor_ += n;
    return p;
  }
  // Checks, before a list of fixed-width items is sized, that `count` items of `width` bytes each
  // are left: a damaged count then ends the process here instead of in a huge allocation.
  void expect(size_t count, size_t width) const {
    if (count > (length_ - cursor_) / width) overrun_items(count, width);
  }

 private:
  [[noreturn]] void overrun(size_t n) const;
  [[noreturn]] void overrun_items(size_t count, size_t width) const;

  char* data_;
  size_t length_;
  size_t cursor_ = 0;
};

struct intpair {
  int first = 0;
  int second = 0;
};

struct inttriplet {
  int first = 0;
  int second = 0;
  int third = 0;
};

struct vwpair {
  int v = 0;
  int w = 0;
};

// The engine's message: the target's id and the value; ordered by key alone.
template <class KeyT, class MessageT>
struct msgpair {
  KeyT key;
  MessageT msg;

  msgpair() : key(), msg() {}
  msgpair(KeyT key, MessageT msg) : key(key), msg(msg) {}
  bool operator<(const msgpair& o) const { return key < o.key; }
};

// Scalars whose wire form is their in-memory bytes (bool is not: any nonzero byte reads as true).
template <class T>
struct is_raw_wire_scalar
    : std::integral_constant<bool, std::is_same<T, char>::value || std::is_same<T, int>::value ||
                                       std::is_same<T, double>::value ||
                                       std::is_same<T, size_t>::value> {};

template <class T>
struct is_raw_msgpair : std::false_type {};
template <class K, class M>
struct is_raw_msgpair<msgpair<K, M>>
    : std::integral_constant<bool, is_raw_wire_scalar<K>::value && is_raw_wire_scalar<M>::value> {};

// ---- writers

// A pointer has no wire form; without this a string literal would be written as a bool.
template <class T>
ibinstream& operator<<(ibinstream& m, const T* p) = delete;

inline ibinstream& operator<<(ibinstream& m, char c) {
  *m.grow(1) = c;
  return m;
}
inline ibinstream& operator<<(ibinstream& m, bool b) {
  *m.grow(1) = b ? 1 : 0;
  return m;
}
inline ibinstream& operator<<(ibinstream& m, int i) {
  std::memcpy(m.grow(sizeof i), &i, sizeof i);
  return m;
}
inline ibinstream& operator<<(ibinstream& m, double d) {
  std::memcpy(m.grow(sizeof d), &d, sizeof d);
  return m;
}
inline ibinstream& operator<<(ibinstream& m, size_t n) {
  std::memcpy(m.grow(sizeof n), &n, sizeof n);
  return m;
}
inline ibinstream& operator<<(ibinstream& m, const std::string& s) {
  m.reserve(m.size() + sizeof(size_t) + s.size());
  m << s.size();
  m.write_bytes(s.data(), s.size());
  return m;
}
inline ibinstream& operator<<(ibinstream& m, const std::vector<int>& v) {
  m.reserve(m.size() + sizeof(size_t) + v.size() * sizeof(int));
  m << v.size();
  m.write_bytes(v.data(), v.size() * sizeof(int));
  return m;
}
inline ibinstream& operator<<(ibinstream& m, const std::vector<double>& v) {
  m.reserve(m.size() + sizeof(size_t) + v.size() * sizeof(double));
  m << v.size();
  m.write_bytes(v.data(), v.size() * sizeof(double));
  return m;
}
inline ibinstream& operator<<(ibinstream& m, const intpair& p) { return m << p.first << p.second; }
inline ibinstream& operator<<(ibinstream& m, const inttriplet& t) {
  return m << t.first << t.second << t.third;
}
inline ibinstream& operator<<(ibinstream& m, const vwpair& p) { return m << p.v << p.w; }
template <class K, class M>
ibinstream& operator<<(ibinstream& m, const msgpair<K, M>& p) {
  return m << p.key << p.msg;
}

template <class T>
ibinstream& operator<<(ibinstream& m, const std::vector<T>& v) {
  if constexpr (is_raw_msgpair<T>::value) {
    // Every superstep's message lists take this path: the exact size is known up front, so the
    // stream grows once and the elements are copied field by field without further checks.
    constexpr size_t kKey = sizeof(T::key), kMsg = sizeof(T::msg);
    const size_t bytes = sizeof(size_t) + v.size() * (kKey + kMsg);
    char* p = m.grow(bytes);
    const size_t n = v.size();
    std::memcpy(p, &n, sizeof n);
    p += sizeof n;
    for (const T& e : v) {
      std::memcpy(p, &e.key, kKey);
      std::memcpy(p + kKey, &e.msg, kMsg);
      p += kKey + kMsg;
    }
  } else {
    m << v.size();
    for (const T& e : v) m << e;
  }
  return m;
}

// ---- readers: each leaves the target holding exactly the value that was written

inline obinstream& operator>>(obinstream& m, char& c) {
  c = *m.take(1);
  return m;
}
inline obinstream& operator>>(obinstream& m, bool& b) {
  b = *m.take(1) != 0;
  return m;
}
inline obinstream& operator>>(obinstream& m, int& i) {
  std::memcpy(&i, m.take(sizeof i), sizeof i);
  return m;
}
inline obinstream& operator>>(obinstream& m, double& d) {
  std::memcpy(&d, m.take(sizeof d), sizeof d);
  return m;
}
inline obinstream& operator>>(obinstream& m, size_t& n) {
  std::memcpy(&n, m.take(sizeof n), sizeof n);
  return m;
}
inline obinstream& operator>>(obinstream& m, std::string& s) {
  size_t n;
  m >> n;
  const char* p = m.take(n);
  s.assign(p, n);
  return m;
}
inline obinstream& operator>>(obinstream& m, std::vector<int>& v) {
  size_t n;
  m >> n;
  m.expect(n, sizeof(int));
  v.resize(n);
  const char* p = m.take(n * sizeof(int));
  if (n != 0) std::memcpy(v.data(), p, n * sizeof(int));
  return m;
}
inline obinstream& operator>>(obinstream& m, std::vector<double>& v) {
  size_t n;
  m >> n;
  m.expect(n, sizeof(double));
  v.resize(n);
  const char* p = m.take(n * sizeof(double));
  if (n != 0) std::memcpy(v.data(), p, n * sizeof(double));
  return m;
}
inline obinstream& operator>>(obinstream& m, intpair& p) { return m >> p.first >> p.second; }
inline obinstream& operator>>(obinstream& m, inttriplet& t) {
  return m >> t.first >> t.second >> t.third;
}
inline obinstream& operator>>(obinstream& m, vwpair& p) { return m >> p.v >> p.w; }
template <class K, class M>
obinstream& operator>>(obinstream& m, msgpair<K, M>& p) {
  return m >> p.key >> p.msg;
}

template <class T>
obinstream& operator>>(obinstream& m, std::vector<T>& v) {
  size_t n;
  m >> n;
  if constexpr (is_raw_msgpair<T>::value) {
    constexpr size_t kKey = sizeof(T::key), kMsg = sizeof(T::msg);
    m.expect(n, kKey + kMsg);
    v.resize(n);
    const char* p = m.take(n * (kKey + kMsg));
    for (T& e : v) {
      std::memcpy(&e.key, p, kKey);
      std::memcpy(&e.msg, p + kKey, kMsg);
      p += kKey + kMsg;
    }
  } else {
    // Elements that take bytes cannot outnumber the bytes left, so the list is sized up front only
    // within that bound: a damaged count then ends at the first element past the end instead of
    // in a huge allocation. Elements whose wire form is empty go on past it, one at a time.
    const size_t left = m.length() - m.cursor();
    v.resize(n < left ? n : left);
    for (T& e : v) m >> e;
    while (v.size() < n) {
      v.emplace_back();
      m >> v.back();
    }
  }
  return m;
}

// Written by the generic list writer, one byte per element; read here because the elements of a
// std::vector<bool> are not addressable.
inline obinstream& operator>>(obinstream& m, std::vector<bool>& v) {
  size_t n;
  m >> n;
  m.expect(n, 1);
  v.resize(n);
  const char* p = m.take(n);
  for (size_t i = 0; i < n; ++i) v[i] = p[i] != 0;
  return m;
}

#endif  // OSTRIN_RUNTIME_SERIALIZATION_H_
