// The colour tween on real engine frames: progress on real or game time, the delay,
// the finished action, a duration of 0, and which graphics it colours.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/ui/ui.h"
#include "ui/tween/ui_tween_color.h"

namespace {

using engine::Color;
using engine::GameObject;

const Color kClear{0.0f, 0.0f, 0.0f, 0.0f};
const Color kBlack{0.0f, 0.0f, 0.0f, 1.0f};

class TweenColorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    go_ = GameObject::Create("Image_Black", true);
    image_ = go_->AddComponent<engine::Image>();
    image_->color = Color(1.0f);
  }
  void TearDown() override { engine::ResetWorld(); }
  void Step(float dt, int frames = 1) {
    for (int i = 0; i < frames; ++i) engine::Engine::Get().Step(dt);
  }

  GameObject* go_ = nullptr;
  engine::Image* image_ = nullptr;
};

struct Progress {
  const char* name;
  float duration, delay, dt, timeScale;
  bool ignoreTimeScale;
  int frames;
  float alpha;   // the image's alpha after `frames` frames
  int finished;  // finished actions run so far
};

// The first frame steps twice (the start routine's step and the frame's);
// a run finishes at the first step that passes its end.
TEST_F(TweenColorTest, ProgressOnRealOrGameTime) {
  const Progress cases[] = {
      {"half way in the first frame", 1.0f, 0.0f, 0.25f, 1.0f, true, 1, 0.5f, 0},
      {"just before the end", 1.0f, 0.0f, 0.25f, 1.0f, true, 2, 0.75f, 0},
      {"on the end, not past it", 1.0f, 0.0f, 0.25f, 1.0f, true, 3, 1.0f, 0},
      {"past the end", 1.0f, 0.0f, 0.25f, 1.0f, true, 4, 1.0f, 1},
      {"long after the end: one report", 1.0f, 0.0f, 0.25f, 1.0f, true, 9, 1.0f, 1},
      {"an uneven last frame ends it", 1.0f, 0.0f, 0.3f, 1.0f, true, 3, 1.0f, 1},
      {"during the delay", 1.0f, 0.5f, 0.25f, 1.0f, true, 2, 0.0f, 0},
      {"after the delay", 1.0f, 0.5f, 0.25f, 1.0f, true, 4, 0.5f, 0},
      {"delay and duration run out", 1.0f, 0.5f, 0.25f, 1.0f, true, 7, 1.0f, 1},
      {"real time ignores the time scale", 1.0f, 0.0f, 0.25f, 0.0f, true, 1, 0.5f, 0},
      {"half time scale on game time", 1.0f, 0.0f, 0.25f, 0.5f, false, 4, 0.625f, 0},
      {"time scale 0 holds a game-time tween", 1.0f, 0.0f, 0.25f, 0.0f, false, 40, 0.0f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    engine::Time::SetTimeScale(c.timeScale);
    int finished = 0;
    auto* tween = ui::UiTweenColor::Begin(go_, kClear, kBlack, c.duration, c.delay);
    ASSERT_NE(tween, nullptr);
    tween->set_ignoreTimeScale(c.ignoreTimeScale);
    tween->SetActionOnFinished([&] { ++finished; });
    EXPECT_FLOAT_EQ(image_->color.value().a, 0.0f);  // the start colour shows at once
    Step(c.dt, c.frames);
    EXPECT_NEAR(image_->color.value().a, c.alpha, 1e-5f);
    EXPECT_EQ(finished, c.finished);
    EXPECT_EQ(tween->enabled(), c.finished == 0);  // a finished tween costs nothing per frame
  }
  engine::Time::SetTimeScale(1.0f);
}

TEST_F(TweenColorTest, DurationZeroAppliesTheEndAtOnceAndReportsOnceAtTheFirstStep) {
  for (float duration : {0.0f, -1.0f}) {
    SetUp();
    int finished = 0;
    auto* tween = ui::UiTweenColor::Begin(go_, kClear, kBlack, duration, 0.0f);
    tween->SetActionOnFinished([&] { ++finished; });
    EXPECT_EQ(image_->color, kBlack);
    Step(0.1f, 5);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(tween->enabled());
    EXPECT_EQ(image_->color, kBlack);
  }
}

TEST_F(TweenColorTest, ColoursEveryGraphicOfTheTargetOnlyAndRestartsOnTheSameComponent) {
  auto* text = go_->AddComponent<engine::Text>();
  GameObject* child = GameObject::Create("Child", true);
  child->transform()->SetParent(go_->transform(), false);
  auto* childImage = child->AddComponent<engine::Image>();
  childImage->color = Color(1.0f);

  auto* first = ui::UiTweenColor::Begin(go_, kBlack, kClear, 1.0f, 0.0f);
  Step(0.25f);
  EXPECT_NEAR(image_->color.value().a, 0.5f, 1e-5f);
  EXPECT_NEAR(text->color.value().a, 0.5f, 1e-5f);
  EXPECT_EQ(childImage->color, Color(1.0f));

  // A second Begin takes the same tween and starts it over with new colours.
  int finished = 0;
  auto* second = ui::UiTweenColor::Begin(go_, kClear, kBlack, 1.0f, 0.0f);
  EXPECT_EQ(first, second);
  EXPECT_EQ(go_->GetComponents<ui::UiTweenColor>().size(), 1u);
  second->SetActionOnFinished([&] { ++finished; });
  EXPECT_FLOAT_EQ(image_->color.value().a, 0.0f);
  Step(0.5f, 3);  // a reused tween has had its start routine: one step a frame
  EXPECT_FLOAT_EQ(text->color.value().a, 1.0f);
  EXPECT_EQ(finished, 1);
}

TEST_F(TweenColorTest, AGraphicDestroyedMidwayAndAMissingTarget) {
  EXPECT_EQ(ui::UiTweenColor::Begin(nullptr, kClear, kBlack, 1.0f, 0.0f), nullptr);
  ui::UiTweenColor::Begin(go_, kClear, kBlack, 1.0f, 0.0f);
  Step(0.25f);
  engine::Object::DestroyImmediate(image_);
  Step(0.25f, 4);  // goes on to its end without the image
  EXPECT_FALSE(go_->GetComponent<ui::UiTweenColor>()->enabled());
}

}  // namespace
