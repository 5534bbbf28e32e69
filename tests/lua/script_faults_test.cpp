// The errors a script causes, as the runtime counts them: what it raises and
// what it logs at error level, and the error lines native code logs while it
// serves a bound call or a script's request carried on to a later frame;
// never the error lines native code logs for itself or on another thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "engine/core/debug.h"
#include "lua/bind.h"
#include "lua/script_faults.h"
#include "lua/state.h"

namespace {

using lua::ScriptFaults;

struct Native {};

// A request a script makes now and that native code answers later, as a
// bundle load or a panel's template arrives frames after the call.
struct Pending {
  static inline bool forScript = false;
  static void Answer() {
    const ScriptFaults::OnBehalf behalf(forScript);
    engine::Debug::LogError("[Native] the request failed");
  }
};

// A script's handler that native code calls back later (a click, an event).
struct Handler {
  static inline lua::LuaFunction kept;
  static void Run() { (void)Handler::kept.Invoke(); }
};

class ScriptFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lua::Class<Native>(s, "Probe.Native")
        .Static("Refuse", [](const std::string& name) { engine::Debug::LogError("[Native] no such name " + name); })
        .Static("Warn", [] { engine::Debug::LogWarning("[Native] only a warning"); })
        .Static("ElsewhereFails", [] {
          std::thread other([] { engine::Debug::LogError("[Native] a worker's own error"); });
          other.join();
        })
        .Static("Request", [] { Pending::forScript = ScriptFaults::OnBehalf::Active(); })
        .Static("Keep", [](lua::LuaFunction fn) { Handler::kept = std::move(fn); });
    ScriptFaults::Reset();
  }
  void TearDown() override {
    Handler::kept.Release();
    ScriptFaults::Reset();
  }

  engine::LogCapture log;  // keeps the console quiet
  lua::State s;
};

TEST_F(ScriptFaultsTest, CountTheErrorLinesAScriptCausedAndNoOthers) {
  struct Row {
    const char* what;
    const char* script;  // run as a chunk; empty: none
    void (*native)();    // then run by native code outside any script call; null: none
    std::size_t count;
    const char* first;
  };
  const Row rows[] = {
      {"a bound function that logs an error", "Probe.Native.Refuse('UI_Shop_Pannel')", nullptr, 1,
       "[Native] no such name UI_Shop_Pannel"},
      {"an error logged by the script", "Debug.LogError('[Probe] logged')", nullptr, 1, "[Probe] logged"},
      {"a handler that raises, called back later by native code",
       "Probe.Native.Keep(function() error('boom in the handler', 0) end)", &Handler::Run, 1, "boom in the handler"},
      {"a chunk that raises", "local t = nil return t.x", nullptr, 1, "[string \"chunk\"]:1: attempt to index"},
      {"a request answered frames later", "Probe.Native.Request()", &Pending::Answer, 1, "[Native] the request failed"},
      {"a warning, not an error", "Probe.Native.Warn() Debug.LogWarning('[Probe] careful')", nullptr, 0, ""},
      {"an error of another thread during a script's call", "Probe.Native.ElsewhereFails()", nullptr, 0, ""},
      {"native code's own error", "", [] { engine::Debug::LogError("[Native] the client's own failure"); }, 0, ""},
      {"native code answering a request of its own", "", &Pending::Answer, 0, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ScriptFaults::Reset();
    Pending::forScript = false;
    const std::size_t errorsBefore = log.Count(engine::LogType::Error);
    if (*r.script) (void)s.DoString(r.script, "chunk");
    if (r.native) r.native();
    EXPECT_EQ(ScriptFaults::Count(), r.count);
    EXPECT_EQ(ScriptFaults::First().rfind(r.first, 0), 0u) << ScriptFaults::First();
    // Each counted error is one line of the log, logged once.
    EXPECT_GE(log.Count(engine::LogType::Error) - errorsBefore, r.count);
  }
  // A script error and a native error line for it in one run: both count,
  // the first is named.
  ScriptFaults::Reset();
  (void)s.DoString("Debug.LogError('[Probe] first') Probe.Native.Refuse('x')", "chunk");
  EXPECT_EQ(ScriptFaults::Count(), 2u);
  EXPECT_EQ(ScriptFaults::First(), "[Probe] first");
}

}  // namespace
