#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>

#include "engine/core/debug.h"
#include "engine/engine_fixture.h"

namespace {

using namespace engine;
using enginetest::EngineTest;

struct Host : Behaviour {};

// Counts live coroutine locals, to show that frames are freed.
int g_alive = 0;
struct Tracker {
  Tracker() { ++g_alive; }
  ~Tracker() { --g_alive; }
  Tracker(const Tracker&) = delete;
  Tracker& operator=(const Tracker&) = delete;
};

using Marks = std::vector<int>;
void Mark(Marks* m) { m->push_back(Time::frameCount()); }

Routine NextFrames(Marks* m, int n) {
  Tracker t;
  Mark(m);
  for (int i = 0; i < n; ++i) {
    co_await NextFrame{};
    Mark(m);
  }
}
Routine Seconds(Marks* m, float s) {
  Tracker t;
  co_await WaitForSeconds{s};
  Mark(m);
  co_await WaitForSeconds{s};
  Mark(m);
}
Routine Realtime(Marks* m, float s) {
  Tracker t;
  co_await WaitForSecondsRealtime{s};
  Mark(m);
}
Routine Until(Marks* m, int frame) {
  Tracker t;
  co_await WaitUntil{[frame] { return Time::frameCount() >= frame; }};
  Mark(m);
  co_await WaitWhile{[frame] { return Time::frameCount() < frame + 2; }};
  Mark(m);
}
Routine AtEnd(Marks* m) {
  Tracker t;
  co_await EndOfFrame{};
  Mark(m);
  co_await EndOfFrame{};
  Mark(m);
}
Routine Inner(Marks* m) {
  Tracker t;
  co_await NextFrame{};
  co_await NextFrame{};
  Mark(m);  // inner done
}
Routine Outer(Marks* m) {
  Tracker t;
  co_await Inner(m);
  Mark(m);  // same frame as the inner's end
  co_await Inner(m);
  Mark(m);
  co_await NextFrame{};
  Mark(m);
}
Routine Immediate(Marks* m) {
  Mark(m);
  co_return;
}
Routine NestedImmediate(Marks* m) {
  co_await Immediate(m);
  Mark(m);
}

struct RoutineCase {
  const char* name;
  std::function<Routine(Marks*)> make;
  std::vector<float> dts;         // one per frame
  std::vector<float> timeScales;  // per frame, empty = 1
  Marks expected;                 // frame count at each mark
};
// A failure names the case, not its bytes.
void PrintTo(const RoutineCase& c, std::ostream* os) { *os << c.name; }

class RoutineTable : public EngineTest, public ::testing::WithParamInterface<RoutineCase> {};

TEST_P(RoutineTable, ResumesInTheExpectedFrames) {
  const RoutineCase& c = GetParam();
  g_alive = 0;
  Host* host = GameObject::Create("Host")->AddComponent<Host>();
  Marks marks;
  RoutineHandle h = host->StartRoutine(c.make(&marks));
  for (std::size_t f = 0; f < c.dts.size(); ++f) {
    if (!c.timeScales.empty()) Time::SetTimeScale(c.timeScales[f]);
    Step(c.dts[f]);
  }
  EXPECT_EQ(marks, c.expected);
  EXPECT_FALSE(h.running());
  EXPECT_EQ(g_alive, 0);
  EXPECT_EQ(Engine::Get().runningRoutineCount(), 0u);
}

// The same waits on a runner held by a plain object (not a behaviour): the
// engine's frame resumes it in the same frames.
TEST_P(RoutineTable, ResumesInTheExpectedFramesOnAPlainOwnersRunner) {
  const RoutineCase& c = GetParam();
  g_alive = 0;
  struct PlainOwner {
    RoutineRunner routines{"Plain"};
  } owner;
  Marks marks;
  RoutineHandle h = owner.routines.Start(c.make(&marks));
  for (std::size_t f = 0; f < c.dts.size(); ++f) {
    if (!c.timeScales.empty()) Time::SetTimeScale(c.timeScales[f]);
    Step(c.dts[f]);
  }
  EXPECT_EQ(marks, c.expected);
  EXPECT_FALSE(h.running());
  EXPECT_EQ(owner.routines.runningCount(), 0);
  EXPECT_EQ(g_alive, 0);
  EXPECT_EQ(Engine::Get().runningRoutineCount(), 0u);
}

const std::vector<float> kTenths(8, 0.1f);

INSTANTIATE_TEST_SUITE_P(
    Routines, RoutineTable,
    ::testing::Values(
        RoutineCase{"NextFrame", [](Marks* m) { return NextFrames(m, 3); }, kTenths, {}, {0, 1, 2, 3}},
        // Started before frame 1 at time 0: 0.25 s is reached at frame 3 (0.3); the next wait ends at 0.55, frame 6.
        RoutineCase{"WaitForSeconds", [](Marks* m) { return Seconds(m, 0.25f); }, kTenths, {}, {3, 6}},
        RoutineCase{"WaitForSecondsHeldByTimeScaleZero",
                    [](Marks* m) { return Seconds(m, 0.25f); },
                    std::vector<float>(10, 0.1f),
                    {0, 0, 0, 1, 1, 1, 1, 1, 1, 1},
                    {6, 9}},
        RoutineCase{"WaitForSecondsRealtimeIgnoresTimeScale",
                    [](Marks* m) { return Realtime(m, 0.25f); },
                    kTenths,
                    {0, 0, 0, 0, 0, 0, 0, 0},
                    {3}},
        RoutineCase{"WaitForSecondsZeroStillWaitsAFrame", [](Marks* m) { return Seconds(m, 0.0f); }, kTenths, {},
                    {1, 2}},
        RoutineCase{"WaitUntilAndWaitWhile", [](Marks* m) { return Until(m, 3); }, kTenths, {}, {3, 5}},
        RoutineCase{"EndOfFrame", [](Marks* m) { return AtEnd(m); }, kTenths, {}, {1, 2}},
        RoutineCase{"NestedResumesOuterInTheSameFrame", [](Marks* m) { return Outer(m); }, kTenths, {},
                    {2, 2, 4, 4, 5}},
        RoutineCase{"NestedThatNeverSuspends", [](Marks* m) { return NestedImmediate(m); }, {0.1f}, {}, {0, 0}}),
    [](const ::testing::TestParamInfo<RoutineCase>& i) { return std::string(i.param.name); });

using RoutineTest = EngineTest;

// Starts its routine in Start and records where in the frame it resumes.
struct Phased : Behaviour {
  std::vector<std::string>* log = nullptr;
  Routine Body() {
    log->push_back("first");
    co_await NextFrame{};
    log->push_back("next");
    co_await EndOfFrame{};
    log->push_back("end");
  }
  void Start() override { StartRoutine(Body()); }
  void Update() override { log->push_back("Update"); }
  void LateUpdate() override { log->push_back("LateUpdate"); }
};

TEST_F(RoutineTest, FirstSegmentRunsInsideStartRoutineAndWaitsResumeBetweenPhases) {
  std::vector<std::string> log;
  auto* p = GameObject::Create("P")->AddComponent<Phased>();
  p->log = &log;
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"first", "Update", "LateUpdate"}));
  log.clear();
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"Update", "next", "LateUpdate", "end"}));
}

