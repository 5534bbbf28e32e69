// The scrollbar tween on a real scrollbar: the wrap of values above 1 with
// and without NeedCarry, a linear run through two wraps, Begin's stored
// value and its zero-length form, and a tween without a scrollbar.
#include <gtest/gtest.h>

#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/ui/scrollbar.h"
#include "ui/tween/ui_tween_scrollbar.h"

namespace {

using ui::UiTweenScrollbar;

class ScrollbarTweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    bar_ = engine::GameObject::Create("Bar", true)->AddComponent<engine::Scrollbar>();
  }
  void TearDown() override { engine::ResetWorld(); }
  // Made anew for each test and owned by its game object, so the fixture never deletes it.
  engine::Scrollbar* bar_ = nullptr;
};

// NeedCarry matters at exactly 1: without it the bar shows full, with it the value wraps to 0.
// Above 1 only the fraction shows either way, so 2.0 empties the bar even without the carry.
TEST_F(ScrollbarTweenTest, ValuesAboveOneWrapToTheirFraction) {
  auto* t = UiTweenScrollbar::Begin(bar_, 0.0f, 1.0f, 1.0f, 0.0f);
  struct Row {
    bool carry;
    float in, shown;
  } rows[] = {{false, 1.0f, 1.0f}, {false, 1.25f, 0.25f}, {false, 2.0f, 0.0f}, {false, 0.5f, 0.5f},
              {false, -0.2f, 0.0f},  // passed on; the scrollbar bounds it
              {true, 1.0f, 0.0f},   {true, 0.999f, 0.999f}, {true, 2.5f, 0.5f}};
  for (const Row& r : rows) {
    t->NeedCarry = r.carry;
    t->set_ScrollbarValue(r.in);
    EXPECT_FLOAT_EQ(bar_->size(), r.shown) << r.carry << " " << r.in;
  }
}

// The span is 1.75, so factor 0.4 gives 0.5 + 0.7 = 1.2, shown as 0.2, and factor 0.9 gives 2.075,
// shown as 0.075.
TEST_F(ScrollbarTweenTest, ALinearRunFillsTheBarTwiceAndEndsAQuarterFull) {
  auto* t = UiTweenScrollbar::Begin(bar_, 0.5f, 2.25f, 1.0f, 0.0f);
  const float before = bar_->size();
  EXPECT_FLOAT_EQ(t->value(), 0.5f);  // the stored value only; the bar is untouched
  EXPECT_FLOAT_EQ(bar_->size(), before);
  struct Row {
    float factor, shown;
  } rows[] = {{0.0f, 0.5f}, {0.2f, 0.85f}, {0.4f, 0.2f}, {0.8f, 0.9f}, {0.9f, 0.075f}, {1.0f, 0.25f}};
  for (const Row& r : rows) {
    t->Sample(r.factor, false);
    // Taking the whole part off a float such as 2.075 loses low digits, so the match is not exact.
    EXPECT_NEAR(bar_->size(), r.shown, 1e-5f) << r.factor;
  }
  EXPECT_FLOAT_EQ(t->value(), 0.5f);  // a run never writes the stored value
}

TEST_F(ScrollbarTweenTest, ARunEndingOnAWholeNumber) {
  struct Row {
    float to;
    bool carry;
    float shown;
  } rows[] = {{1.0f, false, 1.0f}, {1.0f, true, 0.0f}, {2.0f, false, 0.0f}, {2.0f, true, 0.0f}};
  for (const Row& r : rows) {
    auto* t = UiTweenScrollbar::Begin(bar_, 0.0f, r.to, 0.5f, 0.0f);
    // Set before the first frame, so that the run's last sample already follows the row's rule.
    t->NeedCarry = r.carry;
    // One second of frames for a run of half a second, which leaves room for the finish to be
    // reported.
    for (int i = 0; i < 60; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(bar_->size(), r.shown) << r.to << " " << r.carry;
    EXPECT_FALSE(t->enabled());
  }
}

TEST_F(ScrollbarTweenTest, AZeroLengthBeginShowsTheEndAndFinishesOnce) {
  int finished = 0;
  // With no duration the end shows inside Begin, 1.5 wrapped to 0.5, while the stored value stays
  // at the start. The finish waits for a frame, so a listener added after Begin still hears it.
  auto* t = UiTweenScrollbar::Begin(bar_, 0.25f, 1.5f, 0.0f, 0.0f);
  t->AddOnFinished([&] { ++finished; });
  EXPECT_FLOAT_EQ(bar_->size(), 0.5f);
  EXPECT_FLOAT_EQ(t->value(), 0.25f);
  // Further frames show that the finish is not reported again.
  for (int i = 0; i < 3; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(t->enabled());
}

TEST_F(ScrollbarTweenTest, WithoutAScrollbarEveryWriteIsLoggedAndSetsNothing) {
  engine::GameObject* go = engine::GameObject::Create("NoBar", true);
  // Added directly, since Begin takes a scrollbar and this object has none.
  auto* t = go->AddComponent<UiTweenScrollbar>();
  engine::LogCapture log;
  t->set_ScrollbarValue(0.5f);
  t->set_ScrollbarValue(0.7f);
  // One error for each write, not just for the first.
  EXPECT_EQ(log.Count(engine::LogType::Error), 2u);
  EXPECT_TRUE(log.Contains("'UiTweenScrollbar' can't find 'Scrollbar'"));
}

}  // namespace
