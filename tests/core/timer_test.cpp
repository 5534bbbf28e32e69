// Frame-driven timers and the per-owner timer list.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/timers/timer.h"
#include "core/timers/timer_slab.h"
#include "engine/core/debug.h"

namespace core {
namespace {

enum class Form { Trigger, Hold, Interval };

// One Wait form stepped with per-frame deltas: the passes (1-based) in which
// the callback runs, the step time it sees, and the pass whose step raises
// the end notification (0: none).
struct WaitCase {
  const char* name;
  Form form;
  float trigger, hold, interval;
  std::vector<float> deltas;
  std::vector<int> callPasses;
  int endPass;
  float stepTime;  // < 0: the frame time
};

struct Probe {
  std::vector<int> calls;
  std::vector<float> steps;
  int endPass = 0;
};

class StepRecorder : public Timer {
 public:
  using Timer::Timer;
  std::vector<float>* steps = nullptr;

 protected:
  void OnUpdate(float dt) override {
    if (steps) steps->push_back(dt);
  }
};

TEST(TimerWaitForms, TableOfDeltasAndExpectedCalls) {
  const WaitCase cases[] = {
      {"Wait(0,f)", Form::Trigger, 0, 0, -1, {0.5f, 0.5f}, {1}, 1, -1},
      {"Wait(1,f) at 0.5 per pass", Form::Trigger, 1.0f, 0, -1, {0.5f, 0.5f, 0.5f, 0.5f}, {3}, 3, -1},
      {"Wait(0,1,f) at 0.25", Form::Hold, 0, 1.0f, -1, {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f}, {1, 2, 3, 4, 5}, 5, -1},
      {"Wait(0,-1,f) without end", Form::Hold, 0, -1.0f, -1, {0.1f, 0.1f, 0.1f, 0.1f}, {1, 2, 3, 4}, 0, -1},
      {"Wait(0,1,0.3,f) at 0.25", Form::Interval, 0, 1.0f, 0.3f, {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f}, {1, 3, 4, 5}, 5, 0.3f},
      {"Wait(0,5,0.3,f) at 1.0", Form::Interval, 0, 5.0f, 0.3f, {1.0f, 1.0f}, {1, 2, 2, 2}, 0, 0.3f},
      {"hold -0.0001 is one step", Form::Hold, 0, -0.0001f, -1, {0.1f, 0.1f, 0.1f}, {1}, 1, -1},
      {"hold -0.0002 has no end", Form::Hold, 0, -0.0002f, -1, {0.1f, 0.1f, 0.1f}, {1, 2, 3}, 0, -1},
      {"interval 0 steps per update", Form::Interval, 0, 1.0f, 0.0f, {0.5f, 0.5f, 0.5f, 0.5f}, {1, 2, 3}, 3, -1},
      {"negative interval steps per update", Form::Interval, 0, -1.0f, -2.0f, {0.5f, 0.5f}, {1, 2}, 0, -1},
      // The hold runs out with no interval step left in that update: the
      // timer still ends with its end notification (pass 3, without a step).
      {"interval hold end without a step", Form::Interval, 0, 0.5f, 0.3f, {0.4f, 0.4f, 0.4f, 0.4f}, {1, 2}, 3, 0.3f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TimerMgr mgr;
    Probe p;
    int pass = 0;
    auto cb = [&] { p.calls.push_back(pass); };
    TimerMgr::TimerPtr t;
    switch (c.form) {
      case Form::Trigger: t = mgr.Wait(c.trigger, cb); break;
      case Form::Hold: t = mgr.Wait(c.trigger, c.hold, cb); break;
      case Form::Interval: t = mgr.Wait(c.trigger, c.hold, c.interval, cb); break;
    }
    t->EventEnd += [&] { p.endPass = pass; };
    for (float d : c.deltas) {
      ++pass;
      mgr.OnUpdate(d);
    }
    EXPECT_EQ(p.calls, c.callPasses);
    EXPECT_EQ(p.endPass, c.endPass);
  }
}

TEST(TimerWaitForms, StepTimesOfIntervalAndUpdateModes) {
  std::vector<float> steps;
  auto t = std::make_shared<StepRecorder>(0.0f, 5.0f, 0.3f);
  t->steps = &steps;
  TimerMgr mgr;
  mgr.AddTimer(t);
  mgr.OnUpdate(1.0f);
  mgr.OnUpdate(1.0f);  // the gathered 1.0 allows three steps, leaving 0.1
  ASSERT_EQ(steps.size(), 4u);
  for (float s : steps) EXPECT_FLOAT_EQ(s, 0.3f);
  auto u = std::make_shared<StepRecorder>(0.0f, -1.0f);
  std::vector<float> usteps;
  u->steps = &usteps;
  mgr.AddTimer(u);
  mgr.OnUpdate(0.125f);
  EXPECT_EQ(usteps, std::vector<float>{0.125f});
  EXPECT_FLOAT_EQ(u->GetHoldReleaseTime(), -1.0f);
}

// A frame so long that taking one interval off the gathered time leaves it
// as it was (a frame of an enormous time scale) does not keep the next update
// stepping for good: that time is dropped with one step, and the timer then
// steps at its interval again.
TEST(TimerWaitForms, AFrameNoIntervalCanCountDownEndsWithOneStep) {
  for (const float longFrame : {1.0e6f, 8.0e9f}) {
    SCOPED_TRACE(longFrame);
    TimerMgr mgr;
    int calls = 0;
    mgr.Wait(0.0f, -1.0f, 0.01f, [&] {
      if (++calls > 100000) throw std::runtime_error("the update never ends");
    });
    mgr.OnUpdate(0.1f);
    mgr.OnUpdate(longFrame);
    const int before = calls;
    ASSERT_NO_THROW(mgr.OnUpdate(0.1f));
    EXPECT_EQ(calls - before, 1);
    const int after = calls;
    mgr.OnUpdate(0.1f);
    EXPECT_NEAR(calls - after, 10, 1);
  }
}

TEST(TimerStop, FromInsideAStepEndsInThatStepAndBetweenPassesWithoutEnd) {
  TimerMgr mgr;
  int calls = 0, ends = 0;
  TimerMgr::TimerPtr t = mgr.Wait(0.0f, -1.0f, [&] {
    ++calls;
    if (calls == 2) t->Stop();
  });
  t->EventEnd += [&] { ++ends; };
  mgr.OnUpdate(0.1f);
  mgr.OnUpdate(0.1f);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(mgr.Count(), 1u);  // finished, dropped at the next pass
  mgr.OnUpdate(0.1f);
  EXPECT_EQ(mgr.Count(), 0u);
  EXPECT_EQ(calls, 2);

  int ends2 = 0;
  auto u = mgr.Wait(0.0f, -1.0f, [] {});
  u->EventEnd += [&] { ++ends2; };
  mgr.OnUpdate(0.1f);
  u->Stop();
  mgr.OnUpdate(0.1f);
  EXPECT_EQ(ends2, 0);
  EXPECT_EQ(mgr.Count(), 0u);
}

TEST(TimerReentrancy, AddStopAndClearFromNotifications) {
  TimerMgr mgr;
  std::vector<std::string> log;
  // A wait made inside a notification runs in the same pass.
  mgr.Wait(0.0f, [&] {
    log.push_back("a");
    mgr.Wait(0.0f, [&] { log.push_back("g"); });
  });
  mgr.OnUpdate(0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "g"}));

