// Costs of the script runtime's hot paths, each against its hand-written
// C API equivalent:
//  (a) a native method called from a Lua loop through the binding layer vs a
//      hand-written lua_CFunction (ns per call);
//  (b) a Lua function called from native code through a LuaFunction
//      reference vs a raw lua_pcall;
//  (c) one frame of the looper.
// allocs/iter counts C++ heap allocations (Lua's own allocator is separate).
#include <benchmark/benchmark.h>

#include "lua/looper.h"
#include "lua/state.h"
#include "support/alloc_counter.h"

namespace {

constexpr int kCallsPerIteration = 1000;

struct Adder {
  double total = 0;
  double Add(double x) {
    total += x;
    return total;
  }
};

// The hand-written binding: a userdata holding the pointer, a checked self
// and a checked argument.
int RawAdd(lua_State* L) {
  auto** self = static_cast<Adder**>(luaL_checkudata(L, 1, "bench.RawAdder"));
  const double x = luaL_checknumber(L, 2);
  lua_pushnumber(L, (*self)->Add(x));
  return 1;
}

void SetUpAdders(lua::State& s, Adder* bound, Adder* raw) {
  lua::Class<Adder>(s, "Bench.Adder").Method("Add", &Adder::Add);
  s.SetGlobal("bound", bound);
  lua_State* L = s.L();
  auto** ud = static_cast<Adder**>(lua_newuserdata(L, sizeof(Adder*)));
  *ud = raw;
  luaL_newmetatable(L, "bench.RawAdder");
  lua_newtable(L);
  lua_pushcfunction(L, &RawAdd);
  lua_setfield(L, -2, "Add");
  lua_setfield(L, -2, "__index");
  lua_setmetatable(L, -2);
  lua_setglobal(L, "raw");
  s.DoString(R"(
    function run_bound(n) local a = bound for i = 1, n do a:Add(i) end end
    function run_raw(n) local a = raw for i = 1, n do a:Add(i) end end
    function inc(x) return x + 1 end
  )");
}

void RunLoop(benchmark::State& state, const char* fn) {
  lua::State s;
  Adder a, b;
  SetUpAdders(s, &a, &b);
  lua::LuaFunction run = s.GetFunction(fn);
  ZQ_COUNT_ALLOCS(state, {
    for (auto _ : state) run.Invoke<void>(kCallsPerIteration);
  });
  state.counters["ns/call"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCallsPerIteration,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  benchmark::DoNotOptimize(a.total + b.total);
}

void BM_NativeMethodFromLua_Binding(benchmark::State& state) { RunLoop(state, "run_bound"); }
void BM_NativeMethodFromLua_RawCFunction(benchmark::State& state) { RunLoop(state, "run_raw"); }

void BM_LuaFunctionFromNative_LuaFunction(benchmark::State& state) {
  lua::State s;
  Adder a, b;
  SetUpAdders(s, &a, &b);
  lua::LuaFunction inc = s.GetFunction("inc");
  double x = 0;
  ZQ_COUNT_ALLOCS(state, {
    for (auto _ : state) x = *inc.Invoke<double>(x);
  });
  benchmark::DoNotOptimize(x);
}

void BM_LuaFunctionFromNative_RawPcall(benchmark::State& state) {
  lua::State s;
  Adder a, b;
  SetUpAdders(s, &a, &b);
  lua_State* L = s.L();
  lua_getglobal(L, "inc");
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  double x = 0;
  ZQ_COUNT_ALLOCS(state, {
    for (auto _ : state) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
      lua_pushnumber(L, x);
      if (lua_pcall(L, 1, 1, 0) == 0) x = lua_tonumber(L, -1);
      lua_pop(L, 1);
    }
  });
  benchmark::DoNotOptimize(x);
}

void BM_LooperFrame(benchmark::State& state) {
  lua::State s;
  s.DoString(R"(
    frames = 0
    function Update(dt, udt) frames = frames + 1 end
    function LateUpdate() end
  )");
  lua::LuaLooper looper(s);
  ZQ_COUNT_ALLOCS(state, {
    for (auto _ : state) {
      looper.OnUpdate(1.0f / 60, 1.0f / 60);
      looper.OnLateUpdate();
    }
  });
}

}  // namespace

BENCHMARK(BM_NativeMethodFromLua_Binding);
BENCHMARK(BM_NativeMethodFromLua_RawCFunction);
BENCHMARK(BM_LuaFunctionFromNative_LuaFunction);
BENCHMARK(BM_LuaFunctionFromNative_RawPcall);
BENCHMARK(BM_LooperFrame);
BENCHMARK_MAIN();
