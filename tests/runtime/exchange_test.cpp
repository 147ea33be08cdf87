#include <gtest/gtest.h>
#include <mpi.h>

#include <string>
#include <vector>

#include "runtime/communication.h"
#include "runtime/count_limit.h"

namespace {

typedef msgpair<int, char> IntCharMsg;
typedef std::vector<std::vector<IntCharMsg>> ExchangeList;

// The k-th message from worker `from` to worker `to`: its key and value name both ends.
IntCharMsg message(int from, int to, int k) {
  return IntCharMsg((from * _num_workers + to) * 1000003 + k, static_cast<char>(k * 31 + from));
}

ExchangeList build(int me, int (*length)(int from, int to)) {
  ExchangeList list(_num_workers);
  for (int j = 0; j < _num_workers; ++j) {
    for (int k = 0; k < length(me, j); ++k) list[j].push_back(message(me, j, k));
  }
  return list;
}

bool same(const std::vector<IntCharMsg>& a, const std::vector<IntCharMsg>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    if (a[k].key != b[k].key || a[k].msg != b[k].msg) return false;
  }
  return true;
}

// Runs the exchange under the given MPI count limit; restores the limit after.
void check_exchange(const char* name, int (*length)(int from, int to), int count_limit) {
  const int me = _my_rank;
  set_mpi_count_limit_for_tests(count_limit);
  ExchangeList list = build(me, length);
  all_to_all(list);
  set_mpi_count_limit_for_tests(0);
  for (int j = 0; j < _num_workers; ++j) {
    // Worker j's list for this worker, in its order; the own element is the one built here.
    ExchangeList from_j = build(j, length);
    EXPECT_TRUE(same(list[j], from_j[me]))
        << name << ", limit " << count_limit << ": element " << j << " on rank " << me << " has "
        << list[j].size() << " messages, expected " << from_j[me].size();
  }
}

int mixed_lengths(int from, int to) { return (from * 3 + to * 2) % 5; }  // some lists empty
int all_empty(int, int) { return 0; }
int more_received_than_sent(int from, int to) { return from > to ? 6 : 1; }
// Far over MPI's eager limit, so a pair that both sent first would wait forever.
int large(int from, int to) { return 150000 + from * 7 + to; }

TEST(AllToAll, ElementsArriveFromTheirSenderInOrder) {
  struct Case {
    const char* name;
    int (*length)(int, int);
    std::vector<int> limits;
  };
  // Limit 0 is the real one; below a stream's length it travels in pieces, 5 bytes even cutting
  // the 8-byte count in two. The large lists go in pieces that are themselves over the eager limit.
  const Case cases[] = {
      {"mixed lengths", mixed_lengths, {0, 7, 5}},
      {"all empty", all_empty, {0, 7, 5}},
      {"more received than sent", more_received_than_sent, {0, 7, 5}},
      {"large", large, {0, 100000}},
  };
  for (const Case& c : cases) {
    for (int limit : c.limits) check_exchange(c.name, c.length, limit);
  }
}

TEST(AllToAll, GenericElementType) {
  const int me = _my_rank;
  std::vector<std::string> list(_num_workers);
  for (int j = 0; j < _num_workers; ++j) {
    list[j] = std::string(static_cast<size_t>(j * 5 + me), static_cast<char>('a' + me));
  }
  all_to_all(list);
  for (int j = 0; j < _num_workers; ++j) {
    std::string expected =
        j == me ? std::string(static_cast<size_t>(me * 6), static_cast<char>('a' + me))
                : std::string(static_cast<size_t>(me * 5 + j), static_cast<char>('a' + j));
    EXPECT_EQ(list[j], expected) << "element " << j << " on rank " << me;
  }
}

// The engine clears and refills the same lists every superstep: both sides of every pair keep
// an element's storage, whatever length arrives in it.
TEST(AllToAll, ElementsKeepTheirCapacity) {
  const int me = _my_rank;
  ExchangeList list = build(me, mixed_lengths);
  for (std::vector<IntCharMsg>& l : list) l.reserve(4096);
  all_to_all(list);
  for (int j = 0; j < _num_workers; ++j) {
    EXPECT_GE(list[j].capacity(), 4096u) << "element " << j << " on rank " << me;
  }
}

