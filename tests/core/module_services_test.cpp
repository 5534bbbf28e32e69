// The timeline module and the script timers.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core_fixture.h"
#include "core/pools/timeline_module.h"
#include "core/timers/script_timer.h"

namespace core::testing {
namespace {

using Timeline = CoreTest;

TimelineModule::Callback Cb(std::function<void()> f) {
  return std::make_shared<const TimelineModule::UpdateFunc>(std::move(f));
}

TEST_F(Timeline, TicksOnEverySecondScaledStep) {
  TimelineModule m;
  std::vector<std::uint64_t> ticks;
  std::uint64_t frame = 0;
  m.RegisterUpdate(Cb([&] { ticks.push_back(frame); }));
  for (frame = 1; frame <= 6; ++frame) m.OnScaledFixedUpdate(frame);
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{2, 4, 6}));
}

TEST_F(Timeline, RegistrationChangesDuringATick) {
  TimelineModule m;
  std::vector<std::string> log;
  std::uint64_t frame = 0;
  auto tick = [&] {
    frame += 2;
    m.OnScaledFixedUpdate(frame);
  };
  TimelineModule::Callback later = Cb([&] { log.push_back("later"); });
  TimelineModule::Callback added = Cb([&] { log.push_back("added"); });
  TimelineModule::Callback self;
  self = Cb([&] {
    log.push_back("self");
    m.UnRegisterUpdate(self);  // finishes, gone from the next tick
    m.UnRegisterUpdate(later);  // still runs in this tick
    m.RegisterUpdate(added);    // first runs in the next tick
  });
  m.RegisterUpdate(self);
  m.RegisterUpdate(later);
  tick();
  EXPECT_EQ(log, (std::vector<std::string>{"self", "later"}));
  log.clear();
  tick();
  EXPECT_EQ(log, std::vector<std::string>{"added"});

  // Registered twice runs twice; one removal leaves one.
  log.clear();
  m.RegisterUpdate(added);
  tick();
  EXPECT_EQ(log, (std::vector<std::string>{"added", "added"}));
  m.UnRegisterUpdate(added);
  m.UnRegisterUpdate(Cb([] {}));  // never registered: no change
  m.UnRegisterUpdate(nullptr);
  log.clear();
  tick();
  EXPECT_EQ(log, std::vector<std::string>{"added"});

  // Removed and registered again within one tick: once, at the end.
  TimelineModule::Callback first;
  first = Cb([&] {
    log.push_back("first");
    m.UnRegisterUpdate(added);
    m.RegisterUpdate(added);
  });
  m.UnRegisterUpdate(added);
  m.RegisterUpdate(added);
  m.RegisterUpdate(first);
  log.clear();
  tick();
  log.clear();
  tick();
  EXPECT_EQ(log, (std::vector<std::string>{"first", "added"}));
  EXPECT_EQ(m.Count(), 2u);
}

using ScriptTimers = CoreTest;

TEST_F(ScriptTimers, TimePointsFireOnceAtTheirTimerFrame) {
  NormalScriptTimer normal;
  ScalableScriptTimer scalable;
  std::vector<std::pair<std::uint64_t, bool>> fired;
  ScriptTimer::RegisterOnTimeCallback([&](std::uint64_t id, bool s) { fired.emplace_back(id, s); });
  EXPECT_EQ(normal.Register(1), 1u);
  normal.Register(1);
  scalable.Register(1);
  normal.Register(0);  // already passed: fires with its own id at the next timer frame
  normal.OnUnscaledFixedUpdate(1);
  normal.OnUnscaledFixedUpdate(2);
  scalable.OnScaledFixedUpdate(1);
  scalable.OnScaledFixedUpdate(2);
  EXPECT_TRUE(fired.empty());
  normal.OnUnscaledFixedUpdate(3);
  scalable.OnScaledFixedUpdate(3);
  ASSERT_EQ(fired.size(), 3u);
  std::sort(fired.begin(), fired.begin() + 2);
  EXPECT_EQ(fired[0], std::make_pair(std::uint64_t{0}, false));
  EXPECT_EQ(fired[1], std::make_pair(std::uint64_t{1}, false));
  EXPECT_EQ(fired[2], std::make_pair(std::uint64_t{1}, true));
  EXPECT_EQ(normal.GetLogicFrame(), 1);
}

TEST_F(ScriptTimers, ACallbackRegisteringForTheCurrentFrameIsServedInTheSamePass) {
  NormalScriptTimer t;
  std::vector<std::uint64_t> fired;
  ScriptTimer::RegisterOnTimeCallback([&](std::uint64_t id, bool) {
    fired.push_back(id);
    if (id == 1) t.Register(0);  // at or below the frame being fired
  });
  t.Register(1);
  for (std::uint64_t f = 1; f <= 3; ++f) t.OnUnscaledFixedUpdate(f);
  EXPECT_EQ(fired, (std::vector<std::uint64_t>{1, 0}));
  EXPECT_EQ(t.PendingCount(), 0u);
}

