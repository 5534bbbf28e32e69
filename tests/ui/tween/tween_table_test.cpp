// The tweens' table as the engine's frames use it: tweens step in creation
// order among the other behaviours, through destructions that close the
// table's gaps; a tween destroyed by another's callback is gone and stays
// gone when a newer one takes its slot; tweens made while the frame steps
// (which moves the table) wait for the next frame and leave their maker's
// step whole; a disabled tween is passed over; a throw is an Update's.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "ui/tween/tween_table.h"
#include "ui/tween/ui_tween_float.h"
#include "ui/tween/ui_tween_vector3.h"

namespace {

using engine::GameObject;
using engine::LogType;
using ui::TweenTable;
using ui::UiTweener;
using ui::UiTweenFloat;

// A plain behaviour that notes its Update in the shared log, and may run
// something of the test's there.
class Noter : public engine::Behaviour {
 public:
  std::vector<std::string>* log = nullptr;
  std::string name;
  std::function<void()> onUpdate;
  void Update() override {
    log->push_back(name);
    if (onUpdate) onUpdate();
  }
};

class TweenTableTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetWorld(); }
  void TearDown() override { engine::ResetWorld(); }
  void Step(float dt, int frames = 1) {
    for (int i = 0; i < frames; ++i) engine::Engine::Get().Step(dt);
  }
  // A float tween from 0 to `to` over `duration` that notes its samples.
  UiTweenFloat* Tween(const std::string& name, float to, float duration, UiTweener::Style style) {
    UiTweenFloat* t = UiTweenFloat::Begin(GameObject::Create(name, true), 0.0f, to, duration, 0.0f);
    t->set_style(style);
    t->set_onUpdate([this, name] { log_.push_back(name); });
    return t;
  }
  Noter* Note(const std::string& name) {
    Noter* n = GameObject::Create(name, true)->AddComponent<Noter>();
    n->log = &log_;
    n->name = name;
    return n;
  }
  std::vector<std::string> log_;
};

TEST_F(TweenTableTest, TweensStepInCreationOrderAmongOtherBehavioursThroughDestructions) {
  // 150 tweens, each followed by a plain behaviour; a frame's log is their
  // creation order.
  std::vector<UiTweenFloat*> tweens;
  std::vector<Noter*> noters;
  for (int i = 0; i < 150; ++i) {
    tweens.push_back(Tween("t" + std::to_string(i), 1000.0f, 100.0f, UiTweener::Style::Loop));
    noters.push_back(Note("b" + std::to_string(i)));
  }
  Step(0.1f);  // the start routines' steps run before the frame's updates
  log_.clear();
  Step(0.1f);
  std::vector<std::string> expected;
  for (int i = 0; i < 150; ++i) {
    expected.push_back("t" + std::to_string(i));
    expected.push_back("b" + std::to_string(i));
  }
  EXPECT_EQ(log_, expected);

  // Two tweens of three go (more than half of the table, so its gaps close),
  // and new ones come after the survivors.
  for (int i = 0; i < 150; ++i)
    if (i % 3 != 0) engine::Object::Destroy(tweens[static_cast<std::size_t>(i)]->gameObject());
  Step(0.1f);
  UiTweenFloat* late = Tween("late", 1000.0f, 100.0f, UiTweener::Style::Loop);
  Note("b-late");
  Step(0.1f);
  log_.clear();
  Step(0.1f);
  expected.clear();
  for (int i = 0; i < 150; ++i) {
    if (i % 3 == 0) expected.push_back("t" + std::to_string(i));
    expected.push_back("b" + std::to_string(i));
  }
  expected.push_back("late");
  expected.push_back("b-late");
  EXPECT_EQ(log_, expected);

  // Each survivor kept its own run through the moves: 0.6 s at 10 a second
  // (its start routine's step included), the late one 0.3 s.
  for (int i = 0; i < 150; i += 3) {
    EXPECT_NEAR(tweens[static_cast<std::size_t>(i)]->value(), 6.0f, 1e-3f) << i;
    EXPECT_NEAR(tweens[static_cast<std::size_t>(i)]->tweenFactor(), 0.006f, 1e-6f) << i;
  }
  EXPECT_NEAR(late->value(), 3.0f, 1e-3f);
  // The table holds the live tweens in that order.
  std::vector<const UiTweener*> owners;
  for (const ui::TweenState& s : TweenTable::Get().states())
    if (s.owner) owners.push_back(s.owner);
  std::vector<const UiTweener*> made;
  for (int i = 0; i < 150; i += 3) made.push_back(tweens[static_cast<std::size_t>(i)]);
  made.push_back(late);
  EXPECT_EQ(owners, made);
}

