#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/server_wait.h"
#include "engine/core/time.h"
#include "engine/engine_fixture.h"

namespace {

using namespace engine;
using enginetest::EngineTest;
using enginetest::Lines;
using enginetest::Recorder;
using enginetest::Events;

using LifecycleTest = EngineTest;

TEST_F(LifecycleTest, AwakeInsideAddComponentStartBeforeFirstUpdateLateUpdateAfterAllUpdates) {
  GameObject* a = GameObject::Create("A");
  a->AddComponent<Recorder>("a");
  EXPECT_EQ(Take(), (Lines{"a.Awake", "a.OnEnable"}));
  GameObject::Create("B")->AddComponent<Recorder>("b");
  EXPECT_EQ(Take(), (Lines{"b.Awake", "b.OnEnable"}));
  Step();
  EXPECT_EQ(Take(), (Lines{"a.Start", "b.Start", "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
  Step();
  EXPECT_EQ(Take(), (Lines{"a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
}

// Each phase of the frame calls the behaviours whose class overrides it,
// however it does: in the class itself, in a base between it and Behaviour,
// in a private section or in a base's protected one; a class with none of
// them is passed over.
struct LateOnly : Behaviour {
  void LateUpdate() override { Events().push_back("late.LateUpdate"); }
};
struct FromBase : Recorder {
  FromBase() : Recorder("base") {}
};
class Hidden : public Behaviour {
 private:
  void Update() override { Events().push_back("hidden.Update"); }
  void FixedUpdate() override { Events().push_back("hidden.FixedUpdate"); }
};
class GuardedBase : public Behaviour {
 protected:
  void Update() override { Events().push_back("guarded.Update"); }
};
struct Guarded : GuardedBase {};
struct Quiet : Behaviour {};

TEST_F(LifecycleTest, EachPhaseCallsTheBehavioursWhoseClassOverridesIt) {
  GameObject* go = GameObject::Create("A");
  go->AddComponent<Quiet>();
  go->AddComponent<LateOnly>();
  go->AddComponent<FromBase>();
  go->AddComponent<Hidden>();
  go->AddComponent<Guarded>();
  go->AddComponent<Quiet>();
  Time::SetFixedDeltaTime(0.02f);
  Engine::Get().Step(0.02f);  // the starts come after this frame's fixed step
  Take();
  Engine::Get().Step(0.02f);
  EXPECT_EQ(Take(), (Lines{"hidden.FixedUpdate", "base.Update", "hidden.Update", "guarded.Update", "late.LateUpdate",
                           "base.LateUpdate"}));
}

TEST_F(LifecycleTest, InactiveObjectsWaitForTheirFirstActivation) {
  GameObject* parent = GameObject::Create("P");
  GameObject* child = GameObject::Create("C");
  child->transform()->SetParent(parent->transform());
  parent->SetActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  child->AddComponent<Recorder>("c");
  Step();
  EXPECT_TRUE(Take().empty());

  parent->SetActive(true);
  EXPECT_EQ(Take(), (Lines{"c.Awake", "c.OnEnable"}));
  Step();
  EXPECT_EQ(Take(), (Lines{"c.Start", "c.Update", "c.LateUpdate"}));
  parent->SetActive(false);
  EXPECT_EQ(Take(), (Lines{"c.OnDisable"}));
  Step();
  EXPECT_TRUE(Take().empty());
  parent->SetActive(true);
  EXPECT_EQ(Take(), (Lines{"c.OnEnable"}));  // awake once, started once
  Step();
  EXPECT_EQ(Take(), (Lines{"c.Update", "c.LateUpdate"}));
}

TEST_F(LifecycleTest, DisabledBehaviourIsAwakeButNotStartedUntilEnabled) {
  GameObject* go = GameObject::Create("A");
  auto* r = go->AddComponent<Recorder>("a");
  r->SetEnabled(false);
  EXPECT_EQ(Take(), (Lines{"a.Awake", "a.OnEnable", "a.OnDisable"}));
  EXPECT_FALSE(r->isActiveAndEnabled());
  Step();
  EXPECT_TRUE(Take().empty());
  r->SetEnabled(true);
  Step();
  EXPECT_EQ(Take(), (Lines{"a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, AwakeThatDeactivatesItsObjectGetsNoOnEnable) {
  GameObject* go = GameObject::Create("A");
  struct SelfHiding : Recorder {
    SelfHiding() : Recorder("h") {}
    void Awake() override {
      Recorder::Awake();
      gameObject()->SetActive(false);
    }
  };
  go->AddComponent<SelfHiding>();
  EXPECT_EQ(Take(), (Lines{"h.Awake"}));
  EXPECT_FALSE(go->activeSelf());
}

TEST_F(LifecycleTest, DestroyTakesEffectAtTheEndOfTheFrame) {
  GameObject* go = GameObject::Create("A");
  GameObject* child = GameObject::Create("Child");
  child->transform()->SetParent(go->transform());
  auto* r = go->AddComponent<Recorder>("a");
  child->AddComponent<Recorder>("c");
  Ref<GameObject> hgo(go), hchild(child);
  Ref<Recorder> hr(r);
  Ref<Transform> ht(child->transform());
  Step();
  Take();
  r->onUpdate = [](Recorder& self) { Object::Destroy(self.gameObject()); };
  Step();
  EXPECT_EQ(Take(), (Lines{"a.Update", "c.Update", "a.LateUpdate", "c.LateUpdate", "a.OnDisable", "c.OnDisable",
                           "a.OnDestroy", "c.OnDestroy"}));
  EXPECT_FALSE(hgo);
  EXPECT_FALSE(hchild);
  EXPECT_FALSE(hr);
  EXPECT_FALSE(ht);
  EXPECT_TRUE(hr == nullptr);
  EXPECT_EQ(GameObject::Find("A"), nullptr);
  EXPECT_EQ(Engine::Get().liveObjectCount(), 0u);
  Step();
  EXPECT_TRUE(Take().empty());
}

// Logs "<label>.EndOfFrame" at the end of the frame, then destroys `then`.
Routine LogAtEndOfFrame(std::string label, GameObject* then) {
  co_await EndOfFrame{};
  Events().push_back(label + ".EndOfFrame");
  if (then) Object::Destroy(then);
}

// What a frame destroys goes after its late updates and before its
// end-of-frame routines: a destroyed object's routine waiting for the end of
// the frame never runs, a survivor's does; what such a routine destroys is
// gone before the next frame.
TEST_F(LifecycleTest, DestructionComesBeforeTheEndOfFrameRoutines) {
  auto* a = GameObject::Create("A")->AddComponent<Recorder>("a");
  auto* b = GameObject::Create("B")->AddComponent<Recorder>("b");
  GameObject* c = GameObject::Create("C");
  c->AddComponent<Recorder>("c");
  Ref<GameObject> ha(a->gameObject()), hc(c);
  Step();
  Take();
  a->StartRoutine(LogAtEndOfFrame("a", nullptr));
  b->StartRoutine(LogAtEndOfFrame("b", c));
  a->onUpdate = [](Recorder& self) { Object::Destroy(self.gameObject()); };
  Step();
  EXPECT_EQ(Take(), (Lines{"a.Update", "b.Update", "c.Update", "a.LateUpdate", "b.LateUpdate", "c.LateUpdate",
                           "a.OnDisable", "a.OnDestroy", "b.EndOfFrame", "c.OnDisable", "c.OnDestroy"}));
  EXPECT_FALSE(ha);
  EXPECT_FALSE(hc);
  Step();
  EXPECT_EQ(Take(), (Lines{"b.Update", "b.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyImmediateActsAtOnce) {
  GameObject* go = GameObject::Create("A");
  go->AddComponent<Recorder>("a");
  Ref<GameObject> h(go);
  Take();
  Object::DestroyImmediate(go);
  EXPECT_EQ(Take(), (Lines{"a.OnDisable", "a.OnDestroy"}));
  EXPECT_FALSE(h);
  Object::DestroyImmediate(h.get());  // null: ignored
  Object::Destroy(nullptr);
  Step();
  EXPECT_TRUE(Take().empty());
}

TEST_F(LifecycleTest, NeverActivatedObjectGetsNoOnDestroy) {
  GameObject* go = GameObject::Create("A");
  go->SetActive(false);
  go->AddComponent<Recorder>("a");
  Object::DestroyImmediate(go);
  EXPECT_TRUE(Take().empty());
}

TEST_F(LifecycleTest, DestroyDuringAnotherBehavioursUpdate) {
  // Deferred: the victim still runs this frame. Immediate: it does not.
  for (bool immediate : {false, true}) {
    SCOPED_TRACE(immediate ? "immediate" : "deferred");
    Engine::Reset();
    Events().clear();
    auto* a = GameObject::Create("A")->AddComponent<Recorder>("a");
    auto* b = GameObject::Create("B")->AddComponent<Recorder>("b");
    Ref<Recorder> hb(b);
    Step();
    Take();
    a->onUpdate = [&, immediate](Recorder&) {
      if (!hb) return;
      if (immediate)
        Object::DestroyImmediate(hb->gameObject());
      else
        Object::Destroy(hb->gameObject());
    };
    Step();
    if (immediate)
      EXPECT_EQ(Take(), (Lines{"a.Update", "b.OnDisable", "b.OnDestroy", "a.LateUpdate"}));
    else
      EXPECT_EQ(Take(), (Lines{"a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate", "b.OnDisable", "b.OnDestroy"}));
    EXPECT_FALSE(hb);
    Step();
    EXPECT_EQ(Take(), (Lines{"a.Update", "a.LateUpdate"}));
  }
}

TEST_F(LifecycleTest, BehaviourDestroyingItselfImmediatelyInsideUpdate) {
  auto* a = GameObject::Create("A")->AddComponent<Recorder>("a");
  GameObject::Create("B")->AddComponent<Recorder>("b");
  Step();
  Take();
  a->onUpdate = [](Recorder& self) {
    Object::DestroyImmediate(self.gameObject());
    // Still safe to touch: memory goes at the end of the frame.
    EXPECT_FALSE(self.IsAlive());
  };
  Step();
  EXPECT_EQ(Take(), (Lines{"a.Update", "a.OnDisable", "a.OnDestroy", "b.Update", "b.LateUpdate"}));
}

TEST_F(LifecycleTest, DestructionCallbacksThatDestroyAndCreate) {
  auto* a = GameObject::Create("A")->AddComponent<Recorder>("a");
  auto* b = GameObject::Create("B")->AddComponent<Recorder>("b");
  Ref<Recorder> hb(b);
  GameObject* made = nullptr;
  a->onDisable = [&](Recorder& self) {
    Object::Destroy(self.gameObject());  // already going: ignored
    self.gameObject()->AddComponent<Recorder>("late");  // refused with an error, reads absent
  };
  a->onDestroy = [&](Recorder&) {
    if (hb) Object::DestroyImmediate(hb->gameObject());
    made = GameObject::Create("Made");
  };
  b->onDestroy = [](Recorder& self) { Object::DestroyImmediate(self.gameObject()); };
  Take();
  LogCapture cap;
  Object::Destroy(a->gameObject());
  Object::Destroy(a->gameObject());
  Step();
  Lines l = Take();
  EXPECT_EQ(std::count(l.begin(), l.end(), "a.OnDestroy"), 1);
  EXPECT_EQ(std::count(l.begin(), l.end(), "b.OnDestroy"), 1);
  EXPECT_EQ(std::count(l.begin(), l.end(), "late.Awake"), 0);
  EXPECT_EQ(cap.Count(LogType::Error), 1u);
  EXPECT_FALSE(hb);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(GameObject::Find("Made"), made);
  EXPECT_EQ(Engine::Get().liveObjectCount(), 1u);
}

TEST_F(LifecycleTest, ObjectsCreatedDuringUpdateStartNextFrame) {
  auto* a = GameObject::Create("A")->AddComponent<Recorder>("a");
  Step();
  Take();
  int made = 0;
  a->onUpdate = [&made](Recorder&) {
    if (made) return;
    // Enough to make every list grow while it is being walked.
    for (int i = 0; i < 200; ++i) GameObject::Create("N")->AddComponent<Recorder>(i == 0 ? "n" : "m");
    made = 1;
  };
  Step();
  Lines first = Take();
  ASSERT_GE(first.size(), 4u);
  EXPECT_EQ(first[0], "a.Update");
  EXPECT_EQ(first[1], "n.Awake");
  EXPECT_EQ(first[2], "n.OnEnable");
  EXPECT_EQ(first.back(), "a.LateUpdate");
  EXPECT_EQ(std::count(first.begin(), first.end(), "n.Update"), 0);
  Step();
  Lines second = Take();
  EXPECT_EQ(second[0], "n.Start");
  auto upd = std::find(second.begin(), second.end(), "a.Update");
  auto nupd = std::find(second.begin(), second.end(), "n.Update");
  ASSERT_NE(upd, second.end());
  ASSERT_NE(nupd, second.end());
  EXPECT_LT(upd, nupd);  // creation order
  EXPECT_EQ(Engine::Get().liveObjectCount(), 201u);
}

TEST_F(LifecycleTest, ResetFromInsideAFrameIsRefused) {
  auto* a = GameObject::Create("A")->AddComponent<Recorder>("a");
  a->onUpdate = [](Recorder&) { Engine::Reset(); };
  LogCapture cap;
  Step();
  EXPECT_EQ(cap.Count(LogType::Error), 1u);
  EXPECT_EQ(Engine::Get().liveObjectCount(), 1u);
  EXPECT_EQ(Time::frameCount(), 1);
}

TEST_F(LifecycleTest, ComponentDestroyAndTransformRefusal) {
  GameObject* go = GameObject::Create("A");
  auto* r = go->AddComponent<Recorder>("a");
  Ref<Recorder> h(r);
  Take();
  Object::Destroy(r);
  EXPECT_EQ(go->GetComponent<Recorder>(), r);  // until the end of the frame
  Step();
  EXPECT_EQ(Take(), (Lines{"a.Start", "a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
  EXPECT_FALSE(h);
  EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
  EXPECT_EQ(go->componentCount(), 1u);

  LogCapture cap;
  Object::Destroy(go->transform());
  Step();
  EXPECT_EQ(cap.Count(LogType::Error), 1u);
  EXPECT_NE(go->transform(), nullptr);
  EXPECT_TRUE(go->IsAlive());
}

TEST_F(LifecycleTest, DelayedDestroyCountsScaledTime) {
  GameObject* go = GameObject::Create("A");
  Ref<GameObject> h(go);
  Object::Destroy(go, 0.25f);
  Step(0.1f);
  Step(0.1f);
  EXPECT_TRUE(h);
  Step(0.1f);
  EXPECT_FALSE(h);

  GameObject* held = GameObject::Create("B");
  Ref<GameObject> hh(held);
  Time::SetTimeScale(0.0f);
  Object::Destroy(held, 0.25f);
  for (int i = 0; i < 10; ++i) Step(0.1f);
  EXPECT_TRUE(hh);
  Time::SetTimeScale(1.0f);
  for (int i = 0; i < 3; ++i) Step(0.1f);
  EXPECT_FALSE(hh);
}

TEST_F(LifecycleTest, PauseAndQuitReachActiveEnabledBehavioursOnly) {
  GameObject::Create("A")->AddComponent<Recorder>("a");
  GameObject* off = GameObject::Create("B");
  off->AddComponent<Recorder>("b");
  off->SetActive(false);
  GameObject::Create("C")->AddComponent<Recorder>("c")->SetEnabled(false);
  Take();
  Engine::Get().SendApplicationPause(true);
  Engine::Get().SendApplicationPause(false);
  Engine::Get().SendApplicationQuit();
  EXPECT_EQ(Take(), (Lines{"a.Pause", "a.Resume", "a.Quit"}));
}

// The seconds away so far: they grow while the app is away (a second
// pause does not start them again), stay when it is back (a resume without
// a pause adds none), and a reset starts them afresh.
TEST_F(LifecycleTest, TheTimeAwayGrowsWhileAwayAndStaysOnceBack) {
  ManualClock clock(5.0);
  ScopedClock scoped(clock);
  Engine::Get().Step(0.02f);
  EXPECT_EQ(Time::backgroundSecondsAsDouble(), 0.0);
  struct Move {
    const char* what;
    int pause;  // 1 pause, 0 resume, -1 none
    double advance;
    double away;
  } moves[] = {
      {"paused", 1, 30.0, 30.0},      {"paused again", 1, 10.0, 40.0}, {"back", 0, 5.0, 40.0},
      {"back again", 0, 5.0, 40.0},   {"a frame", -1, 1.0, 40.0},       {"away once more", 1, 2.5, 42.5},
      {"back once more", 0, 0.0, 42.5},
  };
  for (const auto& m : moves) {
    SCOPED_TRACE(m.what);
    if (m.pause >= 0) Engine::Get().SendApplicationPause(m.pause == 1);
    else Engine::Get().Step(0.02f);
    clock.Advance(m.advance);
    EXPECT_DOUBLE_EQ(Time::backgroundSecondsAsDouble(), m.away);
  }
  ResetWorld();
  EXPECT_EQ(Time::backgroundSecondsAsDouble(), 0.0);
}

TEST_F(LifecycleTest, FrameHooksRunInTheirPhases) {
  auto* a = GameObject::Create("A")->AddComponent<Recorder>("a");
  (void)a;
  Take();
  auto log = [](const char* s) { return [s] { Events().push_back(s); }; };
  ScopedFrameHook h1(FramePhase::EndOfFrame, log("end"));
  ScopedFrameHook h2(FramePhase::BeforeUpdate, log("before"));
  ScopedFrameHook h3(FramePhase::AfterLateUpdate, log("afterLate"));
  ScopedFrameHook h4(FramePhase::AfterUpdate, log("afterUpdate"));
  Step();
  EXPECT_EQ(Take(), (Lines{"before", "a.Start", "a.Update", "afterUpdate", "a.LateUpdate", "afterLate", "end"}));
  {
    // A hook that removes itself and adds another while hooks run.
    int id = 0;
    id = Engine::Get().AddFrameHook(FramePhase::BeforeUpdate, [&id] {
      Events().push_back("once");
      Engine::Get().RemoveFrameHook(id);
      Engine::Get().AddFrameHook(FramePhase::EndOfFrame, [] { Events().push_back("added"); });
    });
    Step();
    Lines l = Take();
    EXPECT_EQ(std::count(l.begin(), l.end(), "once"), 1);
    EXPECT_EQ(std::count(l.begin(), l.end(), "added"), 1);
    Step();
    l = Take();
    EXPECT_EQ(std::count(l.begin(), l.end(), "once"), 0);
  }
}

TEST_F(LifecycleTest, TimeAdvancesWithScaledAndUnscaledFrames) {
  ManualClock clock(100.0);
  ScopedClock scope(clock);
  Engine::Reset();
  EXPECT_EQ(Time::frameCount(), 0);
  Step(0.5f);
  clock.Advance(0.5);
  Time::SetTimeScale(2.0f);
  Step(0.25f);
  clock.Advance(0.25);
  EXPECT_EQ(Time::frameCount(), 2);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.5f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.25f);
  EXPECT_FLOAT_EQ(Time::time(), 1.0f);
  EXPECT_FLOAT_EQ(Time::unscaledTime(), 0.75f);
  EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 0.75f);
  Time::SetTimeScale(-1.0f);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
  Screen::SetSleepTimeout(SleepTimeout::NeverSleep);
  EXPECT_EQ(Screen::sleepTimeout(), -1);
  Screen::SetResolution(800, 600);
  EXPECT_EQ(Screen::width(), 800);
  EXPECT_EQ(Screen::height(), 600);
  Engine::Reset();
  EXPECT_EQ(Screen::sleepTimeout(), SleepTimeout::SystemSetting);
  EXPECT_FLOAT_EQ(Time::time(), 0.0f);
}

TEST_F(LifecycleTest, TheFixedStepClockFollowsScaledTimeInWholeSteps) {
  Engine::Reset();
  EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
  EXPECT_DOUBLE_EQ(Time::fixedTimeAsDouble(), 0.0);
  // Frames of 1/60 s: the clock stands on the latest 0.02 s step reached.
  struct Row {
    int frames;
    double fixed;
  };
  int done = 0;
  for (const Row& r : {Row{1, 0.0}, Row{2, 0.02}, Row{3, 0.04}, Row{60, 1.0}, Row{61, 1.0}, Row{62, 1.02}}) {
    for (; done < r.frames; ++done) Step(1.0f / 60.0f);
    EXPECT_NEAR(Time::fixedTimeAsDouble(), r.fixed, 1e-12) << "after " << r.frames << " frames";
  }
  // Scaled time drives it; a pause holds it.
  Time::SetTimeScale(0.0f);
  Step(1.0f);
  EXPECT_NEAR(Time::fixedTimeAsDouble(), 1.02, 1e-12);
  Time::SetTimeScale(1.0f);
  Time::SetFixedDeltaTime(0.5f);
  Step(0.5f);
  EXPECT_NEAR(Time::fixedTimeAsDouble(), 1.52, 1e-12);
  Time::SetFixedDeltaTime(0.0f);
  EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.5f);
  Engine::Reset();
  EXPECT_FLOAT_EQ(Time::fixedTime(), 0.0f);
  EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
}

TEST_F(LifecycleTest, RunStopsAtQuitAndDeliversOnApplicationQuit) {
  Application::ResetForTests();
  Engine::Get().ClearQuit();
  auto* a = GameObject::Create("A")->AddComponent<Recorder>("a");
  a->onUpdate = [](Recorder& self) {
    if (self.updates == 3) Application::Quit(7);
  };
  Take();
  EXPECT_EQ(Engine::Get().Run(100, 0.02f), 7);
  EXPECT_EQ(a->updates, 3);
  Lines l = Take();
  EXPECT_EQ(l.back(), "a.Quit");
  Application::ResetForTests();
  Engine::Get().ClearQuit();
}

// The end of the run tells the behaviours the application quits once: a
// run whose frames ran out did not, so its end does; after a run that quit
// (or any delivery of the quit) it adds nothing.
TEST_F(LifecycleTest, TheRunsEndDeliversTheQuitOnceWhateverEndedTheRun) {
  struct Case {
    const char* name;
    bool quits;  // the run ends by a quit, not by its frame count
    int runs;
  };
  for (const Case& c : {Case{"frames ran out", false, 1}, Case{"frames ran out twice", false, 2},
                        Case{"a quit", true, 1}}) {
    SCOPED_TRACE(c.name);
    Engine::Reset();
    Application::ResetForTests();
    auto* a = GameObject::Create("A")->AddComponent<Recorder>("a");
    if (c.quits)
      a->onUpdate = [](Recorder& self) {
        if (self.updates == 2) Application::Quit(0);
      };
    for (int i = 0; i < c.runs; ++i) Engine::Get().Run(3, 0.02f);
    Take();
    Engine::Get().EndRun();
    Engine::Get().EndRun();
    const Lines l = Take();
    EXPECT_EQ(std::count(l.begin(), l.end(), "a.Quit"), c.quits ? 0 : 1) << ::testing::PrintToString(l);
  }
  Application::ResetForTests();
  Engine::Get().ClearQuit();
}

// A quit asked for between frames ends the run before the next frame: no
// behaviour updates after it, and Step alone never runs those hooks.
TEST_F(LifecycleTest, AQuitBetweenFramesEndsTheRunBeforeAnotherFrame) {
  Application::ResetForTests();
  Engine::Get().ClearQuit();
  auto* a = GameObject::Create("A")->AddComponent<Recorder>("a");
  int between = 0;
  ScopedFrameHook h(FramePhase::BetweenFrames, [&] {
    Events().push_back("between");
    if (++between == 3) Application::Quit(5);
  });
  Step();
  EXPECT_EQ(between, 0);
  Take();
  EXPECT_EQ(Engine::Get().Run(100, 0.02f), 5);
  // Before frames 1 and 2, then the quit before a third.
  EXPECT_EQ(a->updates, 1 + 2);
  Lines l = Take();
  const auto quitLine = std::find(l.begin(), l.end(), "a.Quit");
  ASSERT_NE(quitLine, l.end());
  EXPECT_EQ(std::count(quitLine, l.end(), "a.Update"), 0);
  EXPECT_EQ(*(quitLine - 1), "between");
  EXPECT_EQ(between, 3) << "once between two frames";
  Application::ResetForTests();
  Engine::Get().ClearQuit();
}

TEST_F(LifecycleTest, RunInRealTimePacesThroughTheClock) {
  Application::ResetForTests();
  ManualClock clock(10.0);
  ScopedClock scope(clock);
  Engine::Reset();
  Time::SetTargetFrameRate(20);
  std::vector<double> sleeps;
  Engine::Get().SetSleeper([&](double s) {
    sleeps.push_back(s);
    clock.Advance(s);
  });
  std::vector<float> dts;
  auto* a = GameObject::Create("A")->AddComponent<Recorder>("a");
  a->onUpdate = [&dts](Recorder&) { dts.push_back(Time::deltaTime()); };
  EXPECT_EQ(Engine::Get().Run(4), 0);
  Engine::Get().SetSleeper(nullptr);
  ASSERT_EQ(dts.size(), 4u);
  for (float dt : dts) EXPECT_NEAR(dt, 0.05f, 1e-5f);
  ASSERT_EQ(sleeps.size(), 4u);
  EXPECT_NEAR(sleeps[0], 0.05, 1e-9);
}

}  // namespace

namespace {

// A fixed step runs flat out while nothing waits for a server, and frames
// last their step in real time while something does: a frame that took 4 ms
// of the clock sleeps the other 16 ms of its 20, one that took longer than
// its step does not sleep.
TEST_F(LifecycleTest, AFixedStepIsPacedToRealTimeOnlyWhileAServerWaitIsHeld) {
  Application::ResetForTests();
  ManualClock clock(10.0);
  ScopedClock scope(clock);
  Engine::Reset();
  std::vector<double> sleeps;
  Engine::Get().SetSleeper([&](double s) {
    sleeps.push_back(s);
    clock.Advance(s);
  });
  std::optional<ServerWait> wait;
  double frameCost = 0.004;
  auto* a = GameObject::Create("A")->AddComponent<Recorder>("a");
  a->onUpdate = [&](Recorder&) { clock.Advance(frameCost); };
  EXPECT_EQ(Engine::Get().Run(3, 0.02f), 0);
  EXPECT_TRUE(sleeps.empty());
  wait.emplace();
  EXPECT_EQ(ServerWait::Pending(), 1);
  EXPECT_EQ(Engine::Get().Run(3, 0.02f), 0);
  ASSERT_EQ(sleeps.size(), 3u);
  for (double s : sleeps) EXPECT_NEAR(s, 0.016, 1e-6);
  sleeps.clear();
  frameCost = 0.03;
  EXPECT_EQ(Engine::Get().Run(2, 0.02f), 0);
  EXPECT_TRUE(sleeps.empty());
  // A wait moved on is still one wait; released, the frames run flat out again.
  ServerWait moved = std::move(*wait);
  wait.reset();
  EXPECT_EQ(ServerWait::Pending(), 1);
  frameCost = 0.004;
  moved.Release();
  EXPECT_EQ(ServerWait::Pending(), 0);
  EXPECT_EQ(Engine::Get().Run(3, 0.02f), 0);
  EXPECT_TRUE(sleeps.empty());
  // The game time stays the fixed step's whatever the pacing.
  EXPECT_NEAR(Time::timeAsDouble(), 11 * 0.02, 1e-5);
  Engine::Get().SetSleeper(nullptr);
}

}  // namespace