  // Emptying the list from a notification ends the pass.
  log.clear();
  mgr.Clear();
  mgr.Wait(0.0f, [&] {
    log.push_back("x");
    mgr.Clear();
  });
  mgr.Wait(0.0f, [&] { log.push_back("y"); });
  mgr.OnUpdate(0.1f);
  EXPECT_EQ(log, std::vector<std::string>{"x"});
  EXPECT_EQ(mgr.Count(), 0u);

  // Removing the running timer itself from its own notification: the entry
  // that slides into its place still runs in the same pass, and so does one
  // behind an earlier timer that the notification removes.
  log.clear();
  mgr.Clear();
  mgr.Wait(0.0f, -1.0f, [&] { log.push_back("before"); });
  TimerMgr::TimerPtr self = mgr.Wait(0.0f, -1.0f, [&] {
    log.push_back("s");
    mgr.Clear(self);
    mgr.Clear(mgr.timers().front());
  });
  mgr.Wait(0.0f, [&] { log.push_back("next"); });
  mgr.Wait(0.0f, [&] { log.push_back("last"); });
  mgr.OnUpdate(0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"before", "s", "next", "last"}));
  EXPECT_EQ(mgr.Count(), 2u);  // the two one-shot waits, dropped at the next pass
  mgr.OnUpdate(0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"before", "s", "next", "last"}));
  EXPECT_EQ(mgr.Count(), 0u);
}