TEST_F(TweenTableTest, ATweenDestroyedByAnothersCallbackIsGoneAndStaysGoneWhenItsSlotIsTaken) {
  UiTweenFloat* a = Tween("a", 1.0f, 0.15f, UiTweener::Style::Once);
  UiTweenFloat* b = Tween("b", 1.0f, 10.0f, UiTweener::Style::Loop);
  UiTweenFloat* c = Tween("c", 1.0f, 10.0f, UiTweener::Style::Loop);
  const ui::TweenHandle handleB = b->handle();
  // At its end, a destroys b at once: b, later in the frame, does not step.
  a->AddOnFinished([&] { engine::Object::DestroyImmediate(b->gameObject()); });
  Step(0.1f);  // a's start routine and its update: past its end
  EXPECT_EQ(log_, (std::vector<std::string>{"a", "b", "c", "a", "c"}));
  EXPECT_EQ(TweenTable::Get().Find(handleB), nullptr);

  // A new tween takes b's slot: b's handle still reads as gone, and the
  // newcomer's state is its own.
  UiTweenFloat* d = Tween("d", 5.0f, 1.0f, UiTweener::Style::Once);
  EXPECT_EQ(d->stepSlot(), handleB.slot);
  EXPECT_EQ(TweenTable::Get().Find(handleB), nullptr);
  ASSERT_NE(TweenTable::Get().Find(d->handle()), nullptr);
  EXPECT_EQ(TweenTable::Get().Find(d->handle())->owner, d);
  log_.clear();
  Step(0.1f);
  EXPECT_EQ(log_, (std::vector<std::string>{"d", "c", "d"}));  // d's start routine's step, then the updates
  EXPECT_NEAR(d->value(), 1.0f, 1e-5f);
  EXPECT_NEAR(c->tweenFactor(), 0.03f, 1e-6f);
}

TEST_F(TweenTableTest, TweensMadeWhileTheFrameStepsWaitForTheNextFrameAndTheMakersStepStaysWhole) {
  // A value tween whose sample in the update makes enough tweens to move
  // the table, and one finishing in the update that makes more from its
  // listener. (Made in a start routine, a tween would start in that frame.)
  auto* maker = ui::UiTweenVector3::Begin(GameObject::Create("maker", true), engine::Vector3(0.0f),
                                          engine::Vector3(10.0f, 0.0f, 0.0f), 1.0f, 0.0f);
  std::vector<UiTweenFloat*> made;
  int samples = 0;
  maker->set_onUpdate([&] {
    if (samples++ == 1)
      for (int i = 0; i < 2000; ++i)
        made.push_back(UiTweenFloat::Begin(GameObject::Create("m", true), 0.0f, 1.0f, 1.0f, 0.0f));
  });
  UiTweenFloat* finisher = UiTweenFloat::Begin(GameObject::Create("finisher", true), 0.0f, 4.0f, 0.15f, 0.0f);
  std::vector<std::string> order;
  std::vector<UiTweenFloat*> fromFinish;
  finisher->AddOnFinished([&] {
    order.push_back("listener");
    for (int i = 0; i < 2000; ++i)
      fromFinish.push_back(UiTweenFloat::Begin(GameObject::Create("f", true), 0.0f, 1.0f, 1.0f, 0.0f));
  });
  finisher->SetActionOnFinished([&] { order.push_back("action"); });

  Step(0.1f);
  EXPECT_EQ(samples, 2);  // the start routine's step and the update's
  EXPECT_NEAR(maker->value().x, 2.0f, 1e-4f);
  EXPECT_NEAR(maker->tweenFactor(), 0.2f, 1e-6f);
  EXPECT_EQ(order, (std::vector<std::string>{"listener", "action"}));
  EXPECT_FALSE(finisher->enabled());
  EXPECT_NEAR(finisher->value(), 4.0f, 1e-5f);
  EXPECT_FLOAT_EQ(finisher->tweenFactor(), 1.0f);
  // Made in that frame: not yet stepped.
  ASSERT_EQ(made.size(), 2000u);
  ASSERT_EQ(fromFinish.size(), 2000u);
  EXPECT_FALSE(made.front()->started());
  EXPECT_FALSE(fromFinish.back()->started());

  Step(0.1f);
  EXPECT_NEAR(maker->value().x, 3.0f, 1e-4f);
  for (UiTweenFloat* t : {made.front(), made.back(), fromFinish.front(), fromFinish.back()}) {
    EXPECT_TRUE(t->started());
    EXPECT_NEAR(t->value(), 0.2f, 1e-5f);  // its start routine's step and the frame's
  }
}

TEST_F(TweenTableTest, ATweenDisabledEarlierInTheFrameIsPassedOverUntilEnabledAgain) {
  Noter* first = Note("first");
  UiTweenFloat* t = Tween("t", 1.0f, 1.0f, UiTweener::Style::Once);
  Step(0.1f);
  const float before = t->tweenFactor();
  first->onUpdate = [&] { t->SetEnabled(false); };
  log_.clear();
  Step(0.1f);
  EXPECT_EQ(log_, std::vector<std::string>{"first"});
  EXPECT_FLOAT_EQ(t->tweenFactor(), before);
  EXPECT_FALSE(t->started());  // disabling cleared the run's start

  first->onUpdate = nullptr;
  t->SetEnabled(true);
  log_.clear();
  Step(0.1f);
  EXPECT_EQ(log_, (std::vector<std::string>{"first", "t"}));
  EXPECT_NEAR(t->tweenFactor(), before + 0.1f, 1e-6f);
}

TEST_F(TweenTableTest, AThrowFromATweensStepIsReportedAsItsUpdateAndTheFrameGoesOn) {
  UiTweenFloat* bad = UiTweenFloat::Begin(GameObject::Create("Faulty", true), 0.0f, 1.0f, 1.0f, 0.0f);
  UiTweenFloat* next = Tween("next", 1.0f, 1.0f, UiTweener::Style::Once);
  Step(0.1f);
  bad->set_onUpdate([] { throw std::runtime_error("boom"); });
  engine::LogCapture cap;
  log_.clear();
  Step(0.1f);
  EXPECT_TRUE(cap.Contains(LogType::Error, "Exception in Update of 'Faulty': boom"));
  EXPECT_EQ(log_, std::vector<std::string>{"next"});
  EXPECT_NEAR(next->tweenFactor(), 0.3f, 1e-6f);
}

}  // namespace
