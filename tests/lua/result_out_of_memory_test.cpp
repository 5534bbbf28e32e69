// A script call whose result cannot be held (the allocation for a long
// text fails) throws to its caller and leaves the script stack as it found
// it, on every path that reads results: Call, CallWith, Invoke, a table's
// Get, and the state's own reads of a global and of a required module.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "lua/state.h"
#include "lua/stack.h"
#include "lua/ref.h"
#include "support/replaced_new.h"

// Allocations of this many bytes or more fail on the thread that asks for it.
namespace {
thread_local std::size_t t_fail_from = 0;
}  // namespace

void* TestAllocate(std::size_t n) {
  if (t_fail_from != 0 && n >= t_fail_from) return nullptr;
  return std::malloc(n ? n : 1);
}

namespace {

struct FailLargeAllocations {
  explicit FailLargeAllocations(std::size_t from) { t_fail_from = from; }
  ~FailLargeAllocations() { t_fail_from = 0; }
};

TEST(LuaResultOutOfMemory, EveryResultPathLeavesTheStackAsItWas) {
  lua::State s;
  ASSERT_TRUE(s.DoString(R"(
    function long() return 1, string.rep('x', 100000), 3 end
    holder = { text = string.rep('y', 100000) }
    package.preload["long_module"] = function() return string.rep('z', 100000) end
  )"));
  lua::LuaFunction long_text = s.GetFunction("long");
  lua::LuaTable holder = s.GetTable("holder");
  lua_State* L = s.L();
  const int top = lua_gettop(L);
  const int refs = s.RefCount();
  struct Case {
    const char* path;
    void (*run)(lua::State&, lua::LuaFunction&, lua::LuaTable&);
  };
  const Case cases[] = {
      {"Call", [](lua::State&, lua::LuaFunction& f, lua::LuaTable&) { (void)f.Call(); }},
      {"CallWith", [](lua::State&, lua::LuaFunction& f, lua::LuaTable&) { (void)f.CallWith({}); }},
      {"Invoke",
       [](lua::State&, lua::LuaFunction& f, lua::LuaTable&) {
         (void)f.Invoke<std::tuple<int, std::string, int>>();
       }},
      {"Get", [](lua::State&, lua::LuaFunction&, lua::LuaTable& t) { (void)t.Get<std::string>("text"); }},
      {"GetGlobal", [](lua::State& st, lua::LuaFunction&, lua::LuaTable&) { (void)st.GetGlobal("holder.text"); }},
      {"Require", [](lua::State& st, lua::LuaFunction&, lua::LuaTable&) { (void)st.Require("long_module"); }},
  };
  for (const Case& c : cases) {
    for (int round = 0; round < 3; ++round) {
      {
        FailLargeAllocations fail(50000);
        EXPECT_THROW(c.run(s, long_text, holder), std::bad_alloc) << c.path;
      }
      EXPECT_EQ(lua_gettop(L), top) << c.path << ", round " << round;
      EXPECT_EQ(s.RefCount(), refs) << c.path;
    }
  }
  // And the state goes on: the same calls succeed once memory is there.
  auto r = long_text.Call();
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->size(), 3u);
  EXPECT_EQ((*r)[1].AsString().size(), 100000u);
  EXPECT_EQ(holder.Get<std::string>("text").size(), 100000u);
  EXPECT_EQ(lua_gettop(L), top);
}

}  // namespace
