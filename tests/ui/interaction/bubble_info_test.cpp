// Head-up bubbles: the UI is built once when the bubble starts, for the
// kind it holds then; texts show (empty ones hide their label); the UI
// stands at the character or its head mark raised by the offset; release
// at once or a second later; the class-wide count of live bubbles.
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "engine/objects/transform.h"
#include "engine/ui/graphics.h"
#include "ui/interaction/bubble_info.h"
#include "ui/interaction/joystick_axes.h"

namespace {

using engine::GameObject;
using engine::Vector3;
using ui::BubbleInfo;
using Kind = BubbleInfo::BubbbleTypeEnum;

class BubbleInfoTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetWorld(); }
  void TearDown() override { engine::ResetWorld(); }
  static void Step(float dt = 0.1f) { engine::Engine::Get().Step(dt); }
  static std::string LabelText(GameObject* label) { return label->GetComponent<engine::Text>()->text(); }
};

TEST_F(BubbleInfoTest, BuildsItsUIOnceForTheKindItHoldsAtStart) {
  GameObject* canvas = GameObject::Create("3DGUIRoot");
  BubbleInfo::SetUICanvas3DObj(canvas);
  GameObject* hero = GameObject::Create("Hero");
  auto* b = hero->AddComponent<BubbleInfo>();
  b->EBubbleType = Kind::BUBBLE_WORD;
  b->SetText("hello", "");
  EXPECT_EQ(b->uiObject(), nullptr);  // not before it starts
  Step();
  ASSERT_NE(b->uiObject(), nullptr);
  EXPECT_EQ(b->uiObject()->name(), "Bubble_Word");
  EXPECT_EQ(b->uiObject()->transform()->parent(), canvas->transform());
  EXPECT_EQ(LabelText(b->titleLabel()), "hello");
  EXPECT_TRUE(b->titleLabel()->activeSelf());
  EXPECT_FALSE(b->messageLabel()->activeSelf());
  EXPECT_EQ(BubbleInfo::LiveCount(), 1);
  // A later change of kind keeps the UI; texts change at once.
  b->EBubbleType = Kind::BUBBLE_PLAYERNAME;
  b->SetText("", "body");
  Step();
  EXPECT_EQ(b->builtType(), Kind::BUBBLE_WORD);
  EXPECT_FALSE(b->titleLabel()->activeSelf());
  EXPECT_EQ(LabelText(b->messageLabel()), "body");
}

TEST_F(BubbleInfoTest, StandsAtTheCharacterOrItsHeadMarkRaisedByTheOffset) {
  GameObject* hero = GameObject::Create("Hero");
  hero->transform()->SetPosition(Vector3(1, 0, 2));
  GameObject* head = GameObject::Create("HeadMark");
  head->transform()->SetParent(hero->transform(), false);
  head->transform()->SetLocalPosition(Vector3(0, 1.5f, 0));
  auto* b = hero->AddComponent<BubbleInfo>();
  b->UIOffset = Vector3(0, 0.5f, 0);
  Step();
  EXPECT_EQ(b->uiObject()->transform()->position(), Vector3(1, 0.5f, 2));
  b->SetTransToHeadMarkPos(true);
  hero->transform()->SetPosition(Vector3(3, 0, 0));
  Step();
  EXPECT_EQ(b->uiObject()->transform()->position(), Vector3(3, 2.0f, 0));
  b->Set3DUIShowState(false);
  EXPECT_FALSE(b->uiObject()->activeSelf());
}

TEST_F(BubbleInfoTest, ReleaseDestroysTheUIAtOnceOrASecondLater) {
  GameObject* hero = GameObject::Create("Hero");
  auto* now = hero->AddComponent<BubbleInfo>();
  auto* later = hero->AddComponent<BubbleInfo>();
  Step();
  EXPECT_EQ(BubbleInfo::LiveCount(), 2);
  engine::Ref<GameObject> nowUi(now->uiObject()), laterUi(later->uiObject());
  now->Release3DUI(false);
  later->Release3DUI(true);
  EXPECT_EQ(now->uiObject(), nullptr);
  EXPECT_EQ(later->uiObject(), nullptr);
  EXPECT_EQ(BubbleInfo::LiveCount(), 0);
  Step();
  EXPECT_FALSE(nowUi);
  EXPECT_TRUE(laterUi);
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_FALSE(laterUi);
  // The components stay; texts set now wait for no UI.
  now->SetText("a", "b");
  EXPECT_EQ(now->title(), "a");
  // A destroyed bubble takes its UI with it.
  auto* third = hero->AddComponent<BubbleInfo>();
  Step();
  engine::Ref<GameObject> thirdUi(third->uiObject());
  engine::Object::Destroy(third);
  Step();
  Step();
  EXPECT_FALSE(thirdUi);
  EXPECT_EQ(BubbleInfo::LiveCount(), 0);
}

TEST(JoystickAxesTest, AxesReadWhatWasWrittenAndZeroOtherwise) {
  engine::ResetWorld();
  EXPECT_EQ(ui::JoystickAxes::GetAxis("Horizontal"), 0.0f);
  ui::JoystickAxes::SetAxis("Horizontal", 0.5f);
  ui::JoystickAxes::SetAxis("Vertical", -1.0f);
  ui::JoystickAxes::SetAxis("Vertical", -0.25f);
  EXPECT_EQ(ui::JoystickAxes::GetAxis("Horizontal"), 0.5f);
  EXPECT_EQ(ui::JoystickAxes::GetAxis("Vertical"), -0.25f);
  ui::JoystickAxes::SetAxis("Horizontal", std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(ui::JoystickAxes::GetAxis("Horizontal"), 0.0f);
  engine::ResetWorld();
  EXPECT_EQ(ui::JoystickAxes::GetAxis("Vertical"), 0.0f);
}

}  // namespace
