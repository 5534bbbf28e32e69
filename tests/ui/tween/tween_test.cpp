// Code-driven tweens: moves and turns of transforms, vector properties and
// delayed actions, stepped once per frame by their runner, their easings,
// completion actions and what happens to tweens whose transform is destroyed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "engine/render/material.h"
#include "ui/tween/tween.h"

namespace {

using engine::Vector3;
namespace Tweens = ui::Tweens;

// Checks code-made tweens by running whole engine frames and then reading the target, the counters
// and the runner's active count. A test starts a tween on a transform, a captured variable or a
// material, sets its ease and action through the returned handle, and lets Step advance it; the
// easing table alone calls Evaluate directly. The engine world is shared static state, so it is
// reset before and after each test. Most expected values are fractions of a one-second run cut
// into quarter-second frames.
class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetWorld(); }
  void TearDown() override { engine::ResetWorld(); }
  // A quarter second is exact in binary floating point, so four default steps add up to 1.0 with
  // no rounding and a one-second tween ends on the fourth.
  static void Step(float dt = 0.25f) { engine::Engine::Get().Step(dt); }
  static engine::Transform* Made(const char* name) { return engine::GameObject::Create(name)->transform(); }
};

TEST_F(TweenTest, EasingsRunFromZeroToOne) {
  struct Row {
    ui::Ease ease;
    float half;
  };
  // Halfway values follow the usual formulas: InQuad is 0.5 * 0.5 = 0.25 and OutQuad is 1 - 0.25 =
  // 0.75. OutBack passes its end: 1 - 2.70158 * 0.125 + 1.70158 * 0.25 = 1.0876975, so eased
  // factors may exceed 1.
  const Row rows[] = {{ui::Ease::Linear, 0.5f},
                      {ui::Ease::InQuad, 0.25f},
                      {ui::Ease::OutQuad, 0.75f},
                      {ui::Ease::InOutQuad, 0.5f},
                      {ui::Ease::OutBack, 1.0876975f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.ease));
    EXPECT_NEAR(ui::Evaluate(r.ease, 0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(ui::Evaluate(r.ease, 1.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(ui::Evaluate(r.ease, 0.5f), r.half, 1e-5f);
  }
}

TEST_F(TweenTest, AMoveBeginsOnTheNextFrameAndCompletesOnTime) {
  engine::Transform* t = Made("walker");
  t->SetPosition({0, 0, 0});
  int done = 0;
  auto tw = Tweens::DOMove(t, {4, 0, 0}, 1.0f);
  tw->SetEase(ui::Ease::Linear).OnComplete([&] { ++done; });
  t->SetPosition({0, 0, 0});
  Step();  // the first step moves it a quarter of the way
  EXPECT_NEAR(t->position().x, 1.0f, 1e-5f);
  Step();
  Step();
  EXPECT_NEAR(t->position().x, 3.0f, 1e-5f);
  EXPECT_EQ(done, 0);
  Step();
  // Compared exactly, not with a tolerance: the last step must land on the end value itself.
  EXPECT_EQ(t->position(), Vector3(4, 0, 0));
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(tw->IsComplete());
  EXPECT_FALSE(tw->IsActive());
  // One frame past the end shows that the action does not run twice and the runner no longer
  // counts the tween, though the handle still answers queries.
  Step();
  EXPECT_EQ(done, 1);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, TheStartIsTakenWhenTheTweenBegins) {
  engine::Transform* t = Made("walker");
  auto tw = Tweens::DOMove(t, {2, 0, 0}, 0.5f);
  tw->SetEase(ui::Ease::Linear);
  t->SetPosition({1, 0, 0});  // moved before the tween's first frame
  Step();
  // Half of the 0.5 s run from x = 1 to 2 gives 1.5; a start taken inside DOMove would not include
  // the later SetPosition.
  EXPECT_NEAR(t->position().x, 1.5f, 1e-5f);
}

TEST_F(TweenTest, NewTweensTakeTheDefaultEase) {
  ui::TweenSettings::defaultEaseType = ui::Ease::InQuad;
  auto tw = Tweens::DOMove(Made("a"), {1, 0, 0}, 1.0f);
  EXPECT_EQ(tw->ease(), ui::Ease::InQuad);
  // The setting is global, so it is set again by hand; EXPECT_EQ does not leave the test on
  // failure, so this line is still reached.
  ui::TweenSettings::defaultEaseType = ui::Ease::OutQuad;
}

TEST_F(TweenTest, ARotationTurnsAlongTheShortestArc) {
  engine::Transform* t = Made("turner");
  const engine::Quaternion to = engine::Euler(0, 90, 0);
  Tweens::DORotateQuaternion(t, to, 0.5f)->SetEase(ui::Ease::Linear);
  Step();
  EXPECT_TRUE(engine::Approximately(t->rotation(), engine::Euler(0, 45, 0)));
  Step();
  EXPECT_TRUE(engine::Approximately(t->rotation(), to));
}

TEST_F(TweenTest, ADestroyedTargetDropsItsTweenWithoutTheAction) {
  engine::Transform* t = Made("gone");
  int done = 0;
  Tweens::DOMove(t, {1, 0, 0}, 1.0f)->OnComplete([&] { ++done; });
  Step();
  engine::Object::DestroyImmediate(t->gameObject());
  // With the step before the destruction these make 1.25 s, past the one-second duration, so a
  // surviving tween would have run its action by now.
  Step();
  Step();
  Step();
  Step();
  EXPECT_EQ(done, 0);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
  // A null target yields a null handle, so callers that may pass one must check before chaining
  // SetEase or OnComplete.
  EXPECT_EQ(Tweens::DOMove(nullptr, {1, 0, 0}, 1.0f), nullptr);
}

TEST_F(TweenTest, DelayedCallsRunOnceOnRealTimeUnlessToldOtherwise) {
  std::vector<std::string> calls;
  Tweens::DelayedCall(0.5f, [&] { calls.push_back("real"); });
  Tweens::DelayedCall(0.5f, [&] { calls.push_back("scaled"); }, false);
  // At scale 0 two frames give 0.5 s of real time but none of scaled time, so only the first call
  // comes due.
  engine::Time::SetTimeScale(0.0f);
  Step();
  Step();
  EXPECT_EQ(calls, std::vector<std::string>{"real"});
  engine::Time::SetTimeScale(1.0f);
  // Three frames give 0.75 s of scaled time, one more than the call needs, which would also expose
  // a repeat of either call.
  Step();
  Step();
  Step();
  EXPECT_EQ(calls, (std::vector<std::string>{"real", "scaled"}));
}

TEST_F(TweenTest, KillStopsWhereItIsOrJumpsToTheEnd) {
  engine::Transform* a = Made("a");
  engine::Transform* b = Made("b");
  int doneA = 0, doneB = 0;
  auto ta = Tweens::DOMove(a, {4, 0, 0}, 1.0f);
  ta->SetEase(ui::Ease::Linear).OnComplete([&] { ++doneA; });
  auto tb = Tweens::DOMove(b, {4, 0, 0}, 1.0f);
  tb->OnComplete([&] { ++doneB; });
  Step();
  ta->Kill();
  // Passing true moves b to its end and runs its action, so its ease does not matter; plain Kill
  // leaves a at a quarter of 4 and drops its action.
  tb->Kill(true);
  Step();
  EXPECT_NEAR(a->position().x, 1.0f, 1e-5f);
  EXPECT_EQ(b->position(), Vector3(4, 0, 0));
  EXPECT_EQ(doneA, 0);
  EXPECT_EQ(doneB, 1);
}

TEST_F(TweenTest, AnActionMayStartTheNextTween) {
  engine::Transform* t = Made("legs");
  std::vector<float> ends;
  Tweens::DOMove(t, {1, 0, 0}, 0.25f)->OnComplete([&] {
    ends.push_back(t->position().x);
    // This adds a tween while the runner is completing another. The new one must not finish in the
    // same frame, hence a single entry after the first step.
    Tweens::DOMove(t, {2, 0, 0}, 0.25f)->OnComplete([&] { ends.push_back(t->position().x); });
  });
  Step();
  EXPECT_EQ(ends, std::vector<float>{1.0f});
  Step();
  EXPECT_EQ(ends, (std::vector<float>{1.0f, 2.0f}));
}

TEST_F(TweenTest, AVectorPropertyTweensFromItsValueAtTheFirstStep) {
  Vector3 value(1, 0, 0);
  int reads = 0, done = 0;
  auto tw = Tweens::DOVector([&] { ++reads; return value; }, [&](const Vector3& v) { value = v; }, {5, 0, 2}, 1.0f);
  ASSERT_NE(tw, nullptr);
  tw->SetEase(ui::Ease::Linear).OnComplete([&] { ++done; });
  value = Vector3(1, 0, -2);  // changed before the tween begins: it starts from here
  Step();
  // The getter is read once and the start kept; reading it each frame would measure progress from
  // an already moved value. A quarter of the way gives x = 1 + 4 / 4 = 2 and z = -2 + 4 / 4 = -1.
  EXPECT_EQ(reads, 1);
  EXPECT_NEAR(value.x, 2.0f, 1e-5f);
  EXPECT_NEAR(value.z, -1.0f, 1e-5f);
  Step();
  Step();
  Step();
  EXPECT_EQ(value, Vector3(5, 0, 2));
  EXPECT_EQ(done, 1);
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(Tweens::DOVector({}, [](const Vector3&) {}, {1, 1, 1}, 1.0f), nullptr);
}

TEST_F(TweenTest, AFloatPropertyTweensAndKillStopsItWhereItIs) {
  float volume = 1.0f;
  int done = 0;
  auto tw = Tweens::DOFloat([&] { return volume; }, [&](float v) { volume = v; }, 0.0f, 1.0f);
  ASSERT_NE(tw, nullptr);
  tw->SetEase(ui::Ease::Linear).OnComplete([&] { ++done; });
  Step();  // the first step after the frame that made it: a quarter
  EXPECT_NEAR(volume, 0.75f, 1e-5f);
  Step();
  tw->Kill();
  EXPECT_NEAR(volume, 0.5f, 1e-5f);
  Step();
  Step();
  Step();
  EXPECT_NEAR(volume, 0.5f, 1e-5f);  // killed: no further steps, no action
  EXPECT_EQ(done, 0);
  EXPECT_EQ(Tweens::DOFloat({}, [](float) {}, 1.0f, 1.0f), nullptr);
}

TEST_F(TweenTest, AMaterialColourTweensAndKeepsItsMaterialAlive) {
  auto material = std::make_shared<engine::Material>("Item");
  material->SetColor("_Color", engine::Color(0, 0, 0, 1));
  material->SetColor("_TintColor", engine::Color(1, 1, 1, 1));
  auto tw = Tweens::DOColor(material, engine::Color(1, 0.5f, 0, 1), 1.0f);
  auto tint = Tweens::DOColor(material, engine::Color(0, 0, 0, 0), 1.0f, "_TintColor");
  tw->SetEase(ui::Ease::Linear);
  tint->SetEase(ui::Ease::Linear);
  std::weak_ptr<engine::Material> weak = material;
  // From here the test holds only a weak pointer, so the material lives on solely through its
  // tweens.
  material.reset();  // the renderer that held it went
  Step();
  Step();
  // Must be an ASSERT, since the lines below dereference the result of lock().
  ASSERT_FALSE(weak.expired());
  EXPECT_EQ(weak.lock()->GetColor("_Color"), engine::Color(0.5f, 0.25f, 0, 1));
  EXPECT_EQ(weak.lock()->GetColor("_TintColor"), engine::Color(0.5f, 0.5f, 0.5f, 0.5f));
  Step();
  Step();
  EXPECT_EQ(weak.lock()->GetColor("_Color"), engine::Color(1, 0.5f, 0, 1));
  // Both handles go before the expiry check, because a finished tween still held here could keep
  // the material alive.
  tw.reset();
  tint.reset();
  Step();
  EXPECT_TRUE(weak.expired());  // the runner lets go once they ended
  EXPECT_EQ(Tweens::DOColor(nullptr, engine::Color(1), 1.0f), nullptr);
}

}  // namespace