TEST_F(ScriptTimers, AThrowingCallbackDoesNotFireTheSamePointAgain) {
  engine::LogCapture log;
  NormalScriptTimer t;
  int calls = 0;
  ScriptTimer::RegisterOnTimeCallback([&](std::uint64_t, bool) {
    ++calls;
    throw std::runtime_error("script error");
  });
  t.Register(1);
  for (std::uint64_t f = 1; f <= 9; ++f) t.OnUnscaledFixedUpdate(f);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(t.PendingCount(), 0u);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "script error"));
}

TEST_F(ScriptTimers, ResetDropsPointsAndKeepsCountersAndCallback) {
  NormalScriptTimer t;
  std::vector<std::uint64_t> fired;
  ScriptTimer::RegisterOnTimeCallback([&](std::uint64_t id, bool) { fired.push_back(id); });
  t.Register(2);
  for (std::uint64_t f = 1; f <= 3; ++f) t.OnUnscaledFixedUpdate(f);
  t.Reset();
  for (std::uint64_t f = 4; f <= 6; ++f) t.OnUnscaledFixedUpdate(f);
  EXPECT_TRUE(fired.empty());
  EXPECT_EQ(t.GetLogicFrame(), 2);
  t.Register(3);
  for (std::uint64_t f = 7; f <= 9; ++f) t.OnUnscaledFixedUpdate(f);
  EXPECT_EQ(fired, std::vector<std::uint64_t>{3});
}

// What a callback does while points fall due: 1, 2 and 3 are pending and
// due, 9 is pending and not; the callback acts once, when 1 fires.
struct FiringCase {
  const char* name;
  std::function<void(ScriptTimer&)> action;
  std::vector<std::uint64_t> fired;
  std::size_t pendingAfter;
};