TEST_F(RoutineTest, APlainOwnersRoutineKeepsTheFrameOrderOfABehavioursRoutine) {
  std::vector<std::string> log;
  auto* p = GameObject::Create("P")->AddComponent<Phased>();
  p->log = &log;
  RoutineRunner runner("Plain");
  auto body = [](std::vector<std::string>* l) -> Routine {
    l->push_back("plain first");
    co_await NextFrame{};
    l->push_back("plain next");
    co_await WaitForSeconds{0.15f};
    l->push_back("plain seconds");
    co_await EndOfFrame{};
    l->push_back("plain end");
  };
  runner.Start(body(&log));
  Step();  // the behaviour's routine starts in its Start, after the runner's
  EXPECT_EQ(log, (std::vector<std::string>{"plain first", "first", "Update", "plain next", "LateUpdate"}));
  log.clear();
  Step();  // 0.15 s after frame 1 (t = 0.1) is t = 0.25: frame 3
  EXPECT_EQ(log, (std::vector<std::string>{"Update", "next", "LateUpdate", "end"}));
  log.clear();
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"Update", "plain seconds", "LateUpdate", "plain end"}));
  log.clear();
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"Update", "LateUpdate"}));
  EXPECT_EQ(runner.runningCount(), 0);
}

TEST_F(RoutineTest, APlainOwnersRoutinesStopWhenTheOwnerGoes) {
  struct PlainOwner {
    RoutineRunner routines{"Plain"};
  };
  enum class How { DestroyOwner, Stop, StopAll, OwnerDestroyedByItsOwnRoutine };
  for (How how : {How::DestroyOwner, How::Stop, How::StopAll, How::OwnerDestroyedByItsOwnRoutine}) {
    SCOPED_TRACE(static_cast<int>(how));
    Engine::Reset();
    g_alive = 0;
    auto owner = std::make_unique<PlainOwner>();
    Marks marks;
    RoutineHandle h = owner->routines.Start(Outer(&marks));  // outer and inner frames alive
    RoutineHandle other;
    if (how == How::OwnerDestroyedByItsOwnRoutine) {
      auto killer = [](std::unique_ptr<PlainOwner>* o) -> Routine {
        Tracker t;
        co_await NextFrame{};
        co_await NextFrame{};
        o->reset();  // its own runner goes while it runs
        co_await NextFrame{};
        ADD_FAILURE() << "resumed after its owner was destroyed";
      };
      other = owner->routines.Start(killer(&owner));
    }
    EXPECT_EQ(owner->routines.runningCount(), how == How::OwnerDestroyedByItsOwnRoutine ? 2 : 1);
    Step();
    EXPECT_TRUE(h.running());
    switch (how) {
      case How::DestroyOwner: owner.reset(); break;
      case How::Stop: owner->routines.Stop(h); break;
      case How::StopAll: owner->routines.StopAll(); break;
      case How::OwnerDestroyedByItsOwnRoutine: break;
    }
    for (int i = 0; i < 6; ++i) Step();
    // The killer ends its owner in frame 2, after the outer routine's turn there.
    EXPECT_EQ(marks, how == How::OwnerDestroyedByItsOwnRoutine ? (Marks{2, 2}) : (Marks{}));
    EXPECT_FALSE(h.running());
    EXPECT_FALSE(other.running());
    EXPECT_EQ(g_alive, 0);
    EXPECT_EQ(Engine::Get().runningRoutineCount(), 0u);
    if (owner) {
      EXPECT_EQ(owner->routines.runningCount(), 0);
    }
  }
}

