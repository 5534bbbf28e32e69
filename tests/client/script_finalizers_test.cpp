// Finalizers the scripts give their own values (a proxy's __gc, a cdata's
// ffi.gc) on the booted client: the collector runs them wherever it happens
// to be working, so one that raises must neither end the client nor break
// into the script code that was running then. Its error is reported as the
// script's, and the other finalizers and routines go on.
#include <gtest/gtest.h>

#include <string>

#include "client_test_support.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "lua/state.h"
#include "script/lua_manager.h"

namespace {

using ScriptFinalizers = client_test::BootedClient;

struct FinalizerCase {
  const char* name;
  // A chunk that makes one value collected later whose finalizer raises
  // "finalizer boom <i>" (i is the chunk's `i`) and one whose finalizer
  // counts into FINALIZED.
  const char* make;
};

class ScriptFinalizerKinds : public ScriptFinalizers, public ::testing::WithParamInterface<FinalizerCase> {};

// Many values dropped with raising finalizers while a routine allocates in
// every frame (the collector then finalizes inside the routine's loop and
// inside the client's own calls into the scripts): the client goes on, the
// routine sees every frame, each error is logged once as a script error and
// every finalizer ran.
TEST_P(ScriptFinalizerKinds, AFinalizerThatRaisesIsReportedAndTheScriptsGoOn) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  lua::State* s = script::LuaManager::Find()->state();
  engine::LogCapture log;
  ASSERT_TRUE(s->DoString(std::string(R"(
    FINALIZED, FRAMES, ROUTINE_ERROR = 0, 0, nil
    local ffi = require "ffi"
    for i = 1, 200 do
      )") + GetParam().make + R"(
    end
    coroutine.start(function()
      local ok, err = pcall(function()
        while true do
          local t = {}
          for i = 1, 2000 do t[i] = { i } end
          FRAMES = FRAMES + 1
          coroutine.step()
        end
      end)
      ROUTINE_ERROR = tostring(err)
    end)
  )",
                          "finalizers"));
  ASSERT_EQ(engine::Engine::Get().Run(240, 1.0f / 60.0f), 0);
  ASSERT_TRUE(s->DoString("collectgarbage() collectgarbage()", "finalizers"));
  EXPECT_EQ(s->GetGlobal("ROUTINE_ERROR").AsString(), "");
  EXPECT_GE(s->GetGlobal("FRAMES").AsNumber(), 240.0);
  EXPECT_EQ(s->GetGlobal("FINALIZED").AsNumber(), 200.0);
  for (int i : {1, 100, 200}) {
    const std::string line = "finalizer boom " + std::to_string(i) + "\n";
    const std::size_t times = log.CountIf([&](const engine::LogCapture::Line& l) {
      return l.type == engine::LogType::Error && l.text.find(line) != std::string::npos;
    });
    EXPECT_EQ(times, 1u) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ScriptFinalizerKinds,
    ::testing::Values(
        FinalizerCase{"Proxy",
                      "local p = newproxy(true)\n"
                      "getmetatable(p).__gc = function() error('finalizer boom ' .. i .. '\\n', 0) end\n"
                      "local q = newproxy(true)\n"
                      "getmetatable(q).__gc = function() FINALIZED = FINALIZED + 1 end\n"},
        FinalizerCase{"ProxySharingAMetatable",
                      "local p = newproxy(true)\n"
                      "local mt = getmetatable(p)\n"
                      "mt.__gc = function(o) if o == p then error('finalizer boom ' .. i .. '\\n', 0) end\n"
                      "                        FINALIZED = FINALIZED + 1 end\n"
                      "local q = newproxy(p)\n"},
        FinalizerCase{"ProxyWhoseFinalizerIsSetAgain",
                      "local p = newproxy(true)\n"
                      "getmetatable(p).__gc = function() FINALIZED = FINALIZED + 1 end\n"
                      "getmetatable(p).__gc = function() error('finalizer boom ' .. i .. '\\n', 0) end\n"
                      "local q = newproxy(true)\n"
                      "getmetatable(q).__gc = function() FINALIZED = FINALIZED + 1 end\n"},
        FinalizerCase{"Cdata",
                      "ffi.gc(ffi.new('int[4]'), function() error('finalizer boom ' .. i .. '\\n', 0) end)\n"
                      "ffi.gc(ffi.new('int[4]'), function() FINALIZED = FINALIZED + 1 end)\n"},
        FinalizerCase{"CdataOfATypeWithAFinalizer",
                      "local T = ffi.metatype('struct { int v; }', { __gc = function(o)\n"
                      "  if o.v == 1 then error('finalizer boom ' .. i .. '\\n', 0) end\n"
                      "  FINALIZED = FINALIZED + 1 end })\n"
                      "local a, b = T(1), T(2)\n"}),
    [](const ::testing::TestParamInfo<FinalizerCase>& info) { return std::string(info.param.name); });

// The proxies keep what scripts do with their metatables: metamethods set
// on it act on the proxy and read back, a proxy made from another shares
// its metatable, and a proxy asked for without one has none.
TEST_F(ScriptFinalizers, AProxysMetatableActsAndReadsBackAsBefore) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  lua::State* s = script::LuaManager::Find()->state();
  ASSERT_TRUE(s->DoString(R"(
    local p = newproxy(true)
    local mt = getmetatable(p)
    local gc = function() end
    mt.__index = function(_, k) return "field " .. k end
    mt.__tostring = function() return "a proxy" end
    mt.__len = function() return 7 end
    mt.__gc = gc
    mt.tag = "mine"
    local q = newproxy(p)
    local out = {
      p.x, tostring(p), tostring(#p), tostring(mt.__gc == gc), mt.tag,
      tostring(getmetatable(q) == mt), q.y, tostring(getmetatable(newproxy(false))), tostring(getmetatable(newproxy())),
      type(newproxy(true)),
    }
    mt.__metatable = "locked"
    out[#out + 1] = tostring(getmetatable(p))
    PROXY = table.concat(out, ",")
  )",
                          "proxies"));
  EXPECT_EQ(s->GetGlobal("PROXY").AsString(), "field x,a proxy,7,true,mine,true,field y,nil,nil,userdata,locked");
}

}  // namespace
