// The tutorial's look-at driven by a script through its script names: the
// guide turns about its vertical axis only, keeps its heading when the
// target goes or the facing stops, and its placement goes back to neutral.
#include <cmath>

#include "story_fixture.h"
#include "story/tutorial_look_at.h"

namespace story_test {
namespace {

using engine::Vector3;

class TutorialLookAtScript : public StoryFixture {
 protected:
  void SetUp() override {
    StoryFixture::SetUp();
    if (HasFatalFailure()) return;
    engine::GameObject* holder = engine::GameObject::Create("GuideRoot");
    holder->transform()->SetPosition({0, 0, 0});
    holder->transform()->SetEulerAngles({0, 90, 0});  // the parent itself is turned
    guide_ = engine::GameObject::Create("Guide");
    guide_->transform()->SetParent(holder->transform(), false);
    guide_->transform()->SetLocalScale({2, 2, 2});
    guide_->AddComponent<story::TutorialLookAt>();
    engine::GameObject::Create("Flag")->transform()->SetPosition({0, 5, 10});  // above and ahead (+z)
    engine::GameObject::Create("Well")->transform()->SetPosition({-10, -3, 0});
    ASSERT_TRUE(Run("guide = GameObject.Find('Guide'):GetComponent('TutorialLookAt')"));
  }
  // The guide's heading in the world, in degrees about y.
  float WorldYaw() const {
    const Vector3 f = guide_->transform()->forward();
    return std::atan2(f.x, f.z) * 180.0f / 3.14159265f;
  }
  Vector3 LocalEuler() const { return guide_->transform()->localEulerAngles(); }
  engine::GameObject* guide_ = nullptr;
};

TEST_F(TutorialLookAtScript, TheGuideTurnsAboutItsVerticalAxisOnly) {
  ASSERT_TRUE(Run("guide:LookAt('Flag')"));
  Step();
  EXPECT_NEAR(WorldYaw(), 0.0f, 0.01f);  // faces +z although the flag is above
  EXPECT_NEAR(LocalEuler().x, 0.0f, 1e-3f);
  EXPECT_NEAR(LocalEuler().z, 0.0f, 1e-3f);
  EXPECT_NEAR(LocalEuler().y, 270.0f, 0.01f);  // relative to the turned parent
  EXPECT_EQ(Eval("guide.Target.gameObject.name").AsString(), "Flag");
  // An empty name and a name that matches nothing change nothing.
  ASSERT_TRUE(Run("guide:LookAt('') guide:LookAt('Nobody')"));
  Step();
  EXPECT_NEAR(WorldYaw(), 0.0f, 0.01f);
  EXPECT_EQ(Eval("guide.Target.gameObject.name").AsString(), "Flag");
  // Writing Target while looking switches what is faced (the well lies at -x).
  ASSERT_TRUE(Run("guide.Target = GameObject.Find('Well').transform"));
  Step();
  EXPECT_NEAR(WorldYaw(), -90.0f, 0.01f);
}

TEST_F(TutorialLookAtScript, TheHeadingStaysWhenTheTargetGoesOrTheFacingStops) {
  ASSERT_TRUE(Run("guide:LookAt('Well')"));
  Step();
  engine::Object::DestroyImmediate(engine::GameObject::Find("Well"));
  guide_->transform()->SetLocalEulerAngles({30, LocalEuler().y, 10});  // tilted by someone else
  Step();
  EXPECT_NEAR(WorldYaw(), -90.0f, 0.01f);
  EXPECT_NEAR(LocalEuler().x, 0.0f, 1e-3f);  // pitch and roll still go to 0
  EXPECT_NEAR(LocalEuler().z, 0.0f, 1e-3f);
  // Stopped: writing Target turns nothing.
  ASSERT_TRUE(Run("guide:StopLookAt() stopped = guide.Target == nil guide.Target = GameObject.Find('Flag').transform"));
  EXPECT_TRUE(Global("stopped").AsBool());
  Step();
  EXPECT_NEAR(WorldYaw(), -90.0f, 0.01f);
  EXPECT_FALSE(guide_->GetComponent<story::TutorialLookAt>()->IsLooking());
}

// A target put where no number is (a script's 0/0, a tween run off to
// infinity) is faced no more than a target that went: the guide keeps its
// heading, and faces the target again once it stands somewhere. The turn
// took the direction's NaN into the guide's rotation, which turned its
// whole placement into no number.
TEST_F(TutorialLookAtScript, ATargetWhereNoNumberIsLeavesTheHeading) {
  ASSERT_TRUE(Run("guide:LookAt('Well')"));
  Step();
  ASSERT_NEAR(WorldYaw(), -90.0f, 0.01f);
  for (const char* lost : {"Vector3.New(0/0, 0, 0)", "Vector3.New(0, 0, 1/0)", "Vector3.New(-1/0, 0, 1/0)"}) {
    SCOPED_TRACE(lost);
    ASSERT_TRUE(Run(std::string("GameObject.Find('Well').transform.position = ") + lost));
    Step();
    const engine::Quaternion q = guide_->transform()->rotation();
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
    EXPECT_NEAR(WorldYaw(), -90.0f, 0.01f);
    EXPECT_NEAR(LocalEuler().x, 0.0f, 1e-3f);
    EXPECT_NEAR(LocalEuler().z, 0.0f, 1e-3f);
  }
  ASSERT_TRUE(Run("GameObject.Find('Well').transform.position = Vector3.New(0, 0, 10)"));
  Step();
  EXPECT_NEAR(WorldYaw(), 0.0f, 0.01f);
}

// A target straight above or below the guide, or on its very spot, shows
// no way to turn: the guide keeps its heading, and faces the target again
// once it stands off to a side. The turn towards a point straight overhead
// swung the guide round to face the world's +z, whatever way it had faced.
TEST_F(TutorialLookAtScript, ATargetStraightAboveBelowOrOnTheGuideLeavesTheHeading) {
  ASSERT_TRUE(Run("guide:LookAt('Well')"));
  Step();
  ASSERT_NEAR(WorldYaw(), -90.0f, 0.01f);
  for (const char* spot : {"Vector3.New(0, 5, 0)", "Vector3.New(0, -3, 0)", "Vector3.New(0, 1000, 0)",
                           "Vector3.New(0, 0, 0)"}) {
    SCOPED_TRACE(spot);
    ASSERT_TRUE(Run(std::string("GameObject.Find('Well').transform.position = ") + spot));
    Step();
    Step();
    EXPECT_NEAR(WorldYaw(), -90.0f, 0.01f);
    EXPECT_NEAR(LocalEuler().x, 0.0f, 1e-3f);
    EXPECT_NEAR(LocalEuler().z, 0.0f, 1e-3f);
  }
  ASSERT_TRUE(Run("GameObject.Find('Well').transform.position = Vector3.New(10, 4, 0)"));
  Step();
  EXPECT_NEAR(WorldYaw(), 90.0f, 0.01f);
}

TEST_F(TutorialLookAtScript, ResetTransformPutsThePlacementBackAndLookingTurnsItAgain) {
  guide_->transform()->SetLocalPosition({1, 2, 3});
  ASSERT_TRUE(Run("guide:LookAt('Flag') guide:ResetTransform()"));
  EXPECT_EQ(guide_->transform()->localPosition(), Vector3(0, 0, 0));
  EXPECT_EQ(guide_->transform()->localScale(), Vector3(1, 1, 1));
  EXPECT_EQ(guide_->transform()->localRotation(), engine::kIdentity);
  Step();
  EXPECT_NEAR(WorldYaw(), 0.0f, 0.01f);
  EXPECT_EQ(guide_->transform()->localPosition(), Vector3(0, 0, 0));
}

}  // namespace
}  // namespace story_test