TEST_F(RoutineTest, APlainOwnersRoutineThatThrowsNamesItsOwner) {
  RoutineRunner runner("BundleLoader");
  auto body = []() -> Routine {
    co_await NextFrame{};
    throw std::runtime_error("boom");
  };
  LogCapture cap;
  RoutineHandle h = runner.Start(body());
  Step();
  EXPECT_TRUE(cap.Contains(LogType::Error, "Exception in a routine of 'BundleLoader': boom"));
  EXPECT_FALSE(h.running());
  EXPECT_EQ(runner.runningCount(), 0);
}

TEST_F(RoutineTest, ResetLeavesARunnerThatOutlivesTheWorldEmpty) {
  RoutineRunner runner;
  Marks marks;
  runner.Start(NextFrames(&marks, 5));
  Engine::Reset();
  EXPECT_EQ(runner.runningCount(), 0);
  EXPECT_EQ(Engine::Get().runningRoutineCount(), 0u);
  Step();
  EXPECT_EQ(marks, (Marks{0}));
}

TEST_F(RoutineTest, RoutinesStopWithTheirOwner) {
  enum class How { Deactivate, DestroyObject, DestroyBehaviour, DestroyImmediate, StopRoutine, StopAll };
  for (How how : {How::Deactivate, How::DestroyObject, How::DestroyBehaviour, How::DestroyImmediate, How::StopRoutine,
                  How::StopAll}) {
    SCOPED_TRACE(static_cast<int>(how));
    Engine::Reset();
    g_alive = 0;
    GameObject* go = GameObject::Create("Host");
    Host* host = go->AddComponent<Host>();
    Marks marks;
    RoutineHandle h = host->StartRoutine(Outer(&marks));  // outer and inner frames alive
    EXPECT_EQ(g_alive, 2);
    Step();
    EXPECT_TRUE(h.running());
    switch (how) {
      case How::Deactivate: go->SetActive(false); break;
      case How::DestroyObject: Object::Destroy(go); break;
      case How::DestroyBehaviour: Object::Destroy(host); break;
      case How::DestroyImmediate: Object::DestroyImmediate(go); break;
      case How::StopRoutine: host->StopRoutine(h); break;
      case How::StopAll: host->StopAllRoutines(); break;
    }
    for (int i = 0; i < 6; ++i) Step();
    // A deferred destroy lets the routine run in frame 2, up to the end of that frame.
    const bool deferred = how == How::DestroyObject || how == How::DestroyBehaviour;
    EXPECT_EQ(marks, deferred ? (Marks{2, 2}) : (Marks{}));
    EXPECT_FALSE(h.running());
    EXPECT_EQ(g_alive, 0);
    EXPECT_EQ(Engine::Get().runningRoutineCount(), 0u);
  }
}

