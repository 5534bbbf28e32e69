// The tween base on real engine frames: the step with the start routine's
// extra step, delays, the loop styles, the play operations, sampling with
// the easings and the curve, groups in Begin, and the finish sequence with
// its order and the faults tweening libraries are known for.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/message_receiver.h"
#include "ui/tween/ui_tween_float.h"

namespace {

using engine::GameObject;
using ui::EaseType;
using ui::UiTweener;
using ui::UiTweenFloat;

// A float tween that records every ApplyFactor it gets.
class Recorder : public ui::UiTween<float> {
 public:
  static constexpr const char* kTypeName = "Recorder";
  struct Call {
    float factor;
    bool finished;
  };
  std::vector<Call> calls;

 protected:
  void ApplyFactor(float f, bool finished) override { calls.push_back({f, finished}); }
};

// Notes the finish message it receives.
class Receiver : public engine::Behaviour, public engine::MessageReceiver {
 public:
  std::vector<std::string>* log = nullptr;
  UiTweener* sender = nullptr;
  bool ReceiveMessage(std::string_view name, const engine::MessageArgument& arg) override {
    if (name != "OnTweenDone") return false;
    auto* object = std::get_if<engine::Object*>(&arg);
    sender = object ? dynamic_cast<UiTweener*>(*object) : nullptr;
    log->push_back("message");
    return true;
  }
};

class TweenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    go_ = GameObject::Create("Tweened", true);
  }
  void TearDown() override { engine::ResetWorld(); }
  void Step(float dt, int frames = 1) {
    for (int i = 0; i < frames; ++i) engine::Engine::Get().Step(dt);
  }
  GameObject* go_ = nullptr;
};

