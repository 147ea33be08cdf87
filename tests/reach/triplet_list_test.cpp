#include "apps/reach/triplet_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> ids(const TripletList& list) {
  std::vector<int> out;
  for (const triplet& e : list) out.push_back(e.id);
  return out;
}

TripletArena& arena() { return TripletArena::shared(); }

}  // namespace

TEST(TripletList, GrowsCopiesAndReassignsLikeAGrowableList) {
  {
    TripletList a;
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.capacity(), 0u);
    std::vector<int> want;
    for (int i = 0; i < 37; ++i) {  // several growths
      a.push_back(triplet{i, i + 1, i + 2});
      want.push_back(i);
    }
    EXPECT_EQ(ids(a), want);
    EXPECT_EQ(a[36].block_id, 37);
    EXPECT_EQ(a[36].worker_id, 38);

    // An entry of the list itself, pushed when the list is full, survives the move.
    while (a.size() < a.capacity()) a.push_back(triplet{-1, 0, 0});
    a.push_back(a[0]);
    EXPECT_EQ(a[a.size() - 1].id, 0);

    {
      TripletList b = a;  // a copy owns its own entries
      b[0].id = 99;
      EXPECT_EQ(a[0].id, 0);
      b = a;
      EXPECT_EQ(ids(b), ids(a));
    }

    // Assigning fewer entries, or a part of the list itself, keeps the storage of a list that is
    // its only holder.
    const size_t cap = a.capacity();
    a.assign(a.begin() + 2, a.begin() + 5);
    EXPECT_EQ(ids(a), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(a.capacity(), cap);
    a.clear();
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.capacity(), cap);

    // More entries than it holds: exactly their number.
    const triplet three[] = {{7, 0, 0}, {8, 0, 0}, {9, 0, 0}};
    TripletList c;
    c.assign(three, three + 3);
    EXPECT_EQ(c.capacity(), 3u);
    EXPECT_EQ(ids(c), (std::vector<int>{7, 8, 9}));
    c.assign(three, three);
    EXPECT_TRUE(c.empty());
  }
  EXPECT_EQ(arena().live(), 0u);
}

TEST(TripletList, CopiesShareStorageUntilOneOfThemIsWritten) {
  const triplet three[] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  struct Case {
    const char* name;
    void (*write)(TripletList&);
    std::vector<int> written;  // the written list's ids afterwards
  };
  const Case cases[] = {
      {"element", [](TripletList& l) { l[1].id = 9; }, {1, 9, 3}},
      {"through begin", [](TripletList& l) { l.begin()->id = 8; }, {8, 2, 3}},
      {"push_back",
       [](TripletList& l) {
         l.push_back(triplet{4, 0, 0});
       },
       {1, 2, 3, 4}},
      {"push_back of its own entry", [](TripletList& l) { l.push_back(l[2]); }, {1, 2, 3, 3}},
      {"assign fewer", [](TripletList& l) { l.assign(l.begin() + 1, l.end()); }, {2, 3}},
      {"clear", [](TripletList& l) { l.clear(); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool write_copy : {true, false}) {
      TripletList original;
      original.assign(three, three + 3);
      TripletList copy = original;
      const TripletList& view = copy;
      EXPECT_EQ(view.begin(), static_cast<const TripletList&>(original).begin());
      EXPECT_EQ(arena().live(), 1u);
      TripletList& written = write_copy ? copy : original;
      const TripletList& kept = write_copy ? original : copy;
      c.write(written);
      EXPECT_EQ(ids(written), c.written);
      EXPECT_EQ(ids(kept), (std::vector<int>{1, 2, 3}));
    }
    EXPECT_EQ(arena().live(), 0u);
  }

  // The last holder keeps the entries when the others go, and writes in place from then on.
  TripletList* first = new TripletList;
  first->assign(three, three + 3);
  TripletList second;
  second = *first;
  const TripletList& itself = second;
  second = itself;
  delete first;
  const triplet* storage = static_cast<const TripletList&>(second).begin();
  second[0].id = 7;
  EXPECT_EQ(static_cast<const TripletList&>(second).begin(), storage);
  EXPECT_EQ(ids(second), (std::vector<int>{7, 2, 3}));
}

TEST(TripletList, ArenaReturnsEveryChunkOnceNoListHoldsStorage) {
  ASSERT_EQ(arena().chunk_count(), 0u);
  {
    std::vector<TripletList> lists(3000);
    std::vector<triplet> entries(1000, triplet{1, 2, 3});
    // 36 MB of small lists spread over many chunks, and one list too large to share a chunk.
    for (TripletList& l : lists) l.assign(entries.data(), entries.data() + entries.size());
    TripletList large;
    std::vector<triplet> many(200000, triplet{4, 5, 6});
    large.assign(many.data(), many.data() + many.size());
    EXPECT_EQ(arena().live(), 3001u);
    EXPECT_GE(arena().chunk_count(), 4u);
    EXPECT_EQ(large[199999].worker_id, 6);
    EXPECT_EQ(lists[2999][999].block_id, 2);

    // Releasing all but one keeps every chunk; storage is not reused while a list holds some.
    lists.clear();
    EXPECT_EQ(arena().live(), 1u);
    EXPECT_GE(arena().chunk_count(), 4u);
  }
  EXPECT_EQ(arena().live(), 0u);
  EXPECT_EQ(arena().chunk_count(), 0u);
}
