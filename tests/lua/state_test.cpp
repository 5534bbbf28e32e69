// Running code in a state: errors never reach the host, dotted calls,
// references, loaders and search paths, the per-frame looper and routines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/time.h"
#include "lua/looper.h"
#include "lua/looper_behaviour.h"
#include "lua/state.h"

namespace {

using engine::LogType;

TEST(LuaState, ScriptErrorsAreLoggedWithTracebackAndTheStateRunsOn) {
  lua::State s;
  engine::LogCapture log;
  ASSERT_TRUE(s.DoString(R"(
    local function inner() error("bad thing happened") end
    function Fail() inner() end
    function Add(a, b) return a + b end
  )", "setup"));
  lua::LuaFunction fail = s.GetFunction("Fail");
  EXPECT_FALSE(fail.Call().has_value());
  ASSERT_EQ(log.Count(LogType::Error), 1u);
  const std::string line = log.lines().back().text;
  EXPECT_NE(line.find("bad thing happened"), std::string::npos) << line;
  EXPECT_NE(line.find("stack traceback:"), std::string::npos) << line;
  EXPECT_NE(line.find("inner"), std::string::npos) << line;

  // Syntax error, run-time error in a chunk, missing file: logged, state intact.
  EXPECT_FALSE(s.DoString("this is not lua", "broken"));
  EXPECT_FALSE(s.DoString("local t = nil; t.x = 1", "nilindex"));
  EXPECT_FALSE(s.DoFile("no/such/file"));
  EXPECT_EQ(log.Count(LogType::Error), 4u);
  EXPECT_EQ(s.Call("Add", 2, 3)->at(0).AsNumber(), 5);
  EXPECT_EQ(lua_gettop(s.L()), lua::kHandlerSlot);  // nothing left above the state's handler
}

TEST(LuaState, ErrorInsideCallbackCalledFromNativeCodeCalledFromLua) {
  lua::State s;
  lua::Function(s.L(), "Native.Run", [](lua::LuaFunction f) { return f.Invoke<int>(5).value_or(-1); });
  engine::LogCapture log;
  ASSERT_TRUE(s.DoString(R"(
    a = Native.Run(function(x) return x * 2 end)
    b = Native.Run(function(x) error("callback failed") end)
  )"));
  EXPECT_EQ(s.GetGlobal("a").AsNumber(), 10);
  EXPECT_EQ(s.GetGlobal("b").AsNumber(), -1);
  EXPECT_TRUE(log.Contains(LogType::Error, "callback failed"));
  EXPECT_TRUE(log.Contains(LogType::Error, "stack traceback:"));
}

// Native objects whose work calls back into the scripts: a holder's method,
// and a destructor, as an engine object's teardown calls a script's callback.
struct Runner {
  void Run(lua::LuaFunction f) { f.Invoke<void>(); }
};
struct CallsWhenDropped {
  explicit CallsWhenDropped(lua::LuaFunction f) : fn(std::move(f)) {}
  ~CallsWhenDropped() { fn.Call(); }
  lua::LuaFunction fn;
};

void BindCallers(lua::State& s) {
  lua::Function(s.L(), "Native.Call", [](lua::LuaFunction f) { return f.Call(1).has_value(); });
  lua::Function(s.L(), "Native.Invoke", [](lua::LuaFunction f) { return f.Invoke<double>(1).has_value(); });
  lua::Function(s.L(), "Native.Callback", [](std::function<void()> f) { f(); });
  lua::Class<Runner>(s, "Native.Runner").Constructor<>().Method("Run", &Runner::Run);
  lua::Class<CallsWhenDropped>(s, "Native.CallsWhenDropped").Constructor<lua::LuaFunction>();
}

// A call from native code names its message handler by a stack slot; inside a
// C function that the scripts called (a binding, a method, a finaliser, in a
// coroutine or not) the slot must still be the handler's, not one of the C
// function's arguments, which LuaJIT would call in its place.
TEST(LuaState, ErrorInACallMadeInsideAScriptCallIsLoggedWithItsTraceback) {
  lua::State s;
  BindCallers(s);
  ASSERT_TRUE(s.DoString(R"(
    function broke() runs = runs + 1 error("callback broke") end
    function drop() Native.CallsWhenDropped.New(broke) end
  )"));
  const struct {
    const char* script;  // runs broke once, from inside a C function
    bool native_collect;  // the finaliser runs when native code collects
  } cases[] = {
      {"Native.Call(broke)", false},
      {"Native.Invoke(broke)", false},
      {"Native.Callback(broke)", false},
      {"Native.Runner.New():Run(broke)", false},
      {"coroutine.wrap(function() Native.Call(broke) end)()", false},
      {"coroutine.wrap(function() Native.Runner.New():Run(broke) end)()", false},
      {"drop() collectgarbage() collectgarbage()", false},
      {"drop()", true},
  };
  for (const auto& c : cases) {
    engine::LogCapture log;
    ASSERT_TRUE(s.DoString(std::string("runs = 0 ") + c.script)) << c.script;
    if (c.native_collect) {
      s.Collect();
      s.Collect();
    }
    EXPECT_EQ(s.GetGlobal("runs").AsNumber(), 1) << c.script;  // never run again as the handler
    ASSERT_EQ(log.Count(LogType::Error), 1u) << c.script;
    const std::string line = log.lines().back().text;
    EXPECT_NE(line.find("callback broke"), std::string::npos) << c.script << ": " << line;
    EXPECT_NE(line.find("stack traceback:"), std::string::npos) << c.script << ": " << line;
    EXPECT_NE(line.find("in function 'error'"), std::string::npos) << c.script << ": " << line;
  }
  EXPECT_TRUE(lua::AtOutermostFrame());
  EXPECT_EQ(lua_gettop(s.L()), lua::kHandlerSlot);
}

// Results read the same from every frame: the outermost one (the handler in
// its slot), a bound call with arguments and one without (its frame holds
// nothing: the handler pushed there lands in the first slot).
TEST(LuaState, CallReturnsTheSameResultsInsideAScriptCall) {
  lua::State s;
  ASSERT_TRUE(s.DoString("function three(x) return x, 'two', nil end"));
  lua::LuaFunction three = s.GetFunction("three");
  auto text = [](const std::optional<lua::Values>& r) {
    if (!r) return std::string("failed");
    std::string t = std::to_string(r->size()) + ":";
    for (const lua::Value& v : *r) t += v.IsNil() ? "nil," : v.AsString() + ",";
    return t;
  };
  lua::Function(s.L(), "Native.Plain", [&]() { return text(three.Call(1)); });
  lua::Function(s.L(), "Native.WithArgs", [&](int x, std::string) { return text(three.Call(x)); });
  lua::Function(s.L(), "Native.Typed", [&]() { return three.Invoke<std::tuple<int, std::string>>(4) ==
                                                      std::make_tuple(4, std::string("two")); });
  EXPECT_EQ(text(three.Call(1)), "3:1,two,nil,");
  ASSERT_TRUE(s.DoString("plain, with, typed = Native.Plain(), Native.WithArgs(1, 'a'), Native.Typed()"));
  EXPECT_EQ(s.GetGlobal("plain").AsString(), "3:1,two,nil,");
  EXPECT_EQ(s.GetGlobal("with").AsString(), "3:1,two,nil,");
  EXPECT_TRUE(s.GetGlobal("typed").AsBool());
  EXPECT_EQ(lua_gettop(s.L()), lua::kHandlerSlot);
}

// Every result comes back as the value it is, past the list's inline room and
// with none at all; the references among them are given back when the list
// goes, and the stack is as it was.
TEST(LuaState, CallKeepsEveryResultsKindAndGivesItsReferencesBack) {
  lua::State s;
  ASSERT_TRUE(s.DoString(R"(
    function many(x) return x, '5', { 1 }, nil, true, many, 'a text longer than any short-string room' end
    function none() end
  )"));
  lua::LuaFunction many = s.GetFunction("many");
  lua::LuaFunction none = s.GetFunction("none");
  using Kind = lua::Value::Kind;
  const int baseline = s.RefCount();
  for (int round = 0; round < 3; ++round) {
    {
      auto r = many.Call(2.5);
      ASSERT_TRUE(r.has_value());
      ASSERT_EQ(r->size(), 7u);
      const Kind kinds[] = {Kind::Number, Kind::String, Kind::Table, Kind::Nil,
                            Kind::Boolean, Kind::Function, Kind::String};
      for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ((*r)[i].kind(), kinds[i]) << "result " << i;
      EXPECT_EQ((*r)[0].AsNumber(), 2.5);
      EXPECT_EQ((*r)[1].AsString(), "5");
      EXPECT_EQ((*r)[2].AsTable().Get<int>(1), 1);
      EXPECT_TRUE((*r)[4].AsBool());
      EXPECT_TRUE((*r)[5].AsFunction() == many);
      EXPECT_EQ((*r)[6].AsString(), "a text longer than any short-string room");
      EXPECT_EQ(s.RefCount(), baseline + 2);
      EXPECT_EQ(lua_gettop(s.L()), lua::kHandlerSlot);
    }
    EXPECT_EQ(s.RefCount(), baseline) << "round " << round;
    auto empty = none.Call();
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
    EXPECT_EQ(lua_gettop(s.L()), lua::kHandlerSlot);
  }
}

// A script error that leaves a C function early (raised by the binding after
// its native code, raised through that native code, raised inside Debug.Log,
// the file loader's refusal) ends that function's count: calls from native
// code made afterwards, at the outermost frame and inside a binding, log
// their tracebacks.
TEST(LuaState, ScriptErrorsLeavingCFunctionsEndTheirCount) {
  lua::State s;
  BindCallers(s);
  lua_State* L = s.L();
  lua::Function(L, "Native.Throws", []() { throw std::runtime_error("native refusal"); });
  lua::Function(L, "Native.RaisesThrough", [L](std::string name) {
    lua_getglobal(L, name.c_str());
    lua_call(L, 0, 0);  // unprotected: the error unwinds this native frame
  });
  lua::Function(L, "Native.Outermost", []() { return lua::AtOutermostFrame(); });
  s.SetFileLoader([](const std::string& name) -> std::optional<std::string> {
    throw std::runtime_error("refused " + name);
  });
  ASSERT_TRUE(s.DoString(R"(
    function raw_broke() error("raw broke") end
    local texts = setmetatable({}, { __tostring = function() error("no text") end })
    caught = 0
    for i = 1, 3 do
      if not pcall(Native.Throws) then caught = caught + 1 end
      if not pcall(Native.RaisesThrough, "raw_broke") then caught = caught + 1 end
      if not pcall(Debug.Log, texts) then caught = caught + 1 end
      if not pcall(require, "some.module") then caught = caught + 1 end
      if not pcall(Native.Call, 5) then caught = caught + 1 end
    end
    inside = Native.Outermost()
  )"));
  EXPECT_EQ(s.GetGlobal("caught").AsNumber(), 15);
  EXPECT_FALSE(s.GetGlobal("inside").AsBool());
  EXPECT_TRUE(lua::AtOutermostFrame());

  engine::LogCapture log;
  ASSERT_TRUE(s.DoString("function broke() runs = runs + 1 error('callback broke') end runs = 0"));
  EXPECT_FALSE(s.GetFunction("broke").Call().has_value());
  ASSERT_TRUE(s.DoString("Native.Callback(broke)"));
  EXPECT_EQ(s.GetGlobal("runs").AsNumber(), 2);
  ASSERT_EQ(log.Count(LogType::Error), 2u);
  for (const auto& line : log.lines()) EXPECT_NE(line.text.find("stack traceback:"), std::string::npos) << line.text;
}

// The handler's own path: an error value whose text is made by native code
// that calls a failing script (a call made during a call's error), and one
// whose text cannot be made at all (an error inside the handler). Both from
// the outermost frame and inside a bound call.
TEST(LuaState, ErrorsOnTheHandlersPathAreLoggedAndTheStateRunsOn) {
  lua::State s;
  BindCallers(s);
  ASSERT_TRUE(s.DoString(R"(
    function second() seconds = seconds + 1 error("second broke") end
    local loud = setmetatable({}, { __tostring = function() Native.Call(second) return "loud broke" end })
    local mute = setmetatable({}, { __tostring = function() error("no text") end })
    function throws_loud() error(loud) end
    function throws_mute() error(mute) end
  )"));
  lua::LuaFunction loud = s.GetFunction("throws_loud");
  lua::LuaFunction mute = s.GetFunction("throws_mute");
  const struct {
    const char* name;
    std::function<bool()> run;  // false: the outer call failed, as it must
    bool loud;
  } cases[] = {
      {"Call at the outermost frame", [&] { return loud.Call().has_value(); }, true},
      {"Invoke at the outermost frame", [&] { return loud.Invoke<void>(); }, true},
      {"Call inside a bound call", [&] { return !s.DoString("assert(not Native.Call(throws_loud))"); }, true},
      {"Invoke inside a bound call", [&] { return !s.DoString("assert(not Native.Invoke(throws_loud))"); }, true},
      {"Call in a coroutine", [&] { return !s.DoString("coroutine.wrap(function() assert(not Native.Call(throws_loud)) end)()"); }, true},
      {"mute Call at the outermost frame", [&] { return mute.Call().has_value(); }, false},
      {"mute Invoke at the outermost frame", [&] { return mute.Invoke<double>().has_value(); }, false},
      {"mute Call inside a bound call", [&] { return !s.DoString("assert(not Native.Call(throws_mute))"); }, false},
  };
  for (const auto& c : cases) {
    engine::LogCapture log;
    ASSERT_TRUE(s.DoString("seconds = 0")) << c.name;
    EXPECT_FALSE(c.run()) << c.name;
    if (c.loud) {
      // The inner call's error first, then the outer one's. LuaJIT takes
      // any error raised while a handler runs, even one that a protected
      // call inside it catches, for an error in error handling; the inner
      // function runs once all the same (never again as a handler).
      EXPECT_EQ(s.GetGlobal("seconds").AsNumber(), 1) << c.name;
      ASSERT_EQ(log.Count(LogType::Error), 2u) << c.name;
      const std::string inner = log.lines()[0].text;
      const std::string outer = log.lines()[1].text;
      EXPECT_NE(inner.find("error in error handling"), std::string::npos) << c.name << ": " << inner;
      EXPECT_NE(outer.find("loud broke"), std::string::npos) << c.name << ": " << outer;
      EXPECT_NE(outer.find("stack traceback:"), std::string::npos) << c.name << ": " << outer;
    } else {
      EXPECT_EQ(s.GetGlobal("seconds").AsNumber(), 0) << c.name;
      ASSERT_EQ(log.Count(LogType::Error), 1u) << c.name;
      EXPECT_NE(log.lines()[0].text.find("error in error handling"), std::string::npos)
          << c.name << ": " << log.lines()[0].text;
    }
    EXPECT_TRUE(lua::AtOutermostFrame()) << c.name;
    EXPECT_EQ(lua_gettop(s.L()), lua::kHandlerSlot) << c.name;
  }
}

// Calls that fail in every way, many times over, from every frame: the
// stack neither grows nor loses the handler in its slot, and a call made
// afterwards still logs its traceback.
TEST(LuaState, ManyFailingCallsLeaveTheStackAndItsHandlerAsTheyWere) {
  lua::State s;
  BindCallers(s);
  lua_State* L = s.L();
  lua::Function(L, "Native.RaisesThrough", [L](std::string name) {
    lua_getglobal(L, name.c_str());
    lua_call(L, 0, 0);  // unprotected: the error unwinds this native frame
  });
  ASSERT_TRUE(s.DoString(R"(
    function fail() error("failed on purpose") end
    function mute() error(setmetatable({}, { __tostring = function() error("no text") end })) end
    function pair(x) return x, "two" end
  )"));
  lua::LuaFunction fail = s.GetFunction("fail");
  lua::LuaFunction mute = s.GetFunction("mute");
  lua::LuaFunction pair = s.GetFunction("pair");
  auto handler_in_slot = [L] {
    lua::PushTraceback(L);
    const bool same = lua_rawequal(L, -1, lua::kHandlerSlot) != 0;
    lua_pop(L, 1);
    return same;
  };
  ASSERT_EQ(lua_gettop(L), lua::kHandlerSlot);
  ASSERT_TRUE(handler_in_slot());
  engine::LogCapture log;
  for (int i = 0; i < 200; ++i) {
    EXPECT_FALSE(fail.Call(i).has_value());
    EXPECT_FALSE(fail.Invoke<void>(i));
    EXPECT_FALSE(fail.Invoke<double>().has_value());
    EXPECT_FALSE((fail.Invoke<std::tuple<int, std::string>>(i).has_value()));
    EXPECT_FALSE(mute.Call().has_value());
    EXPECT_FALSE(mute.Invoke<void>());
    EXPECT_TRUE(s.DoString("assert(not Native.Call(fail)) assert(not Native.Invoke(mute))"));
    EXPECT_TRUE(s.DoString("assert(not pcall(coroutine.wrap(function() Native.RaisesThrough('fail') end)))"));
    EXPECT_TRUE(s.DoString("assert(not pcall(Native.RaisesThrough, 'mute'))"));
    EXPECT_EQ((pair.Invoke<std::tuple<int, std::string>>(i)), std::make_tuple(i, std::string("two")));
    EXPECT_EQ(pair.Call(i)->size(), 2u);
    ASSERT_EQ(lua_gettop(L), lua::kHandlerSlot) << "after round " << i;
    ASSERT_TRUE(handler_in_slot()) << "after round " << i;
    ASSERT_TRUE(lua::AtOutermostFrame()) << "after round " << i;
  }
  // Per round: four failed calls and one inside a bound call with their
  // tracebacks, three with an error inside the handler.
  std::size_t traced = 0, unhandled = 0;
  for (const auto& line : log.lines()) {
    if (line.text.find("failed on purpose") != std::string::npos &&
        line.text.find("stack traceback:") != std::string::npos)
      ++traced;
    if (line.text.find("error in error handling") != std::string::npos) ++unhandled;
  }
  EXPECT_EQ(traced, 5u * 200);
  EXPECT_EQ(unhandled, 3u * 200);
  EXPECT_EQ(log.Count(LogType::Error), 8u * 200);

  log.Clear();
  EXPECT_FALSE(fail.Call().has_value());
  ASSERT_EQ(log.Count(LogType::Error), 1u);
  EXPECT_NE(log.lines()[0].text.find("in function 'error'"), std::string::npos) << log.lines()[0].text;
}

TEST(LuaState, CallOfDottedFunctionReturnsAllResults) {
  lua::State s;
  engine::LogCapture log;
  ASSERT_TRUE(s.DoString(R"(
    Game = { Sub = {} }
    function Game.OnInitOK(a, b) return a, b .. "!", true, nil, { 1 } end
    function Game.Sub.Echo(...) return ... end
    Game.notfn = 3
  )"));
  auto r = s.Call("Game.OnInitOK", 1, "two");
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->size(), 5u);
  EXPECT_EQ((*r)[0].AsNumber(), 1);
  EXPECT_EQ((*r)[1].AsString(), "two!");
  EXPECT_TRUE((*r)[2].AsBool());
  EXPECT_TRUE((*r)[3].IsNil());
  EXPECT_EQ((*r)[4].AsTable().Get<int>(1), 1);
  auto e = s.CallWith("Game.Sub.Echo", {lua::Value(7), lua::Value("x"), lua::Value(std::int64_t{1} << 60)});
  ASSERT_TRUE(e && e->size() == 3);
  EXPECT_EQ((*e)[2].AsInt64(), std::int64_t{1} << 60);
  EXPECT_FALSE(s.Call("Game.Missing").has_value());
  EXPECT_FALSE(s.Call("Nothing.At.All").has_value());
  EXPECT_FALSE(s.Call("Game.notfn.deeper").has_value());
  EXPECT_FALSE(s.Call("Game.notfn").has_value());
  EXPECT_EQ(log.lines().size(), 0u);  // absent functions log nothing
}

TEST(LuaState, ReferencesAreCountedReleasedAndHarmlessAfterClose) {
  auto s = std::make_unique<lua::State>();
  const int baseline = s->RefCount();
  ASSERT_TRUE(s->DoString("function f(x) return x + 1 end t = { a = 1 }"));
  {
    lua::LuaFunction f = s->GetFunction("f");
    lua::LuaFunction copy = f;
    lua::LuaTable t = s->GetTable("t");
    EXPECT_EQ(s->RefCount(), baseline + 3);
    lua::LuaFunction moved = std::move(copy);
    EXPECT_EQ(s->RefCount(), baseline + 3);
    EXPECT_EQ(moved.Invoke<int>(1), 2);
    EXPECT_TRUE(f == moved);
    t.Set("b", 2);
    EXPECT_EQ(t.Get<int>("a") + t.Get<int>("b"), 3);
    // Fields inherited through __index are seen; an __index that raises is logged, not fatal.
    ASSERT_TRUE(s->DoString("setmetatable(t, { __index = function(_, k) if k == 'boom' then error('no ' .. k) end return 9 end })"));
    EXPECT_EQ(t.Get<int>("inherited"), 9);
    engine::LogCapture log;
    EXPECT_EQ(t.Get<int>("boom"), 0);
    EXPECT_TRUE(log.Contains(LogType::Error, "no boom"));
    f.Release();
    EXPECT_FALSE(f.IsAlive());
    EXPECT_FALSE(f.Call(1).has_value());  // calling a released reference does nothing
    EXPECT_FALSE(f.Invoke<int>(1).has_value());
    f.Release();
    EXPECT_EQ(s->RefCount(), baseline + 2);
  }
  EXPECT_EQ(s->RefCount(), baseline);

  lua::LuaFunction survivor = s->GetFunction("f");
  lua::LuaTable table = s->GetTable("t");
  ASSERT_TRUE(survivor.IsAlive());
  s->Close();
  EXPECT_FALSE(survivor.IsAlive());
  EXPECT_FALSE(table.IsAlive());
  EXPECT_FALSE(survivor.Call(1).has_value());
  EXPECT_EQ(table.Get<int>("a"), 0);
  survivor.Release();
  s.reset();  // references outlive the state object itself
  table.Release();
}

TEST(LuaState, RequireAndDoFileThroughLoaderAndSearchPath) {
  const std::filesystem::path dir = std::filesystem::path(ZQ_BINARY_DIR) / "lua_state_test";
  std::filesystem::create_directories(dir / "pkg");
  std::ofstream(dir / "Main.lua") << "main_ran = (main_ran or 0) + 1\n";
  std::ofstream(dir / "pkg" / "mod.lua") << "return { value = 41 + 1 }\n";

  lua::State disk;
  disk.AddSearchPath(dir.string());
  EXPECT_TRUE(disk.DoFile("Main.lua"));
  EXPECT_TRUE(disk.DoFile("Main"));
  EXPECT_EQ(disk.GetGlobal("main_ran").AsNumber(), 2);
  auto mod = disk.Require("pkg.mod");
  ASSERT_TRUE(mod.has_value());
  EXPECT_EQ(mod->AsTable().Get<int>("value"), 42);

  lua::State bundle;
  std::vector<std::string> asked;
  bundle.SetFileLoader([&](const std::string& name) -> std::optional<std::string> {
    asked.push_back(name);
    if (name.size() >= 3 && name.compare(name.size() - 3, 3, "_GS") == 0)
      throw std::runtime_error("can't read " + name + ": invalid client file");
    if (name == "Base/Game_C") return "Game = { loaded = true }";
    if (name == "util/strings") return "return { upper = string.upper }";
    return std::nullopt;
  });
  EXPECT_TRUE(bundle.DoFile("Base/Game_C"));
  EXPECT_TRUE(bundle.GetGlobal("Game.loaded").AsBool());
  EXPECT_TRUE(bundle.DoString("assert(require('util.strings').upper('a') == 'A')"));
  engine::LogCapture log;
  EXPECT_FALSE(bundle.DoString("require 'battle/Fight_GS'"));
  EXPECT_TRUE(log.Contains(LogType::Error, "can't read battle/Fight_GS: invalid client file"));
  EXPECT_FALSE(bundle.Require("missing.module").has_value());
  EXPECT_TRUE(log.Contains(LogType::Error, "no script 'missing/module' from the file loader"));
  EXPECT_FALSE(bundle.DoFile("Main.lua"));  // the loader is the only source once set
  EXPECT_EQ(asked.front(), "Base/Game_C");
}

TEST(LuaState, DebugLogGoesToTheEngineLog) {
  lua::State s;
  engine::LogCapture log;
  ASSERT_TRUE(s.DoString("Debug.Log('hello', 1, nil) Debug.LogWarning('careful') Debug.LogError({} ~= nil)"));
  ASSERT_EQ(log.lines().size(), 3u);
  EXPECT_EQ(log.lines()[0].text, "hello 1 nil");
  EXPECT_EQ(log.lines()[1].type, LogType::Warning);
  EXPECT_EQ(log.lines()[2].text, "true");
  EXPECT_EQ(log.lines()[2].type, LogType::Error);
}

// A value whose text logs the value again: each Debug.Log asks the value for
// its text, which runs Debug.Log again, each round a native frame with the
// line's buffer under the last. Past a few hundred rounds the call is
// refused with a script error and its traceback; the state runs on. The
// native stack ran out before LuaJIT's own limit on the script stack and the
// process died. Run in a child process, so that a crash fails this test
// alone.
TEST(LuaState, AValueWhoseTextLogsItselfEndsInAScriptErrorNotACrash) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        lua::State s;
        std::vector<std::string> errors;
        engine::Debug::SetSink([&errors](LogType t, std::string_view m) {
          if (t == LogType::Error) errors.emplace_back(m);
        });
        const bool ran = s.DoString(R"(
          rounds = 0
          loud = setmetatable({}, { __tostring = function(self)
            rounds = rounds + 1
            if rounds < 100000 then Debug.Log(self) end
            return "loud"
          end })
          Debug.Log(loud)
        )");
        const double deep = s.GetGlobal("rounds").AsNumber();
        std::size_t refused = 0;
        for (const std::string& e : errors)
          refused += e.find("script callbacks nested too deep") != std::string::npos &&
                     e.find("stack traceback:") != std::string::npos;
        const bool after = s.DoString("Debug.Log('still here')");
        std::fprintf(stderr, "rounds %g, refusals %zu, ran %d\n", deep, refused, ran);
        std::_Exit(!ran && refused == 1 && deep >= 100 && deep <= 1000 && after ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "rounds");
}

TEST(LuaState, ProfilerCountsCallsBetweenStartAndStop) {
  lua::State s;
  ASSERT_TRUE(s.DoString(R"(
    local p = require "profiler"
    local function work() return 1 end
    p:start() p:start()
    for i = 1, 5 do work() end
    p:stop()
    for i = 1, 5 do work() end
    local n = 0
    for k, v in pairs(p.counts) do if v == 5 then n = n + 1 end end
    assert(n >= 1 and not p.running and p:report():find(" 5") ~= nil)
  )"));
}

TEST(LuaLooper, ForwardsFrameEventsAndResumesRoutines) {
  lua::State s;
  ASSERT_TRUE(s.DoString(R"(
    log = {}
    function Update(dt, udt) log[#log + 1] = string.format("U%.2f/%.2f", dt, udt) end
    function LateUpdate() log[#log + 1] = "L" end
    function FixedUpdate(dt) log[#log + 1] = string.format("F%.2f", dt) end
    events = {}
    co = coroutine.start(function(tag)
      events[#events + 1] = tag .. ":start"
      coroutine.wait(0.25)
      events[#events + 1] = "waited"
      coroutine.step(2)
      events[#events + 1] = "stepped"
    end, "a")
    stopped = coroutine.start(function() coroutine.step() never = true end)
    coroutine.stop(stopped)
  )"));
  lua::LuaLooper looper(s);
  auto count = [&](const char* name) { return static_cast<int>(s.GetTable(name).Length()); };
  EXPECT_EQ(count("events"), 1);
  looper.OnFixedUpdate(0.02f);
  looper.OnUpdate(0.1f, 0.2f);
  looper.OnLateUpdate();
  EXPECT_EQ(s.GetTable("log").Get<std::string>(1), "F0.02");
  EXPECT_EQ(s.GetTable("log").Get<std::string>(2), "U0.10/0.20");
  EXPECT_EQ(s.GetTable("log").Get<std::string>(3), "L");
  looper.OnUpdate(0.1f, 0.1f);
  EXPECT_EQ(count("events"), 1);  // 0.2 s of 0.25 s waited
  looper.OnUpdate(0.1f, 0.1f);
  EXPECT_EQ(count("events"), 2);
  looper.OnUpdate(0.1f, 0.1f);
  EXPECT_EQ(count("events"), 2);
  looper.OnUpdate(0.1f, 0.1f);
  EXPECT_EQ(count("events"), 3);
  EXPECT_EQ(s.GetTable("events").Get<std::string>(3), "stepped");
  EXPECT_TRUE(s.GetGlobal("never").IsNil());

  // An error in Update is logged each frame; routines still run.
  engine::LogCapture log;
  ASSERT_TRUE(s.DoString(R"(
    function Update() error("update broke") end
    coroutine.start(function() coroutine.step() resumed = true end)
  )"));
  looper.OnUpdate(0.1f, 0.1f);
  EXPECT_TRUE(log.Contains(LogType::Error, "update broke"));
  EXPECT_TRUE(s.GetGlobal("resumed").AsBool());
  looper.Stop();
  looper.OnUpdate(0.1f, 0.1f);
  EXPECT_EQ(log.Count(LogType::Error), 1u);
}

TEST(LuaLooper, ErrorInsideRoutineIsLoggedWithTraceback) {
  lua::State s;
  lua::LuaLooper looper(s);
  engine::LogCapture log;
  ASSERT_TRUE(s.DoString("coroutine.start(function() coroutine.wait(0.1) error('routine broke') end)"));
  looper.OnUpdate(0.2f, 0.2f);
  EXPECT_TRUE(log.Contains(LogType::Error, "routine broke"));
  EXPECT_TRUE(log.Contains(LogType::Error, "stack traceback:"));
  EXPECT_TRUE(s.DoString("x = 1"));
  s.Close();
  looper.OnUpdate(0.1f, 0.1f);  // the state is gone: nothing happens
}

// A routine's error whose object cannot be turned into text (its __tostring
// raises, or gives no text) is still reported, and the routines waiting
// behind it in the same frame resume all the same, that frame and later.
TEST(LuaLooper, ARoutineErrorThatCannotBeShownLeavesTheOtherRoutinesRunning) {
  struct Case {
    const char* name;
    const char* error_object;
  };
  const Case cases[] = {
      {"__tostring raises", "setmetatable({}, { __tostring = function() error('no words') end })"},
      {"__tostring gives a table", "setmetatable({}, { __tostring = function() return {} end })"},
      {"a plain table", "{}"},
  };
  for (const Case& c : cases) {
    lua::State s;
    lua::LuaLooper looper(s);
    engine::LogCapture log;
    ASSERT_TRUE(s.DoString(std::string(R"lua(
      resumed, later = 0, 0
      coroutine.start(function() coroutine.step() error()lua") + c.error_object + R"lua() end)
      coroutine.start(function() coroutine.step() resumed = resumed + 1 coroutine.step() later = later + 1 end)
      coroutine.start(function() coroutine.step() resumed = resumed + 1 end)
    )lua")) << c.name;
    looper.OnUpdate(0.1f, 0.1f);
    EXPECT_EQ(s.GetGlobal("resumed").AsNumber(), 2) << c.name;
    looper.OnUpdate(0.1f, 0.1f);
    EXPECT_EQ(s.GetGlobal("later").AsNumber(), 1) << c.name;
    EXPECT_GE(log.Count(LogType::Error), 1u) << c.name;
    EXPECT_TRUE(log.Contains(LogType::Error, "stack traceback:")) << c.name;
    EXPECT_EQ(lua_gettop(s.L()), lua::kHandlerSlot) << c.name;
  }
}

// A routine's error whose report the scripts' own error logger cannot take
// (Debug.LogError replaced by a function that raises, or by no function) is
// still logged, with the logger's own error, and the routines waiting behind
// it resume all the same, that frame and later.
TEST(LuaLooper, ARoutineErrorThatTheScriptsLoggerRefusesLeavesTheOtherRoutinesRunning) {
  struct Case {
    const char* name;
    const char* logger;
    const char* logger_error;
  };
  const Case cases[] = {
      {"the logger raises", "function(msg) error('uploader offline') end", "uploader offline"},
      {"the logger is no function", "42", "attempt to call"},
  };
  for (const Case& c : cases) {
    lua::State s;
    lua::LuaLooper looper(s);
    engine::LogCapture log;
    ASSERT_TRUE(s.DoString(std::string(R"lua(
      Debug.LogError = )lua") + c.logger + R"lua(
      resumed, later = 0, 0
      coroutine.start(function() coroutine.step() error('first broke') end)
      for i = 1, 3 do
        coroutine.start(function() coroutine.step() resumed = resumed + 1 coroutine.step() later = later + 1 end)
      end
    )lua")) << c.name;
    looper.OnUpdate(0.1f, 0.1f);
    EXPECT_EQ(s.GetGlobal("resumed").AsNumber(), 3) << c.name;
    looper.OnUpdate(0.1f, 0.1f);
    EXPECT_EQ(s.GetGlobal("later").AsNumber(), 3) << c.name;
    ASSERT_TRUE(s.DoString("coroutine.start(function() coroutine.step() started_after = true end)")) << c.name;
    looper.OnUpdate(0.1f, 0.1f);
    EXPECT_TRUE(s.GetGlobal("started_after").AsBool()) << c.name;
    EXPECT_TRUE(log.Contains(LogType::Error, "first broke")) << c.name;
    EXPECT_TRUE(log.Contains(LogType::Error, "stack traceback:")) << c.name;
    EXPECT_TRUE(log.Contains(LogType::Error, c.logger_error)) << c.name;
    EXPECT_EQ(lua_gettop(s.L()), lua::kHandlerSlot) << c.name;
  }
}

TEST(LuaLooper, AsEngineBehaviourFollowsTheFrameLoop) {
  engine::Engine::Reset();
  lua::State s;
  ASSERT_TRUE(s.DoString(R"(
    calls = {}
    function Update(dt, udt) calls[#calls + 1] = string.format("U%.1f/%.1f", dt, udt) end
    function LateUpdate() calls[#calls + 1] = "L" end
    coroutine.start(function() coroutine.wait(0.3) calls[#calls + 1] = "R" end)
  )"));
  engine::GameObject* go = engine::GameObject::Create("GameManager");
  auto* looper = go->AddComponent<lua::LuaLooperBehaviour>();
  looper->SetState(s);
  engine::Time::SetTimeScale(0.5f);
  for (int i = 0; i < 4; ++i) engine::Engine::Get().Step(0.2f);
  engine::Time::SetTimeScale(1.0f);
  lua::LuaTable calls = s.GetTable("calls");
  ASSERT_GE(calls.Length(), 8u);
  EXPECT_EQ(calls.Get<std::string>(1), "U0.1/0.2");
  EXPECT_EQ(calls.Get<std::string>(2), "L");
  // Scaled time reaches 0.3 s in the third frame: the routine resumes after that Update.
  EXPECT_EQ(calls.Get<std::string>(6), "R");
  const std::size_t before = calls.Length();
  engine::Object::DestroyImmediate(go);
  engine::Engine::Get().Step(0.2f);
  EXPECT_EQ(calls.Length(), before);
}

}  // namespace