TEST_F(TweenerTest, PerFrameTraceWithTheStartRoutinesExtraStep) {
  struct Case {
    const char* name;
    float delay;
    float dt;
    std::vector<float> factors;  // tweenFactor after each frame
    int finishedAtFrame;         // 1-based; 0 when not within the trace
  };
  const Case cases[] = {
      // Frame 1 runs the start routine's step and the frame's own.
      {"no delay", 0.0f, 0.25f, {0.5f, 0.75f, 1.0f, 1.0f}, 4},
      {"uneven frames", 0.0f, 0.3f, {0.6f, 0.9f, 1.0f}, 3},
      // The run's start time is its first step's time plus the delay.
      {"a delay", 0.5f, 0.25f, {0.0f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    auto* t = UiTweener::Begin<Recorder>(go_, 1.0f);
    t->set_delay(c.delay);
    int finished = 0;
    int finishedFrame = 0;
    t->AddOnFinished([&] {
      ++finished;
      finishedFrame = engine::Time::frameCount();
    });
    for (std::size_t i = 0; i < c.factors.size(); ++i) {
      Step(c.dt);
      EXPECT_NEAR(t->tweenFactor(), c.factors[i], 1e-6f) << "frame " << i + 1;
    }
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(finishedFrame, c.finishedAtFrame);
    EXPECT_FALSE(t->enabled());
    ASSERT_FALSE(t->calls.empty());
    EXPECT_FLOAT_EQ(t->calls.back().factor, 1.0f);
    EXPECT_TRUE(t->calls.back().finished);
    Step(c.dt, 3);
    EXPECT_EQ(finished, 1);
  }
}

TEST_F(TweenerTest, IgnoreTimeScaleChoosesTheClock) {
  engine::Time::SetTimeScale(0.0f);
  auto* real = UiTweener::Begin<Recorder>(go_, 1.0f);
  GameObject* other = GameObject::Create("Scaled", true);
  auto* scaled = UiTweener::Begin<Recorder>(other, 1.0f);
  scaled->set_ignoreTimeScale(false);
  Step(0.25f);
  EXPECT_FLOAT_EQ(real->tweenFactor(), 0.5f);  // unscaled by default
  EXPECT_FLOAT_EQ(scaled->tweenFactor(), 0.0f);
  engine::Time::SetTimeScale(1.0f);
}

TEST_F(TweenerTest, LoopAndPingPongWrapAndNeverFinish) {
  struct Case {
    UiTweener::Style style;
    float startFactor;
    bool forward;
    float factor;
    UiTweener::Direction direction;
  };
  // One step of 0.25 s on a 1 s tween from the start factor.
  const Case cases[] = {
      {UiTweener::Style::Loop, 1.0f, true, 0.25f, UiTweener::Direction::Forward},
      {UiTweener::Style::PingPong, 1.0f, true, 0.75f, UiTweener::Direction::Reverse},
      {UiTweener::Style::PingPong, 0.0f, false, 0.25f, UiTweener::Direction::Forward},
      {UiTweener::Style::Loop, 0.0f, false, -0.25f, UiTweener::Direction::Reverse},  // not wrapped below 0
  };
  for (const Case& c : cases) {
    SetUp();
    auto* t = UiTweener::Begin<Recorder>(go_, 1.0f);
    t->set_style(c.style);
    int finished = 0;
    t->AddOnFinished([&] { ++finished; });
    Step(0.0f);  // the start routine runs; a step of 0 moves nothing
    t->set_tweenFactor(c.startFactor);
    t->Play(c.forward);  // Play runs one step at once (of this frame's 0 s)
    Step(0.25f);
    EXPECT_NEAR(t->tweenFactor(), c.factor, 1e-6f);
    EXPECT_EQ(t->direction(), c.direction);
    Step(0.25f, 20);
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(t->enabled());
  }
}

TEST_F(TweenerTest, SampleUsesTheEasingOrTheCurveTwice) {
  auto* t = UiTweener::Begin<Recorder>(go_, 1.0f);
  t->set_method(EaseType::easeOutBack);
  t->Sample(0.5f, false);
  EXPECT_NEAR(t->calls.back().factor, 1.0877f, 1e-4f);
  t->set_method(EaseType::easeOutQuad);
  t->Sample(0.5f, false);
  EXPECT_FLOAT_EQ(t->calls.back().factor, 0.75f);
  t->Sample(1.7f, false);  // the factor is clamped before easing
  EXPECT_FLOAT_EQ(t->calls.back().factor, 1.0f);
  // `none` applies the curve to its own result: a squaring curve gives 0.5^4.
  t->set_method(EaseType::none);
  t->animationCurve = engine::AnimationCurve({{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 2.0f, 0.0f}});
  t->Sample(0.5f, false);
  EXPECT_NEAR(t->calls.back().factor, 0.0625f, 1e-6f);
  EXPECT_FALSE(t->calls.back().finished);
}

TEST_F(TweenerTest, BeginReusesGroupZeroAndArmsIt) {
  auto* grouped = go_->AddComponent<Recorder>();
  grouped->tweenGroup = 2;
  auto* t = UiTweener::Begin<Recorder>(go_, 0.5f);
  EXPECT_NE(t, grouped);
  EXPECT_EQ(go_->GetComponents<Recorder>().size(), 2u);
  EXPECT_EQ(UiTweener::Begin<Recorder>(go_, 2.0f), t);  // the group-0 one again
  EXPECT_FLOAT_EQ(t->amountPerDelta(), 0.5f);
  // Begin keeps the easing, delay and listeners, and resets the style and receiver.
  t->set_method(EaseType::easeInQuad);
  t->set_style(UiTweener::Style::Loop);
  t->set_delay(0.3f);
  t->callWhenFinished = "X";
  t->animationCurve = engine::AnimationCurve({{0.0f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.1f, 0.0f, 0.0f}, {1.0f, 1.0f, 2.0f, 0.0f}});
  t->PlayReverse();
  EXPECT_EQ(UiTweener::Begin<Recorder>(go_, 4.0f), t);
  // The curve is the identity again (set in the curve's own room).
  EXPECT_EQ(t->animationCurve.length(), 2);
  for (float x : {0.0f, 0.25f, 0.5f, 0.8f, 1.0f})
    EXPECT_FLOAT_EQ(t->animationCurve.Evaluate(x), engine::AnimationCurve::Identity01().Evaluate(x));
  EXPECT_EQ(t->method(), EaseType::easeInQuad);
  EXPECT_EQ(t->style(), UiTweener::Style::Once);
  EXPECT_FLOAT_EQ(t->delay(), 0.3f);
  EXPECT_TRUE(t->callWhenFinished.empty());
  EXPECT_FLOAT_EQ(t->amountPerDelta(), 0.25f);  // forward again
  EXPECT_FLOAT_EQ(t->tweenFactor(), 0.0f);
  engine::LogCapture log;
  EXPECT_EQ(UiTweener::Begin<Recorder>(nullptr, 1.0f), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "Unable to add Recorder"));
}

TEST_F(TweenerTest, PlayReverseResetAndToggle) {
  auto* t = UiTweener::Begin<Recorder>(go_, 1.0f);
  int finished = 0;
  t->AddOnFinished([&] { ++finished; });
  Step(0.25f);  // factor 0.5
  // Reset samples 0 (still forward); the reverse step below 0 finishes at 0 at once.
  t->Play(false, true);
  EXPECT_EQ(finished, 1);
  EXPECT_FLOAT_EQ(t->tweenFactor(), 0.0f);
  EXPECT_FLOAT_EQ(t->calls.back().factor, 0.0f);
  EXPECT_TRUE(t->calls.back().finished);
  EXPECT_FALSE(t->enabled());
  // Toggle at 0 plays forward, with no step at once.
  t->Toggle();
  EXPECT_EQ(t->direction(), UiTweener::Direction::Forward);
  EXPECT_TRUE(t->enabled());
  Step(0.5f);
  EXPECT_FLOAT_EQ(t->tweenFactor(), 0.5f);
  t->Toggle();  // above 0: the direction turns
  EXPECT_EQ(t->direction(), UiTweener::Direction::Reverse);
  t->ResetToBeginning();  // reverse: back to 1
  EXPECT_FLOAT_EQ(t->tweenFactor(), 1.0f);
}

TEST_F(TweenerTest, FinishOrderListenersActionsThenTheMessageWithCurrentSet) {
  std::vector<std::string> log;
  GameObject* recv = GameObject::Create("Receiver", true);
  auto* r = recv->AddComponent<Receiver>();
  r->log = &log;
  auto* t = UiTweenFloat::Begin(go_, 0.0f, 1.0f, 0.5f, 0.0f);
  t->AddOnFinished([&] {
    log.push_back(UiTweener::current() == t ? "listener(current)" : "listener");
  });
  t->onActionWhenFinished.push_back([&] { log.push_back("action1"); });
  t->onActionWhenFinished.push_back([&]() -> void {
    log.push_back("action2 throws");
    throw std::runtime_error("boom");
  });
  t->onActionWhenFinished.push_back([&] { log.push_back("action3"); });
  t->eventReceiver = engine::Ref<GameObject>(recv);
  t->callWhenFinished = "OnTweenDone";
  engine::LogCapture capture;
  Step(0.25f, 4);
  const std::vector<std::string> want = {"listener(current)", "action1", "action2 throws", "action3", "message"};
  EXPECT_EQ(log, want);
  EXPECT_EQ(r->sender, t);
  EXPECT_TRUE(capture.Contains(engine::LogType::Error, "boom"));
  EXPECT_EQ(UiTweener::current(), nullptr);  // restored
}

// The actions run from the tween's own list, not a copy: one that replaces
// the list (by script or SetActionOnFinished) while they run leaves this
// finish to go on with the list it started with, and its own list runs at
// the next finish; an action added to the list during the finish waits too.
TEST_F(TweenerTest, ActionsReplacedWhileTheyRunTakeEffectAtTheNextFinish) {
  std::vector<std::string> log;
  auto* t = UiTweenFloat::Begin(go_, 0.0f, 1.0f, 0.5f, 0.0f);
  std::vector<UiTweener::Action> first;
  first.push_back([&] {
    log.push_back("a1");
    t->SetActionOnFinished([&] { log.push_back("b"); });
    t->onActionWhenFinished.reserve(4);  // room for the push below, so nothing moves
    t->onActionWhenFinished.push_back([&] { log.push_back("c"); });
  });
  first.push_back([&] { log.push_back("a2"); });
  t->SetActionsOnFinished(std::move(first));
  Step(0.25f, 4);
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "a2"}));
  ASSERT_EQ(t->onActionWhenFinished.size(), 2u);
  log.clear();
  t->ResetToBeginning();
  t->PlayForward();
  Step(0.25f, 4);
  EXPECT_EQ(log, (std::vector<std::string>{"b", "c"}));
}

