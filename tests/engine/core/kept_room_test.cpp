// Kept room: the room of dropped buffers serves the next reservations of
// their type, the smallest that fits first, and the store stays bounded.
#include "engine/core/kept_room.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

using Strings = KeptRoom<std::string>;
using Ints = KeptRoom<std::vector<int>>;

class KeptRoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Strings::Drop();
    Ints::Drop();
  }
  void TearDown() override {
    Strings::Drop();
    Ints::Drop();
  }
  // Keeps a string with room for at least `bytes`; returns its room's address.
  static const char* KeepString(std::size_t bytes) {
    std::string s;
    s.reserve(bytes);
    s = "stale";
    const char* room = s.data();
    Strings::Keep(s);
    EXPECT_TRUE(s.empty());
    return room;
  }
};

TEST_F(KeptRoomTest, AKeptRoomServesTheNextReservationWithItsContentKept) {
  const char* room = KeepString(100);
  EXPECT_EQ(Strings::Kept(), 1u);
  std::string next = "abc";
  Strings::Reserve(next, 80);
  EXPECT_EQ(next.data(), room);
  EXPECT_GE(next.capacity(), 100u);
  EXPECT_EQ(next, "abc");
  EXPECT_EQ(Strings::Kept(), 0u);  // the short string's inline room is not kept
}

TEST_F(KeptRoomTest, TheSmallestRoomThatFitsIsTaken) {
  const char* large = KeepString(400);
  const char* small = KeepString(100);
  std::string a, b, c;
  Strings::Reserve(a, 50);
  EXPECT_EQ(a.data(), small);
  Strings::Reserve(b, 50);
  EXPECT_EQ(b.data(), large);
  // Nothing fits any more: an own allocation.
  Strings::Reserve(c, 50);
  EXPECT_GE(c.capacity(), 50u);
  EXPECT_NE(c.data(), small);
  EXPECT_NE(c.data(), large);
}

TEST_F(KeptRoomTest, ARoomThatHoldsTheSizeAlreadyIsLeftAlone) {
  KeepString(200);
  std::string s;
  s.reserve(64);
  const char* own = s.data();
  Strings::Reserve(s, 60);
  EXPECT_EQ(s.data(), own);
  EXPECT_EQ(Strings::Kept(), 1u);
}

TEST_F(KeptRoomTest, ABuffersOwnRoomTakesTheTakenSlot) {
  KeepString(300);
  std::string s;
  s.reserve(100);
  s = "keep me";
  const char* old = s.data();
  Strings::Reserve(s, 200);
  EXPECT_EQ(s, "keep me");
  EXPECT_EQ(Strings::Kept(), 1u);
  std::string t;
  Strings::Reserve(t, 90);
  EXPECT_EQ(t.data(), old);
}

TEST_F(KeptRoomTest, NothingWithoutRoomOfItsOwnOrTooLargeIsKept) {
  const std::size_t sizes[] = {0, 10, Strings::kMaxBytes + 1};
  for (std::size_t n : sizes) {
    std::string s(n, 'x');
    Strings::Keep(s);
    EXPECT_TRUE(s.empty());
  }
  std::vector<int> none;
  Ints::Keep(none);
  EXPECT_EQ(Strings::Kept(), 0u);
  EXPECT_EQ(Ints::Kept(), 0u);
}

TEST_F(KeptRoomTest, AFullStoreKeepsTheLargestRooms) {
  for (std::size_t i = 0; i < Strings::kSlots; ++i) KeepString(100);
  const char* large = KeepString(500);
  KeepString(50);  // smaller than every kept room: dropped
  EXPECT_EQ(Strings::Kept(), Strings::kSlots);
  std::string s;
  Strings::Reserve(s, 400);
  EXPECT_EQ(s.data(), large);
}

TEST_F(KeptRoomTest, VectorsKeepTheirRoomByElements) {
  std::vector<int> v(40, 7);
  const int* room = v.data();
  Ints::Keep(v);
  EXPECT_TRUE(v.empty());
  std::vector<int> w{1, 2};
  Ints::Reserve(w, 30);
  EXPECT_EQ(w.data(), room);
  EXPECT_EQ(w, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace engine