TEST_F(ScriptTimers, CallbacksThatRegisterOrResetWhilePointsFire) {
  const FiringCase cases[] = {
      {"nothing", [](ScriptTimer&) {}, {1, 2, 3}, 1},
      {"reset: the points not yet fired are dropped", [](ScriptTimer& t) { t.Reset(); }, {1}, 0},
      {"reset, then a due point: it fires in the same call",
       [](ScriptTimer& t) {
         t.Reset();
         t.Register(0);
         t.Register(8);
       },
       {1, 0},
       1},
      {"a pending point registered again fires once", [](ScriptTimer& t) { t.Register(3); }, {1, 2, 3}, 1},
      // Still pending while its callback runs: a callback that registered
      // its own point at every call would otherwise fire for ever.
      {"the firing point registered again from its callback adds nothing", [](ScriptTimer& t) { t.Register(1); },
       {1, 2, 3}, 1},
      {"a due point and a later one", [](ScriptTimer& t) {
         t.Register(2);
         t.Register(0);
         t.Register(10);
       },
       {1, 2, 3, 0},
       2},
      {"a firing call made from the callback", [](ScriptTimer& t) { t.OnUpdate(3); }, {1, 2, 3}, 1},
      {"a firing call made from the callback, then a reset",
       [](ScriptTimer& t) {
         t.OnUpdate(2);
         t.Reset();
       },
       {1, 2},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NormalScriptTimer t;
    std::vector<std::uint64_t> fired;
    bool acted = false;
    ScriptTimer::RegisterOnTimeCallback([&](std::uint64_t id, bool) {
      fired.push_back(id);
      if (id == 1 && !acted) {
        acted = true;
        c.action(t);
      }
    });
    for (std::uint64_t id : {1, 9, 2, 3}) t.Register(id);
    t.OnUpdate(3);
    // Points due together fire in no fixed order: compare what fired.
    std::sort(fired.begin(), fired.end());
    auto expected = c.fired;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(t.PendingCount(), c.pendingAfter);
    // What stays pending fires once at its frame, and only then.
    fired.clear();
    t.OnUpdate(8);
    t.OnUpdate(20);
    t.OnUpdate(20);
    EXPECT_EQ(fired.size(), c.pendingAfter);
    EXPECT_EQ(t.PendingCount(), 0u);
  }
}

// A callback that registers the point it is called for, every time: it
// fires once, and the point is gone after the call.
TEST_F(ScriptTimers, ACallbackRegisteringItsOwnPointEachTimeFiresOnce) {
  NormalScriptTimer t;
  int calls = 0;
  ScriptTimer::RegisterOnTimeCallback([&](std::uint64_t id, bool) {
    if (++calls > 1000) return;  // the guard the fault needed
    t.Register(id);
  });
  t.Register(4);
  t.OnUpdate(4);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(t.PendingCount(), 0u);
  t.OnUpdate(5);
  EXPECT_EQ(calls, 1);
}

TEST_F(ScriptTimers, ManyPointsFallDueInOneTimerFrame) {
  NormalScriptTimer t;
  std::vector<std::uint64_t> fired;
  ScriptTimer::RegisterOnTimeCallback([&](std::uint64_t id, bool) { fired.push_back(id); });
  for (std::uint64_t id = 1; id <= 5000; ++id) t.Register(id * 2);  // 2, 4, ..., 10000
  for (std::uint64_t id = 1; id <= 5000; ++id) t.Register(id * 2);  // no duplicates
  EXPECT_EQ(t.PendingCount(), 5000u);
  t.OnUpdate(5000);
  ASSERT_EQ(fired.size(), 2500u);
  std::sort(fired.begin(), fired.end());
  EXPECT_EQ(fired.front(), 2u);
  EXPECT_EQ(fired.back(), 5000u);
  EXPECT_EQ(t.PendingCount(), 2500u);
  t.OnUpdate(4999);
  EXPECT_EQ(fired.size(), 2500u);
  t.OnUpdate(10000);
  EXPECT_EQ(fired.size(), 5000u);
  EXPECT_EQ(t.PendingCount(), 0u);
  // Few points again: duplicates are still caught.
  t.Register(10007);
  t.Register(10007);
  EXPECT_EQ(t.PendingCount(), 1u);
  // Many points and a reset from the first callback: none of the rest fires.
  fired.clear();
  bool reset = false;
  ScriptTimer::RegisterOnTimeCallback([&](std::uint64_t id, bool) {
    fired.push_back(id);
    if (!reset) {
      reset = true;
      t.Reset();
      t.Register(3);
      t.Register(3);
    }
  });
  for (std::uint64_t id = 20000; id < 20100; ++id) t.Register(id);
  t.OnUpdate(30000);
  EXPECT_EQ(fired.size(), 2u);
  EXPECT_EQ(fired.back(), 3u);
  EXPECT_EQ(t.PendingCount(), 0u);
}

TEST_F(ScriptTimers, AfterAStallEveryTimerFrameFiresBeforeTheNextIsCounted) {
  GameManager* gm = MakeGameManager();
  auto& normal = dynamic_cast<NormalScriptTimer&>(gm->GetGameModule("NormalScriptTimer"));
  std::vector<std::pair<std::uint64_t, std::int32_t>> fired;
  ScriptTimer::RegisterOnTimeCallback([&](std::uint64_t id, bool) { fired.emplace_back(id, normal.GetLogicFrame()); });
  normal.Register(1);
  normal.Register(2);
  normal.Register(5);
  gm->Tick(0.3f, 1.0f);  // 18 logic steps, 6 timer frames in one engine frame
  ASSERT_EQ(fired.size(), 3u);
  EXPECT_EQ(fired[0], std::make_pair(std::uint64_t{1}, 1));
  EXPECT_EQ(fired[1], std::make_pair(std::uint64_t{2}, 2));
  EXPECT_EQ(fired[2], std::make_pair(std::uint64_t{5}, 5));
}

}  // namespace
}  // namespace core::testing

namespace core::testing {
namespace {

TEST_F(ScriptTimers, HelperTimePointsCountFromTheCurrentFrame) {
  GameManager* gm = MakeGameManager();
  std::vector<std::pair<std::uint64_t, bool>> fired;
  ScriptTimer::RegisterOnTimeCallback([&](std::uint64_t id, bool s) { fired.emplace_back(id, s); });
  gm->Tick(0.1f, 1.0f);  // six logic steps: timer frame 2 on both clocks
  EXPECT_EQ(RegisterNormalTimePoint(*gm, 1), 3u);
  EXPECT_EQ(RegisterScalableTimePoint(*gm, 0), 2u);
  const std::uint64_t never = RegisterNormalTimePoint(*gm, -5);
  EXPECT_GE(never, std::uint64_t{1} << 63);
  gm->Tick(0.05f + 0.001f, 1.0f);
  EXPECT_EQ(fired, (std::vector<std::pair<std::uint64_t, bool>>{{3, false}, {2, true}}));
  EXPECT_EQ(dynamic_cast<ScriptTimer&>(gm->GetGameModule("NormalScriptTimer")).PendingCount(), 1u);
}

}  // namespace
}  // namespace core::testing