TEST_F(TweenerTest, ZeroDurationShowsTheEndAtOnceAndFinishesOnceAtItsFirstStep) {
  for (float duration : {0.0f, -1.0f}) {
    SetUp();
    auto* t = UiTweenFloat::Begin(go_, 2.0f, 5.0f, duration, 0.0f);
    EXPECT_FLOAT_EQ(t->value(), 5.0f);  // the end shows inside Begin
    int finished = 0;
    t->AddOnFinished([&] { ++finished; });  // added after Begin, as callers do
    Step(0.0f);  // even a frame of no time finishes it, at the end
    EXPECT_EQ(finished, 1);
    EXPECT_FLOAT_EQ(t->value(), 5.0f);
    EXPECT_FALSE(t->enabled());
    Step(0.1f, 5);
    EXPECT_EQ(finished, 1);
  }
}

TEST_F(TweenerTest, OvershootingAndBouncingEasingsFinishOnce) {
  for (EaseType e : {EaseType::easeOutBounce, EaseType::easeOutBack, EaseType::easeOutElastic, EaseType::spring}) {
    SCOPED_TRACE(ui::EaseTypeName(e));
    SetUp();
    auto* t = UiTweenFloat::Begin(go_, 0.0f, 1.0f, 1.0f, 0.0f);
    t->set_method(e);
    int finished = 0;
    t->AddOnFinished([&] { ++finished; });
    Step(0.016666668f, 120);
    EXPECT_EQ(finished, 1);
    EXPECT_NEAR(t->value(), 1.0f, 1e-5f);
  }
}