// The same notifications while the pass has already dropped finished timers
// in front of the notifying one (so the list is being compacted): the list
// as notifications see it, the callbacks of the pass and the list after it
// are what an erase at every removal gives.
struct ReentryCase {
  const char* name;
  std::function<void(TimerMgr&, std::vector<TimerMgr::TimerPtr>&, std::vector<std::string>&)> action;
  std::vector<std::string> log;    // callbacks of the pass, in order
  std::vector<std::string> after;  // the list after the pass, by name
  bool throws = false;
};

TEST(TimerReentrancy, NotificationsWhileFinishedTimersAreBeingDropped) {
  const ReentryCase cases[] = {
      {"count and list seen from a notification",
       [](TimerMgr& m, auto&, auto& log) {
         log.push_back("count " + std::to_string(m.Count()) + " first " +
                       (m.timers().empty() ? "none" : std::to_string(m.timers().size())));
       },
       {"A", "count 4 first 4", "B", "C"},
       {"A", "B", "C"}},
      {"a timer added runs in the same pass",
       [](TimerMgr& m, auto& t, auto& log) {
         t.push_back(m.Wait(0.0f, -1.0f, [&log] { log.push_back("N"); }));
       },
       {"A", "B", "C", "N"},
       {"A", "B", "C", "N"}},
      {"a later timer removed does not run",
       [](TimerMgr& m, auto& t, auto&) { m.Clear(t[1]); },
       {"A", "C"},
       {"A", "C"}},
      {"the running timer removes itself: the entries behind it still run",
       [](TimerMgr& m, auto& t, auto&) { m.Clear(t[0]); },
       {"A", "B", "C"},
       {"B", "C"}},
      {"emptying the list ends the pass",
       [](TimerMgr& m, auto&, auto&) { m.Clear(); },
       {"A"},
       {}},
      {"emptied, then one added: the pass is past it",
       [](TimerMgr& m, auto& t, auto& log) {
         m.Clear();
         t.push_back(m.Wait(0.0f, -1.0f, [&log] { log.push_back("N"); }));
       },
       {"A"},
       {"N"}},
      {"a later timer stopped is dropped when reached",
       [](TimerMgr&, auto& t, auto&) { t[1]->Stop(); },
       {"A", "C"},
       {"A", "C"}},
      {"clear by time stops and removes all",
       [](TimerMgr& m, auto&, auto&) { m.Clear(-100.0f); },
       {"A"},
       {}},
      {"a pass run from a notification",
       [](TimerMgr& m, auto&, auto&) { m.OnUpdate(0.0f); },
       {"A", "A", "B", "C", "B", "C"},
       {"A", "B", "C"}},
      {"visiting from a notification",
       [](TimerMgr& m, auto&, auto& log) {
         m.Foreach([&log](Timer& x) { log.push_back(x.IsFinish() ? "done" : "run"); });
       },
       {"A", "run", "done", "run", "run", "B", "C"},
       {"A", "B", "C"}},
      {"a notification that throws leaves the list whole",
       [](TimerMgr&, auto&, auto&) { throw std::runtime_error("cb"); },
       {"A"},
       {"A", "B", "C"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TimerMgr mgr;
    std::vector<std::string> log;
    std::vector<TimerMgr::TimerPtr> named;  // A, B, C, then what the action adds
    bool acted = false;
    auto finished = [&mgr] {
      auto t = mgr.Wait(0.0f, -1.0f, [] {});
      t->Stop();
    };
    finished();
    finished();
    named.push_back(mgr.Wait(0.0f, -1.0f, [&] {
      log.push_back("A");
      if (acted) return;
      acted = true;
      c.action(mgr, named, log);
    }));
    finished();  // between A and B: dropped after A's notification
    named.push_back(mgr.Wait(0.0f, -1.0f, [&] { log.push_back("B"); }));
    named.push_back(mgr.Wait(0.0f, -1.0f, [&] { log.push_back("C"); }));
    if (c.throws) {
      EXPECT_THROW(mgr.OnUpdate(0.1f), std::runtime_error);
    } else {
      mgr.OnUpdate(0.1f);
    }
    EXPECT_EQ(log, c.log);
    std::vector<std::string> after;
    for (const auto& t : mgr.timers()) {
      std::string n = "?";
      for (std::size_t i = 0; i < named.size(); ++i)
        if (named[i] == t) n = i < 3 ? std::string(1, static_cast<char>('A' + i)) : "N";
      after.push_back(n);
    }
    // The stopped timer between A and B stays listed when the pass ended
    // before reaching it.
    std::erase(after, "?");
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(mgr.Count(), mgr.timers().size());
  }
}

TEST(TimerReentrancy, ManyTimersEndingInOnePassAreDroppedAtTheNext) {
  TimerMgr mgr;
  int calls = 0;
  std::vector<TimerMgr::TimerPtr> endless;
  for (int i = 0; i < 1000; ++i) {
    if (i % 3 == 0) endless.push_back(mgr.Wait(0.0f, -1.0f, [&] { ++calls; }));
    else mgr.Wait(0.0f, [&] { ++calls; });
  }
  mgr.OnUpdate(0.1f);
  EXPECT_EQ(calls, 1000);
  EXPECT_EQ(mgr.Count(), 1000u);
  mgr.OnUpdate(0.1f);
  EXPECT_EQ(calls, 1000 + 334);
  ASSERT_EQ(mgr.Count(), endless.size());
  for (std::size_t i = 0; i < endless.size(); ++i) EXPECT_EQ(mgr.timers()[i], endless[i]);
}

TEST(TimerMgrClear, ByTimeAndByIdentity) {
  TimerMgr mgr;
  auto waiting = mgr.Wait(1.0f, [] {});
  auto stepping = mgr.Wait(0.0f, -1.0f, [] {});
  mgr.OnUpdate(0.0f);
  mgr.Clear(0.5f);
  EXPECT_TRUE(waiting->IsFinish());
  EXPECT_FALSE(stepping->IsFinish());
  ASSERT_EQ(mgr.Count(), 1u);
  EXPECT_EQ(mgr.timers()[0], stepping);

  int calls = 0;
  auto twice = std::make_shared<Timer>(0.0f, -1.0f);
  twice->EventUpdate += [&] { ++calls; };
  mgr.AddTimer(twice);
  mgr.AddTimer(twice);
  mgr.OnUpdate(0.1f);
  EXPECT_EQ(calls, 2);
  mgr.Clear(twice);
  EXPECT_EQ(mgr.Count(), 2u);
  mgr.AddTimer(nullptr);
  EXPECT_EQ(mgr.Count(), 2u);
}

TEST(TimerMgrForce, OneShotRunsOnceAndEndlessTimersKeepRunning) {
  TimerMgr mgr;
  int oneShot = 0, endless = 0, ends = 0;
  auto a = mgr.Wait(5.0f, [&] { ++oneShot; });
  a->EventEnd += [&] { ++ends; };
  std::vector<float> steps;
  auto b = std::make_shared<StepRecorder>(0.0f, -1.0f);
  b->steps = &steps;
  b->EventUpdate += [&] { ++endless; };
  mgr.AddTimer(b);
  mgr.ForceExecuteNow();
  EXPECT_EQ(oneShot, 1);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(steps, std::vector<float>{9999.0f});
  for (int i = 0; i < 12; ++i) mgr.OnUpdate(0.5f);
  EXPECT_EQ(oneShot, 1);  // not again at its trigger
  EXPECT_FALSE(b->IsFinish());
  EXPECT_EQ(endless, 13);
}

TEST(TimerReset, TriggerAndHoldTimes) {
  TimerMgr mgr;
  int calls = 0;
  auto t = mgr.Wait(0.0f, -1.0f, [&] { ++calls; });
  mgr.OnUpdate(1.0f);
  t->ResetTriggerTime(2.0f);
  for (int i = 0; i < 4; ++i) mgr.OnUpdate(0.5f);
  EXPECT_EQ(calls, 1);
  mgr.OnUpdate(0.5f);
  EXPECT_EQ(calls, 2);
  EXPECT_FLOAT_EQ(t->GetTriggerReleaseTime(), 2.0f - 2.5f);
}

// A timer that restarts itself from its own step waits its new trigger time
// again, in interval mode as in per-update mode.
TEST(TimerReset, RestartFromItsOwnStepWaitsTheNewTriggerTime) {
  for (const float interval : {0.3f, -1.0f}) {
    SCOPED_TRACE(interval);
    TimerMgr mgr;
    std::vector<int> passes;
    int pass = 0;
    TimerMgr::TimerPtr t = mgr.Wait(0.0f, -1.0f, interval, [&] {
      passes.push_back(pass);
      // A step that comes back without end would keep the pass for good.
      if (passes.size() > 20) throw std::runtime_error("stepped again in the same update");
      t->Restart(0.5f, -1.0f, interval);
    });
    for (pass = 1; pass <= 5; ++pass) ASSERT_NO_THROW(mgr.OnUpdate(0.25f));
    EXPECT_EQ(passes, (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(mgr.Count(), 1u);
  }
}

TEST(TimerParaForms, ParaObjectGoesToTheCallback) {
  TimerMgr mgr;
  int seen = 0;
  auto t = mgr.Wait(0.0f, 0.2f, engine::Ref<engine::Object>(), [&](const engine::Ref<engine::Object>& o) {
    if (!o) ++seen;
  });
  mgr.OnUpdate(0.1f);
  mgr.OnUpdate(0.1f);
  mgr.OnUpdate(0.1f);
  EXPECT_EQ(seen, 3);
  EXPECT_TRUE(t->IsFinish());
}

// A subscriber of a timer's notification that subscribes further ones while
// it runs goes on safely as the list grows under it, and the new ones run in
// the same notification.
TEST(TimerEvent, ASubscriberAddingOthersWhileItRunsGoesOnSafely) {
  TimerMgr mgr;
  std::string log;
  TimerMgr::TimerPtr t = mgr.Wait(0.0f, -1.0f, [&] { log += "a"; });
  t->EventUpdate += [&] {
    for (int i = 0; i < 8; ++i) t->EventUpdate += [&] { log += "n"; };
    log += "b";
  };
  mgr.OnUpdate(0.1f);
  EXPECT_EQ(log, "abnnnnnnnn");
}

}  // namespace
}  // namespace core

namespace core {
namespace {

// Waits take their timers from the slab: a timer cancelled and dropped gives
// its block back, and the next wait of that size takes the same block. The
// old callback went with the old timer: only the new one runs, once.
TEST(TimerSlab, ABlockReusedAfterACancelRunsOnlyTheNewCallback) {
  TimerMgr m;
  int oldCalls = 0, newCalls = 0;
  TimerMgr::TimerPtr a = m.Wait(0.5f, [&] { ++oldCalls; });
  const Timer* block = a.get();
  m.Clear(a);
  a.reset();
  TimerMgr::TimerPtr b = m.Wait(0.5f, [&] { ++newCalls; });
  EXPECT_EQ(b.get(), block);
  for (int i = 0; i < 4; ++i) m.OnUpdate(0.3f);
  EXPECT_EQ(oldCalls, 0);
  EXPECT_EQ(newCalls, 1);
  EXPECT_EQ(m.Count(), 0u);
  // A stopped timer the list still holds keeps its block until the list
  // drops it: a wait made meanwhile gets a block of its own.
  b = m.Wait(0.5f, [&] { ++oldCalls; });
  b->Stop();
  const Timer* held = b.get();
  b.reset();
  TimerMgr::TimerPtr c = m.Wait(0.5f, [&] { ++newCalls; });
  EXPECT_NE(c.get(), held);
  for (int i = 0; i < 4; ++i) m.OnUpdate(0.3f);
  EXPECT_EQ(oldCalls, 0);
  EXPECT_EQ(newCalls, 2);
}

// The first subscriber is kept in the event itself and the rest in its
// list: the order stays that of +=, also for one added while raising, and
// an event cleared and filled again starts with the new first one.
TEST(TimerEvent, SubscribersRunInTheirOrderAcrossTheInlineFirstOne) {
  Event<> e;
  std::string log;
  e += [&] {
    log += "1";
    if (e.size() == 3) e += [&] { log += "4"; };
  };
  e += [&] { log += "2"; };
  e += [&] { log += "3"; };
  e += nullptr;  // nothing
  EXPECT_EQ(e.size(), 3u);
  e.Raise();
  EXPECT_EQ(log, "1234");
  e.Clear();
  EXPECT_TRUE(e.empty());
  log.clear();
  e += [&] { log += "x"; };
  e += [&] { log += "y"; };
  e.Raise();
  EXPECT_EQ(log, "xy");
}

}  // namespace
}  // namespace core
