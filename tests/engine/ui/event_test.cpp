#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/event.h"

namespace {

using engine::Event;
using engine::ListenerId;

TEST(EventTest, PersistentListenersRunFirstAndSurviveRemoveAll) {
  Event<int> ev;
  std::vector<std::string> calls;
  ev.AddListener([&](int v) { calls.push_back("run1:" + std::to_string(v)); });
  ev.AddPersistentListener([&](int v) { calls.push_back("persist:" + std::to_string(v)); });
  ev.AddListener([&](int v) { calls.push_back("run2:" + std::to_string(v)); });
  ev.Invoke(4);
  EXPECT_EQ(calls, (std::vector<std::string>{"persist:4", "run1:4", "run2:4"}));
  EXPECT_EQ(ev.GetPersistentEventCount(), 1);
  EXPECT_EQ(ev.GetRuntimeEventCount(), 2);

  ev.RemoveAllListeners();
  calls.clear();
  ev.Invoke(5);
  EXPECT_EQ(calls, (std::vector<std::string>{"persist:5"}));

  // A copy carries the persistent listener only.
  ev.AddListener([&](int) { calls.push_back("late"); });
  Event<int> copy(ev);
  calls.clear();
  copy.Invoke(6);
  EXPECT_EQ(calls, (std::vector<std::string>{"persist:6"}));
}

TEST(EventTest, RemoveListenerById) {
  Event<> ev;
  int a = 0, b = 0;
  ListenerId ia = ev.AddListener([&] { ++a; });
  ev.AddListener([&] { ++b; });
  EXPECT_TRUE(ev.RemoveListener(ia));
  EXPECT_FALSE(ev.RemoveListener(ia));
  EXPECT_FALSE(ev.RemoveListener(12345678));
  ev.Invoke();
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
}

TEST(EventTest, ChangesDuringInvoke) {
  // Removing a later listener from inside an earlier one: it is not called.
  {
    Event<> ev;
    std::vector<std::string> log;
    ListenerId later = 0;
    ev.AddListener([&] {
      log.push_back("a");
      ev.RemoveListener(later);
    });
    later = ev.AddListener([&] { log.push_back("b"); });
    ev.Invoke();
    ev.Invoke();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a"}));
  }
  // A listener removing itself, and a listener added during Invoke runs from the next Invoke on.
  {
    Event<> ev;
    std::vector<std::string> log;
    ListenerId self = 0;
    self = ev.AddListener([&] {
      log.push_back("once");
      ev.RemoveListener(self);
      ev.AddListener([&] { log.push_back("added"); });
    });
    ev.AddListener([&] { log.push_back("stay"); });
    ev.Invoke();
    EXPECT_EQ(log, (std::vector<std::string>{"once", "stay"}));
    ev.Invoke();
    EXPECT_EQ(log, (std::vector<std::string>{"once", "stay", "stay", "added"}));
  }
  // RemoveAllListeners inside Invoke stops the rest of the run-time listeners but keeps persistent ones.
  {
    Event<> ev;
    std::vector<std::string> log;
    ev.AddPersistentListener([&] { log.push_back("p"); });
    ev.AddListener([&] {
      log.push_back("r1");
      ev.RemoveAllListeners();
    });
    ev.AddListener([&] { log.push_back("r2"); });
    ev.Invoke();
    ev.Invoke();
    EXPECT_EQ(log, (std::vector<std::string>{"p", "r1", "p"}));
  }
  // Re-entrant Invoke from a listener, adding many listeners (growth) while running.
  {
    Event<int> ev;
    int total = 0;
    ev.AddListener([&](int depth) {
      total += 1;
      for (int i = 0; i < 50; ++i) ev.AddListener([&](int) { total += 100; });
      if (depth == 0) ev.Invoke(1);
    });
    ev.Invoke(0);
    EXPECT_EQ(total, 2);  // added ones wait for the outermost Invoke to finish
    EXPECT_EQ(ev.GetRuntimeEventCount(), 101);
  }
}

TEST(EventTest, ListenerMayDestroyTheEvent) {
  auto ev = std::make_unique<Event<int>>();
  int after = 0;
  ev->AddListener([&](int depth) {
    if (depth == 0) ev->Invoke(1);  // nested: both Invokes must stop
  });
  ev->AddListener([&](int depth) {
    if (depth == 1) ev.reset();  // the last thing this listener does
  });
  ev->AddListener([&](int) { ++after; });
  ev->Invoke(0);
  EXPECT_EQ(ev, nullptr);
  EXPECT_EQ(after, 0);
}

}  // namespace
