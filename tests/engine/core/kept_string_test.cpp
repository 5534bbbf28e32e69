// Kept strings: names whose room is handed from one request to the next.
#include "engine/core/kept_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::KeptString;

TEST(KeptString, HoldsItsTextAndReadsAsAString) {
  const KeptString name("UIPrefab/UI_Tutorial_Guide_Panel");
  const std::string& s = name;
  EXPECT_EQ(s, "UIPrefab/UI_Tutorial_Guide_Panel");
  EXPECT_EQ(name->size(), 32u);
  KeptString built;
  built->append("bundle").append(".").append("asset");
  EXPECT_EQ(built.str(), "bundle.asset");
  built = std::string_view("other");
  EXPECT_EQ(built.str(), "other");
}

TEST(KeptString, CopiesAndMovesKeepTheirOwnText) {
  KeptString a("a name longer than the local room");
  KeptString b = a;
  b->append("!");
  EXPECT_EQ(a.str(), "a name longer than the local room");
  EXPECT_EQ(b.str(), "a name longer than the local room!");
  KeptString c = std::move(b);
  EXPECT_EQ(c.str(), "a name longer than the local room!");
  EXPECT_TRUE(b->empty());  // NOLINT: moved-from is empty
  a = c;
  EXPECT_EQ(a.str(), c.str());
  b = std::move(a);
  EXPECT_EQ(b.str(), c.str());
  EXPECT_TRUE(a->empty());  // NOLINT
}

TEST(KeptString, NestedOnesAreDistinctAndAGivenBackRoomServesTheNextOne) {
  const std::size_t before = KeptString::FreeCount();
  const void* room = nullptr;
  {
    KeptString outer("outer name of some length");
    KeptString inner("inner name of some length");
    EXPECT_NE(outer->data(), inner->data());
    EXPECT_EQ(outer.str(), "outer name of some length");
    room = outer->data();
  }
  EXPECT_EQ(KeptString::FreeCount(), before + 2);
  // The last one given back (the outer one) is the first one handed out, empty.
  KeptString next;
  EXPECT_EQ(static_cast<const void*>(next->data()), room);
  EXPECT_TRUE(next->empty());
  EXPECT_GE(next->capacity(), KeptString::kStartRoom);
  EXPECT_EQ(KeptString::FreeCount(), before + 1);
}

TEST(KeptString, RoomTooLargeToKeepIsFreed) {
  const std::size_t before = KeptString::FreeCount();
  {
    KeptString huge(std::string(KeptString::kMaxKeptRoom + 1, 'x'));
  }
  EXPECT_EQ(KeptString::FreeCount(), before);
}

}  // namespace