// A clock that moves one second per reading, so every start-stop bracket adds exactly 1.
double g_ticks = 0;
void read_ticking_clock(timeval* now) {
  now->tv_sec = static_cast<time_t>(g_ticks);
  now->tv_usec = 0;
  g_ticks += 1;
}

// TIMER_COMM spans the whole call, one worker included; serialisation and transfer steps each
// have their own bracket inside it: per partner two transfers, and two serialisation brackets on
// the send-first (lower) side but one on the receive-first side.
TEST(AllToAll, TimerBrackets) {
  const int np = _num_workers, me = _my_rank;
  ExchangeList list = build(me, mixed_lengths);
  set_clock_for_tests(read_ticking_clock);
  init_timers();
  all_to_all(list);
  set_clock_for_tests(nullptr);
  const double serialize = 2.0 * (np - 1 - me) + me;
  const double transfer = 2.0 * (np - 1);
  EXPECT_EQ(get_timer(TIMER_SERIALIZE), serialize);
  EXPECT_EQ(get_timer(TIMER_TRANSFER), transfer);
  EXPECT_EQ(get_timer(TIMER_COMM), 2 * (serialize + transfer) + 1);
  init_timers();
}

// Pairs 0-1, 2-3: the lower rank sends a framed stream, the higher one takes it apart message by
// message, then sends it back for recv_obinstream.
TEST(FramedStream, LengthThenBytesInPieces) {
  struct Case {
    int limit;  // 0: the real one
    size_t length;
    std::vector<int> pieces;
  };
  const Case cases[] = {
      {0, 0, {0}},    {0, 13, {13}},      {4, 0, {0}},           {4, 3, {3}},       {4, 4, {4}},
      {4, 5, {4, 1}}, {4, 12, {4, 4, 4}}, {4, 13, {4, 4, 4, 1}}, {1, 3, {1, 1, 1}},
  };
  const int me = _my_rank;
  const int partner = me ^ 1;
  if (partner >= _num_workers) return;  // no collective here: point-to-point only
  for (const Case& c : cases) {
    set_mpi_count_limit_for_tests(c.limit);
    std::string bytes(c.length, '\0');
    for (size_t k = 0; k < c.length; ++k) bytes[k] = static_cast<char>(k * 37 + 1);
    if (me < partner) {
      ibinstream out;
      out.write_bytes(bytes.data(), bytes.size());
      send_ibinstream(out, partner);
      EXPECT_EQ(std::string(out.get_buf(), out.size()), bytes);  // left unchanged
      obinstream back = recv_obinstream(partner);
      EXPECT_EQ(back.length(), c.length);
      EXPECT_EQ(back.cursor(), 0u);
      EXPECT_EQ(std::string(back.take(back.length()), back.length()), bytes);
    } else {
      MPI_Status status;
      int count = -1;
      MPI_Probe(partner, 0, MPI_COMM_WORLD, &status);
      MPI_Get_count(&status, MPI_CHAR, &count);
      EXPECT_EQ(count, 8);
      uint64_t length = 0;
      tresk_recv(&length, 8, partner);
      EXPECT_EQ(length, c.length);
      std::string got;
      for (int piece : c.pieces) {
        MPI_Probe(partner, 0, MPI_COMM_WORLD, &status);
        MPI_Get_count(&status, MPI_CHAR, &count);
        EXPECT_EQ(count, piece) << "limit " << c.limit << ", length " << c.length;
        std::string part(static_cast<size_t>(count), '\0');
        tresk_recv(&part[0], count, partner);
        got += part;
      }
      EXPECT_EQ(got, bytes);
      ibinstream out;
      out.write_bytes(got.data(), got.size());
      send_ibinstream(out, partner);
    }
    set_mpi_count_limit_for_tests(0);
  }
}

}  // namespace
