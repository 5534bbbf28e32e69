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

// The list is the process's: earlier strings may have left rooms on it, so
// counts are taken against what it holds while the strings live.
TEST(KeptString, NestedOnesAreDistinctAndAGivenBackRoomServesTheNextOne) {
  std::size_t during = 0;
  const void* room = nullptr;
  {
    KeptString outer("outer name of some length");
    KeptString inner("inner name of some length");
    EXPECT_NE(outer->data(), inner->data());
    EXPECT_EQ(outer.str(), "outer name of some length");
    room = outer->data();
    during = KeptString::FreeCount();
  }
  EXPECT_EQ(KeptString::FreeCount(), during + 2);
  // The last one given back (the outer one) is the first one handed out, empty.
  KeptString next;
  EXPECT_EQ(static_cast<const void*>(next->data()), room);
  EXPECT_TRUE(next->empty());
  EXPECT_GE(next->capacity(), KeptString::kStartRoom);
  EXPECT_EQ(KeptString::FreeCount(), during + 1);
}

// A text longer than the kept room at hand gets a room of its own and leaves
// the kept one on the list (filling it would have freed it); its own room is
// kept in turn when it goes, unless it is too large to keep.
TEST(KeptString, RoomTooLargeToKeepIsFreed) {
  struct Row {
    const char* name;
    std::size_t length;
    std::size_t keptAfter;  // rooms on the list after it goes, beyond those before
  };
  const Row rows[] = {
      {"too large to keep", KeptString::kMaxKeptRoom + 1, 0},
      {"larger than a kept room, kept", KeptString::kMaxKeptRoom / 2, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    { KeptString warm("a name that needs room of its own"); }
    const std::size_t before = KeptString::FreeCount();
    ASSERT_GT(before, 0u);
    {
      KeptString text(std::string(row.length, 'x'));
      EXPECT_EQ(text->size(), row.length);
      EXPECT_EQ(KeptString::FreeCount(), before);
    }
    EXPECT_EQ(KeptString::FreeCount(), before + row.keptAfter);
  }
}

// Plain strings made in kept rooms (objects' names): a short one keeps to its
// own room and takes nothing from the list; a longer one takes a kept room,
// which GiveRoom hands to the next; one longer than a kept room gets its own.
TEST(KeptString, PlainStringsTakeAndGiveTheSameRooms) {
  { KeptString warm("a name that needs room of its own"); }
  const std::size_t before = KeptString::FreeCount();
  ASSERT_GT(before, 0u);
  std::string shortName = KeptString::Copy("Hero");
  EXPECT_EQ(shortName, "Hero");
  EXPECT_EQ(KeptString::FreeCount(), before);
  std::string name = KeptString::Copy("UI_Tutorial_Panel(Clone)");
  EXPECT_EQ(name, "UI_Tutorial_Panel(Clone)");
  EXPECT_GE(name.capacity(), KeptString::kStartRoom);
  EXPECT_EQ(KeptString::FreeCount(), before - 1);
  const void* room = name.data();
  KeptString::GiveRoom(std::move(name));
  EXPECT_EQ(KeptString::FreeCount(), before);
  std::string again = KeptString::Room(30);
  EXPECT_EQ(static_cast<const void*>(again.data()), room);
  EXPECT_TRUE(again.empty());
  const std::string longer(KeptString::kStartRoom + 10, 'n');
  std::string big = KeptString::Copy(longer);
  EXPECT_EQ(big, longer);
  KeptString::GiveRoom(std::move(again));
  KeptString::GiveRoom(std::move(shortName));  // nothing worth keeping
  EXPECT_EQ(KeptString::FreeCount(), before);
}

// A request looks at the last rooms given back, newest first, for one that
// holds its text; a room shorter than a new string's is not kept at all (it
// would grow, and be freed, at the first name written to it).
TEST(KeptString, ARequestTakesTheNewestRoomThatHoldsItAndShortRoomsAreNotKept) {
  { KeptString warm("a name that needs room of its own"); }
  std::string big = KeptString::Copy(std::string(300, 'b'));
  const void* bigRoom = big.data();
  std::string usual;
  usual.reserve(KeptString::kStartRoom);
  ASSERT_LT(usual.capacity(), 200u);
  KeptString::GiveRoom(std::move(big));
  KeptString::GiveRoom(std::move(usual));
  const std::size_t before = KeptString::FreeCount();
  {
    KeptString text(std::string(200, 't'));
    EXPECT_EQ(static_cast<const void*>(text->data()), bigRoom);
    EXPECT_EQ(KeptString::FreeCount(), before - 1);
    KeptString key(KeptString::RoomFor{250});
    EXPECT_GE(key->capacity(), 250u);
    EXPECT_TRUE(key->empty());
  }
  std::string shortRoom;
  shortRoom.reserve(KeptString::kStartRoom - 1);
  ASSERT_LT(shortRoom.capacity(), KeptString::kStartRoom);
  const std::size_t after = KeptString::FreeCount();
  KeptString::GiveRoom(std::move(shortRoom));
  EXPECT_EQ(KeptString::FreeCount(), after);
}

}  // namespace
