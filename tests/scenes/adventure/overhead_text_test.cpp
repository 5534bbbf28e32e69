// The name and head-word bubbles beyond the walk: the head word's timer
// when a later word has no duration, the lowered offset, and a controller
// without a doll (its timer still runs, showing changes nothing).
#include "ui/interaction/bubble_info.h"
#include "walk_fixture.h"

namespace adventure_test {
namespace {

using scenes::PlayerMoveController;

class OverheadTextTest : public WalkFixture {};

TEST_F(OverheadTextTest, AWordWithoutDurationLeavesTheEarlierTimerRunning) {
  PlayerMoveController* p = Walker("p1", Vector3(-8, 0, -8), true);
  p->SetPlayerHeadWord("first", 3.0f, true, false, 10.0f, 0.5f);
  Step(30);
  p->SetPlayerHeadWord("second", 0.0f, true, false, 10.0f, 0.5f);
  ASSERT_NE(p->BubbleHeadWord(), nullptr);
  EXPECT_EQ(p->BubbleHeadWord()->title(), "second");
  Step(30 * 2 - 2);
  EXPECT_NE(p->BubbleHeadWord(), nullptr);
  Step(4);
  EXPECT_EQ(p->BubbleHeadWord(), nullptr) << "the first word's three seconds removed the second";
  // A word without duration and no timer stays.
  p->SetPlayerHeadWord("third", 0.0f, true, false, 10.0f, 0.5f);
  Step(30 * 5);
  EXPECT_NE(p->BubbleHeadWord(), nullptr);
}

TEST_F(OverheadTextTest, ALoweredHeadWordStandsExactlyOneBelow) {
  PlayerMoveController* p = Walker("p1", Vector3(-8, 0, -8), true);
  p->PlayerDoll()->HPOffsetY = 215;
  p->transform()->SetLocalScale(Vector3(1.3f));
  p->SetPlayerHeadWord("up", 0.5f, false, false, 10.0f, 0.5f);
  const float up = p->BubbleHeadWord()->UIOffset.y;
  EXPECT_FALSE(p->BubbleHeadWord()->RotateSameCamera);
  Step(20);
  ASSERT_EQ(p->BubbleHeadWord(), nullptr);
  p->SetPlayerHeadWord("down", 0.5f, true, true, 10.0f, 0.5f);
  EXPECT_EQ(p->BubbleHeadWord()->UIOffset.y, up - 1.0f);
  EXPECT_TRUE(p->BubbleHeadWord()->RotateSameCamera) << "a new bubble takes the new settings";
}

TEST_F(OverheadTextTest, AControllerWithoutADollKeepsItsTimerAndIgnoresShowing) {
  engine::GameObject* bare = engine::GameObject::Create("Bare");
  auto* p = bare->AddComponent<PlayerMoveController>();
  p->SetPlayerHeadWord("hello", 1.0f, true, false, 10.0f, 0.5f);
  ui::BubbleInfo* word = p->BubbleHeadWord();
  ASSERT_NE(word, nullptr);
  EXPECT_EQ(word->UIOffset, Vector3(0)) << "without a doll the offset is the bubble's own";
  p->SetShowState(false);
  EXPECT_TRUE(word->showState()) << "showing needs the doll's model";
  Step(32);
  EXPECT_EQ(p->BubbleHeadWord(), nullptr) << "the timer runs without a doll";
  EXPECT_EQ(bare->GetComponent<ui::BubbleInfo>(), nullptr) << "the bubble component went with it";
}

}  // namespace
}  // namespace adventure_test