TEST_F(TweenerTest, ReplayInsideItsOwnListenerFinishesWithoutRunningTheCallbacksAgain) {
  auto* t = UiTweener::Begin<Recorder>(go_, 1.0f);
  std::vector<std::string> log;
  int listener = 0;
  t->AddOnFinished([&] {
    ++listener;
    t->PlayReverse();  // at factor 0 with no delay: finishes again at once
  });
  t->SetActionOnFinished([&] { log.push_back("action"); });
  Step(0.1f);
  t->set_tweenFactor(0.0f);
  t->PlayReverse();  // the immediate step of 0.1 s takes it below 0
  EXPECT_EQ(listener, 1);
  EXPECT_EQ(log, std::vector<std::string>{"action"});
  EXPECT_FALSE(t->enabled());
  EXPECT_TRUE(t->calls.back().finished);
  EXPECT_FLOAT_EQ(t->calls.back().factor, 0.0f);
}

TEST_F(TweenerTest, OneTweenDisablingItselfInItsListenerLeavesTheOthersOfTheFrameToFinish) {
  std::vector<UiTweenFloat*> tweens;
  int finished[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    GameObject* g = GameObject::Create("T" + std::to_string(i), true);
    UiTweenFloat* t = UiTweenFloat::Begin(g, 0.0f, 1.0f, 0.5f, 0.0f);
    tweens.push_back(t);
  }
  tweens[0]->AddOnFinished([&] {
    ++finished[0];
    tweens[0]->SetEnabled(false);
    tweens[0]->gameObject()->SetActive(false);
  });
  tweens[1]->AddOnFinished([&] { ++finished[1]; });
  tweens[2]->AddOnFinished([&] { ++finished[2]; });
  Step(0.3f, 2);  // all three pass their end in the second frame
  EXPECT_EQ(finished[0], 1);
  EXPECT_EQ(finished[1], 1);
  EXPECT_EQ(finished[2], 1);
}

TEST_F(TweenerTest, NothingRunsForATweenWhoseObjectIsDestroyed) {
  auto* t = UiTweenFloat::Begin(go_, 0.0f, 1.0f, 0.5f, 0.0f);
  std::vector<std::string> log;
  t->AddOnFinished([&] {
    log.push_back("listener");
    engine::Object::DestroyImmediate(go_);
  });
  t->AddOnFinished([&] { log.push_back("second listener"); });
  t->SetActionOnFinished([&] { log.push_back("action"); });
  Step(0.3f, 2);
  EXPECT_EQ(log, std::vector<std::string>{"listener"});

  // Destroyed mid-run: no update and no finish afterwards.
  GameObject* g = GameObject::Create("Doomed", true);
  auto* u = UiTweenFloat::Begin(g, 0.0f, 1.0f, 1.0f, 0.0f);
  int updates = 0, done = 0;
  u->set_onUpdate([&] { ++updates; });
  u->AddOnFinished([&] { ++done; });
  Step(0.1f);
  const int before = updates;
  engine::Object::Destroy(g);
  Step(0.1f);  // the frame of the destruction
  const int atDestruction = updates;
  Step(0.5f, 4);
  EXPECT_GT(before, 0);
  EXPECT_EQ(updates, atDestruction);
  EXPECT_EQ(done, 0);
}

TEST_F(TweenerTest, RemoveOnFinishedByTagAndReplacedEvents) {
  auto* t = UiTweener::Begin<Recorder>(go_, 0.1f);
  int a = 0, b = 0;
  t->AddOnFinished([&] { ++a; }, 1);
  t->AddOnFinished([&] { ++b; }, 2);
  t->RemoveOnFinished(1);
  Step(0.1f);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  t->SetOnFinished(nullptr);  // no listeners at all
  UiTweener::Begin<Recorder>(go_, 0.1f);
  Step(0.1f);
  EXPECT_EQ(b, 1);
}

}  // namespace