TEST_F(RoutineTest, DisablingTheBehaviourAloneKeepsItsRoutines) {
  Host* host = GameObject::Create("Host")->AddComponent<Host>();
  Marks marks;
  host->StartRoutine(NextFrames(&marks, 2));
  host->SetEnabled(false);
  Step();
  Step();
  EXPECT_EQ(marks, (Marks{0, 1, 2}));
}

TEST_F(RoutineTest, RoutineThatDestroysItsOwnObject) {
  g_alive = 0;
  struct Killer : Behaviour {
    Routine Body() {
      Tracker t;
      co_await NextFrame{};
      Object::DestroyImmediate(gameObject());
      co_await NextFrame{};
      ADD_FAILURE() << "resumed after its owner was destroyed";
    }
  };
  auto* k = GameObject::Create("K")->AddComponent<Killer>();
  k->StartRoutine(k->Body());
  Step();
  Step();
  EXPECT_EQ(g_alive, 0);
  EXPECT_EQ(Engine::Get().liveObjectCount(), 0u);
}

TEST_F(RoutineTest, StartOnInactiveObjectIsRefused) {
  GameObject* go = GameObject::Create("Off");
  Host* host = go->AddComponent<Host>();
  go->SetActive(false);
  LogCapture cap;
  Marks marks;
  RoutineHandle h = host->StartRoutine(NextFrames(&marks, 1));
  EXPECT_FALSE(h);
  EXPECT_TRUE(marks.empty());
  EXPECT_TRUE(cap.Contains(LogType::Error, "'Off'"));
}

TEST_F(RoutineTest, ExceptionEndsTheRoutineWithAnErrorLine) {
  g_alive = 0;
  struct Thrower : Behaviour {
    Routine Body() {
      Tracker t;
      co_await NextFrame{};
      throw std::runtime_error("boom");
    }
  };
  auto* th = GameObject::Create("T")->AddComponent<Thrower>();
  LogCapture cap;
  RoutineHandle h = th->StartRoutine(th->Body());
  Step();
  Step();
  EXPECT_TRUE(cap.Contains(LogType::Error, "boom"));
  EXPECT_FALSE(h.running());
  EXPECT_EQ(g_alive, 0);
}

TEST_F(RoutineTest, SteppedRoutineFollowsTheWaitsItAsksFor) {
  // A step machine: 2 s of game time, then one frame, then done.
  Host* host = GameObject::Create("Host")->AddComponent<Host>();
  Marks marks;
  int stepNo = 0;
  RoutineHandle h = host->StartRoutine(Stepped([&](RoutineWait& next) {
    Mark(&marks);
    switch (stepNo++) {
      case 0:
        next.kind = RoutineWait::Kind::Seconds;
        next.seconds = 2.0f;
        return true;
      case 1:
        next.kind = RoutineWait::Kind::NextFrame;
        return true;
      default:
        return false;
    }
  }));
  for (int i = 0; i < 6; ++i) Step(0.5f);
  EXPECT_EQ(marks, (Marks{0, 4, 5}));
  EXPECT_FALSE(h.running());
}

TEST_F(RoutineTest, ResetFreesSuspendedRoutines) {
  g_alive = 0;
  Host* host = GameObject::Create("Host")->AddComponent<Host>();
  Marks marks;
  host->StartRoutine(Outer(&marks));
  host->StartRoutine(Seconds(&marks, 100.0f));
  EXPECT_EQ(g_alive, 3);
  Engine::Reset();
  EXPECT_EQ(g_alive, 0);
}

// A finished routine's record and frame serve the routines started after
// it: the finished one's handle stays finished (stopping it stops nothing),
// each new routine starts on its own fresh locals and waits, and the frames
// of finished routines go back to the lists rather than the heap.
TEST_F(RoutineTest, RoutinesStartedOnAFinishedOnesRoomRunAsTheirOwn) {
  g_alive = 0;
  Host* host = GameObject::Create("Host")->AddComponent<Host>();
  Marks first, second, third;
  const RoutineHandle a = host->StartRoutine(NextFrames(&first, 1));
  Step();
  ASSERT_FALSE(a.running());
  EXPECT_EQ(g_alive, 0);
  const std::size_t freeAfterFirst = detail::FreeRoutineFrames();
  EXPECT_GE(freeAfterFirst, 1u);

  const RoutineHandle b = host->StartRoutine(NextFrames(&second, 2));
  EXPECT_NE(a, b);
  EXPECT_EQ(detail::FreeRoutineFrames(), freeAfterFirst - 1) << "the new frame is a kept one";
  EXPECT_FALSE(a.running());
  host->StopRoutine(a);  // the finished one: b goes on
  EXPECT_TRUE(b.running());
  const RoutineHandle c = host->StartRoutine(Seconds(&third, 0.25f));
  EXPECT_EQ(g_alive, 2);
  for (int i = 0; i < 4; ++i) Step(0.1f);
  EXPECT_FALSE(b.running());
  EXPECT_TRUE(c.running());
  host->StopRoutine(b);
  EXPECT_TRUE(c.running());
  for (int i = 0; i < 4; ++i) Step(0.1f);
  EXPECT_FALSE(c.running());
  EXPECT_EQ(g_alive, 0);
  EXPECT_EQ(first.size(), 2u);
  EXPECT_EQ(second.size(), 3u);
  EXPECT_EQ(third.size(), 2u);
  EXPECT_EQ(second[2] - second[0], 2);
}

Routine StopsItselfWhileWaiting(Host* host, int* aliveInCondition, bool* resumed) {
  Tracker t;
  // Tested first as the routine suspends, then in the frame's pass.
  auto stopAll = [host, aliveInCondition, calls = 0]() mutable {
    if (calls++ == 0) return false;
    host->StopAllRoutines();
    *aliveInCondition = g_alive;
    return true;
  };
  co_await WaitUntil{std::move(stopAll)};
  *resumed = true;
}

// A wait condition may stop its own routine, as a scene check that clears
// the scene does. The routine ends once the condition has returned: its
// frame, which holds the condition, is not destroyed under it, and its
// record is not read after it went, also when the engine already keeps all
// the finished records it keeps (a sanitizer build sees that read).
TEST_F(RoutineTest, AWaitConditionThatStopsItsOwnRoutineEndsItOnceItHasReturned) {
  for (int finishedBefore : {0, 40}) {
    SCOPED_TRACE(finishedBefore);
    Engine::Reset();
    g_alive = 0;
    Host* host = GameObject::Create("Host")->AddComponent<Host>();
    Marks marks;
    for (int i = 0; i < finishedBefore; ++i) host->StartRoutine(NextFrames(&marks, 1));
    Step();
    ASSERT_EQ(g_alive, 0);
    int aliveInCondition = -1;
    bool resumed = false;
    const RoutineHandle h = host->StartRoutine(StopsItselfWhileWaiting(host, &aliveInCondition, &resumed));
    EXPECT_EQ(g_alive, 1);
    Step();
    EXPECT_EQ(aliveInCondition, 1) << "the frame went while its condition ran";
    EXPECT_FALSE(resumed);
    EXPECT_FALSE(h.running());
    EXPECT_EQ(g_alive, 0);
    // The engine goes on with its other routines as before.
    Marks after;
    host->StartRoutine(NextFrames(&after, 1));
    Step();
    EXPECT_EQ(after.size(), 2u);
  }
}

// A predicate object that keeps a shared value, as a wait on a background
// result does. It has a constructor of its own: see routine.h on lambdas.
struct SharedFlag {
  explicit SharedFlag(std::shared_ptr<bool> f) : flag(std::move(f)) {}
  bool operator()() const { return *flag; }
  std::shared_ptr<bool> flag;
};

Routine WaitOnShared(std::shared_ptr<bool> ready, int* seen) {
  co_await WaitUntil{SharedFlag{ready}};
  *seen = 1;
  co_await WaitWhile{SharedFlag{ready}};
  *seen = 2;
}

using PredicateWaitTest = EngineTest;

// Each step checks that the routine and its waits hold exactly the copies
// they made: a wait that released its predicate twice would free the value.
TEST_F(PredicateWaitTest, WaitsReleaseWhatTheirPredicatesHoldExactlyOnce) {
  for (bool stepped : {false, true}) {
    SCOPED_TRACE(stepped ? "stepped" : "coroutine");
    Engine::Reset();
    auto ready = std::make_shared<bool>(false);
    int seen = 0;
    Host* host = GameObject::Create("Host")->AddComponent<Host>();
    if (stepped) {
      host->StartRoutine(Stepped([ready, &seen, n = 0](RoutineWait& next) mutable {
        seen = n;
        if (n == 2) return false;
        next.kind = n++ == 0 ? RoutineWait::Kind::Until : RoutineWait::Kind::While;
        next.pred = [ready] { return *ready; };
        return true;
      }));
    } else {
      host->StartRoutine(WaitOnShared(ready, &seen));
    }
    Step();
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(ready.use_count(), 3);  // ours, the routine's and the wait's
    *ready = true;
    Step();
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(ready.use_count(), 3);
    *ready = false;
    Step();
    EXPECT_EQ(seen, 2);
    Step();
    EXPECT_EQ(ready.use_count(), 1);
  }
}
}  // namespace
