// Costs of the script runtime's hot paths, each beside the hand-written C API
// form doing the same work (bench_lua.md has the figures):
//  - a static function of three numbers called from a Lua loop: bound vs a
//    lua_CFunction reading them with luaL_checknumber;
//  - a method on userdata: bound vs a lua_CFunction with luaL_checkudata;
//  - a property get and set: bound vs __index/__newindex C functions that
//    look methods up first and then compare the key;
//  - a Lua function called from native code through LuaFunction: Invoke with
//    one result and with none vs lua_pcall, and Call (every result as a
//    value) vs the bare lua_pcall that reads its three results and vs its
//    reference, the cheapest C API call that keeps Call's promises (the
//    traceback handler in a fixed slot of the caller's stack, the results
//    counted, each one's type asked, the top set back); beside them the
//    same promises with the handler read from the registry at each call,
//    the handler in a slot of a stack the loop owns, and the bare call with
//    the type asks alone.
// ns/call is per call inside the Lua loops.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "lua/looper.h"
#include "lua/state.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"

namespace {

constexpr int kCallsPerIteration = 1000;

struct Adder {
  double total = 0;
  double Add(double x) {
    total += x;
    return total;
  }
  static double Mix(double a, double b, double c) { return a * b + c; }
  // The same with the narrower argument types, whose conversions hold a
  // number to the type's range.
  static int MixInts(int a, int b, int c) { return a * b + c; }
  static float MixFloats(float a, float b, float c) { return a * b + c; }
};

Adder* RawSelf(lua_State* L) { return *static_cast<Adder**>(luaL_checkudata(L, 1, "bench.RawAdder")); }

int RawAdd(lua_State* L) {
  Adder* self = RawSelf(L);
  const double x = luaL_checknumber(L, 2);
  lua_pushnumber(L, self->Add(x));
  return 1;
}

int RawMix(lua_State* L) {
  const double a = luaL_checknumber(L, 1);
  const double b = luaL_checknumber(L, 2);
  const double c = luaL_checknumber(L, 3);
  lua_pushnumber(L, Adder::Mix(a, b, c));
  return 1;
}

// The same with the checks the binding layer makes: the argument count, and
// numbers only (luaL_checknumber also takes numeric strings).
int RawMixChecked(lua_State* L) {
  if (lua_gettop(L) != 3) return luaL_error(L, "invalid arguments");
  for (int i = 1; i <= 3; ++i)
    if (lua_type(L, i) != LUA_TNUMBER) return luaL_error(L, "invalid arguments");
  lua_pushnumber(L, Adder::Mix(lua_tonumber(L, 1), lua_tonumber(L, 2), lua_tonumber(L, 3)));
  return 1;
}

// __index: methods (upvalue 1) first, then the property.
int RawIndex(lua_State* L) {
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(1));
  if (!lua_isnil(L, -1)) return 1;
  lua_pop(L, 1);
  Adder* self = RawSelf(L);
  const char* k = luaL_checkstring(L, 2);
  if (std::strcmp(k, "total") == 0) {
    lua_pushnumber(L, self->total);
    return 1;
  }
  return 0;
}

int RawNewIndex(lua_State* L) {
  Adder* self = RawSelf(L);
  const char* k = luaL_checkstring(L, 2);
  if (std::strcmp(k, "total") == 0) {
    self->total = luaL_checknumber(L, 3);
    return 0;
  }
  return luaL_error(L, "cannot set field '%s'", k);
}

void SetUp(lua::State& s, Adder* bound, Adder* raw) {
  lua::Class<Adder>(s, "Bench.Adder")
      .Method("Add", &Adder::Add)
      .Property("total", &Adder::total)
      .Static("Mix", &Adder::Mix)
      .Static("MixLambda", [](double a, double b, double c) { return Adder::Mix(a, b, c); })
      .Static("MixInts", &Adder::MixInts)
      .Static("MixFloats", &Adder::MixFloats);
  s.SetGlobal("bound", bound);
  lua_State* L = s.L();
  auto** ud = static_cast<Adder**>(lua_newuserdata(L, sizeof(Adder*)));
  *ud = raw;
  luaL_newmetatable(L, "bench.RawAdder");
  lua_newtable(L);
  lua_pushcfunction(L, &RawAdd);
  lua_setfield(L, -2, "Add");
  lua_pushcclosure(L, &RawIndex, 1);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, &RawNewIndex);
  lua_setfield(L, -2, "__newindex");
  lua_setmetatable(L, -2);
  lua_setglobal(L, "raw");
  lua_pushcfunction(L, &RawMix);
  lua_setglobal(L, "raw_mix");
  lua_pushcfunction(L, &RawMixChecked);
  lua_setglobal(L, "raw_mix_checked");
  s.DoString(R"(
    function method_bound(n) local a = bound for i = 1, n do a:Add(i) end end
    function method_raw(n) local a = raw for i = 1, n do a:Add(i) end end
    function static_bound(n) local f = Bench.Adder.Mix for i = 1, n do f(i, 2, 3) end end
    function static_ints(n) local f = Bench.Adder.MixInts for i = 1, n do f(i, 2, 3) end end
    function static_floats(n) local f = Bench.Adder.MixFloats for i = 1, n do f(i, 2, 3) end end
    function static_lambda(n) local f = Bench.Adder.MixLambda for i = 1, n do f(i, 2, 3) end end
    function static_raw(n) local f = raw_mix for i = 1, n do f(i, 2, 3) end end
    function static_raw_checked(n) local f = raw_mix_checked for i = 1, n do f(i, 2, 3) end end
    function get_bound(n) local a, x = bound, 0 for i = 1, n do x = a.total end return x end
    function get_raw(n) local a, x = raw, 0 for i = 1, n do x = a.total end return x end
    function set_bound(n) local a = bound for i = 1, n do a.total = i end end
    function set_raw(n) local a = raw for i = 1, n do a.total = i end end
    function inc(x) return x + 1 end
    function none(x) end
    function three(x) return x + 1, x + 2, x + 3 end
  )");
}

void RunLoop(benchmark::State& state, const char* fn) {
  lua::State s;
  Adder a, b;
  SetUp(s, &a, &b);
  lua::LuaFunction run = s.GetFunction(fn);
  for (auto _ : bench::Counted(state)) run.Invoke<void>(kCallsPerIteration);
  state.counters["ns/call"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCallsPerIteration,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  benchmark::DoNotOptimize(a.total + b.total);
}

void BM_StaticFunction3_Binding(benchmark::State& state) { RunLoop(state, "static_bound"); }
void BM_StaticFunction3_RawCFunction(benchmark::State& state) { RunLoop(state, "static_raw"); }
void BM_StaticFunction3_BindingLambda(benchmark::State& state) { RunLoop(state, "static_lambda"); }
void BM_StaticFunction3_BindingInts(benchmark::State& state) { RunLoop(state, "static_ints"); }
void BM_StaticFunction3_BindingFloats(benchmark::State& state) { RunLoop(state, "static_floats"); }
void BM_StaticFunction3_RawCFunctionChecked(benchmark::State& state) { RunLoop(state, "static_raw_checked"); }
void BM_Method_Binding(benchmark::State& state) { RunLoop(state, "method_bound"); }
void BM_Method_RawCFunction(benchmark::State& state) { RunLoop(state, "method_raw"); }
void BM_PropertyGet_Binding(benchmark::State& state) { RunLoop(state, "get_bound"); }
void BM_PropertyGet_RawCFunction(benchmark::State& state) { RunLoop(state, "get_raw"); }
void BM_PropertySet_Binding(benchmark::State& state) { RunLoop(state, "set_bound"); }
void BM_PropertySet_RawCFunction(benchmark::State& state) { RunLoop(state, "set_raw"); }

// The raw forms keep the function in the registry, as a LuaFunction does.
int RawRef(lua::State& s, const char* name) {
  lua_State* L = s.L();
  lua_getglobal(L, name);
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

// debug.traceback in the registry, the message handler of the raw calls
// that run under one as the layer's calls do.
int TracebackRef(lua::State& s) {
  lua_State* L = s.L();
  lua_getglobal(L, "debug");
  lua_getfield(L, -1, "traceback");
  const int handler = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pop(L, 1);
  return handler;
}

void BM_LuaFunctionResult_Invoke(benchmark::State& state) {
  lua::State s;
  Adder a, b;
  SetUp(s, &a, &b);
  lua::LuaFunction inc = s.GetFunction("inc");
  double x = 0;
  for (auto _ : bench::Counted(state)) x = *inc.Invoke<double>(x);
  benchmark::DoNotOptimize(x);
}

void BM_LuaFunctionResult_RawPcall(benchmark::State& state) {
  lua::State s;
  Adder a, b;
  SetUp(s, &a, &b);
  lua_State* L = s.L();
  const int ref = RawRef(s, "inc");
  double x = 0;
  for (auto _ : bench::Counted(state)) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushnumber(L, x);
    if (lua_pcall(L, 1, 1, 0) == 0) x = lua_tonumber(L, -1);
    lua_pop(L, 1);
  }
  benchmark::DoNotOptimize(x);
}

// The same with a traceback message handler, as every call of the layer has.
void BM_LuaFunctionResult_RawPcallTraceback(benchmark::State& state) {
  lua::State s;
  Adder a, b;
  SetUp(s, &a, &b);
  lua_State* L = s.L();
  const int ref = RawRef(s, "inc");
  const int handler = TracebackRef(s);
  double x = 0;
  for (auto _ : bench::Counted(state)) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, handler);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushnumber(L, x);
    if (lua_pcall(L, 1, 1, -3) == 0 && lua_type(L, -1) == LUA_TNUMBER) x = lua_tonumber(L, -1);
    lua_pop(L, 2);
  }
  benchmark::DoNotOptimize(x);
}

void BM_LuaFunctionNoResult_Invoke(benchmark::State& state) {
  lua::State s;
  Adder a, b;
  SetUp(s, &a, &b);
  lua::LuaFunction none = s.GetFunction("none");
  double x = 0;
  bool ok = true;
  for (auto _ : bench::Counted(state)) ok &= none.Invoke(x);
  benchmark::DoNotOptimize(ok);
}

void BM_LuaFunctionNoResult_RawPcall(benchmark::State& state) {
  lua::State s;
  Adder a, b;
  SetUp(s, &a, &b);
  lua_State* L = s.L();
  const int ref = RawRef(s, "none");
  double x = 0;
  bool ok = true;
  for (auto _ : bench::Counted(state)) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushnumber(L, x);
    ok &= lua_pcall(L, 1, 0, 0) == 0;
  }
  benchmark::DoNotOptimize(ok);
}

void BM_LuaFunctionAllResults_Call(benchmark::State& state) {
  lua::State s;
  Adder a, b;
  SetUp(s, &a, &b);
  lua::LuaFunction three = s.GetFunction("three");
  double x = 0;
  for (auto _ : bench::Counted(state)) {
    auto r = three.Call(x);
    benchmark::DoNotOptimize((*r)[0].AsNumber() + (*r)[1].AsNumber());
    x = (*r)[2].AsNumber() - 3;
  }
  benchmark::DoNotOptimize(x);
}

// The bare call a user of the C API writes for a function of three results:
// the function from the registry, the argument, lua_pcall asking for three
// results, the three numbers read, the stack put back.
void BM_LuaFunctionAllResults_RawPcall(benchmark::State& state) {
  lua::State s;
  Adder a, b;
  SetUp(s, &a, &b);
  lua_State* L = s.L();
  const int ref = RawRef(s, "three");
  double x = 0;
  for (auto _ : bench::Counted(state)) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushnumber(L, x);
    if (lua_pcall(L, 1, 3, 0) == 0) {
      const double r1 = lua_tonumber(L, -3), r2 = lua_tonumber(L, -2), r3 = lua_tonumber(L, -1);
      benchmark::DoNotOptimize(r1 + r2);
      x = r3 - 3;
    }
    lua_pop(L, 3);
  }
  benchmark::DoNotOptimize(x);
}

// The bare call with one of Call's promises only: each result's type asked
// before its number is read (a text that reads as a number stays a text),
// without the handler and with the count of results fixed.
void BM_LuaFunctionAllResults_RawPcallTyped(benchmark::State& state) {
  lua::State s;
  Adder a, b;
  SetUp(s, &a, &b);
  lua_State* L = s.L();
  const int ref = RawRef(s, "three");
  double x = 0;
  double r[3];
  for (auto _ : bench::Counted(state)) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushnumber(L, x);
    if (lua_pcall(L, 1, 3, 0) == 0) {
      for (int i = 0; i < 3; ++i) r[i] = lua_type(L, i - 3) == LUA_TNUMBER ? lua_tonumber(L, i - 3) : 0.0;
      benchmark::DoNotOptimize(r[0] + r[1]);
      x = r[2] - 3;
    }
    lua_pop(L, 3);
  }
  benchmark::DoNotOptimize(x);
}

// The least a call that keeps Call's promises costs through the C API: the
// traceback handler under the function, every result counted (the function
// may return any number), each one's type asked before its number is read
// (a text that reads as a number stays a text), the stack put back.
void BM_LuaFunctionAllResults_RawPcallChecked(benchmark::State& state) {
  lua::State s;
  Adder a, b;
  SetUp(s, &a, &b);
  lua_State* L = s.L();
  const int ref = RawRef(s, "three");
  const int handler = TracebackRef(s);
  double x = 0;
  double r[8];
  for (auto _ : bench::Counted(state)) {
    const int base = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, handler);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushnumber(L, x);
    if (lua_pcall(L, 1, LUA_MULTRET, base + 1) == 0) {
      const int top = lua_gettop(L);
      int n = 0;
      for (int i = base + 2; i <= top && n < 8; ++i)
        r[n++] = lua_type(L, i) == LUA_TNUMBER ? lua_tonumber(L, i) : 0.0;
      benchmark::DoNotOptimize(r[0] + r[1]);
      x = r[2] - 3;
    }
    lua_settop(L, base);
  }
  benchmark::DoNotOptimize(x);
}

// Call's promises with the handler's registry read taken away: the handler
// is pushed once and stays in the first stack slot, so the call neither
// fetches it nor asks for the stack's top before it. The count of results and
// each result's type are still asked. This is the least the C API allows for
// a call that keeps a script error's stack and each result's type.
void BM_LuaFunctionAllResults_RawPcallHandlerInSlot(benchmark::State& state) {
  lua::State s;
  Adder a, b;
  SetUp(s, &a, &b);
  lua_State* L = s.L();
  const int ref = RawRef(s, "three");
  // The loop's own handler takes the state's slot (kHandlerSlot).
  lua_settop(L, 0);
  lua_rawgeti(L, LUA_REGISTRYINDEX, TracebackRef(s));
  double x = 0;
  double r[8];
  for (auto _ : bench::Counted(state)) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushnumber(L, x);
    if (lua_pcall(L, 1, LUA_MULTRET, 1) == 0) {
      const int top = lua_gettop(L);
      int n = 0;
      for (int i = 2; i <= top && n < 8; ++i) r[n++] = lua_type(L, i) == LUA_TNUMBER ? lua_tonumber(L, i) : 0.0;
      benchmark::DoNotOptimize(r[0] + r[1]);
      x = r[2] - 3;
    }
    lua_settop(L, 1);
  }
  benchmark::DoNotOptimize(x);
}

// The reference of Call: the cheapest C API call that keeps its promises as
// a caller makes it on its own stack. The caller holds two values of its own
// there and has pushed the traceback handler once, into a fixed slot above
// them; each call asks the stack's top (the results are counted from it),
// runs the function under that handler, asks each result's type before its
// number is read (a text that reads as a number stays a text) and sets the
// top back, as any caller that shares its stack must.
void BM_LuaFunctionAllResults_RawPcallCallersStack(benchmark::State& state) {
  lua::State s;
  Adder a, b;
  SetUp(s, &a, &b);
  lua_State* L = s.L();
  const int ref = RawRef(s, "three");
  lua_pushnumber(L, 1);
  lua_pushnumber(L, 2);
  lua_rawgeti(L, LUA_REGISTRYINDEX, TracebackRef(s));
  const int handler = lua_gettop(L);
  double x = 0;
  double r[8];
  for (auto _ : bench::Counted(state)) {
    const int base = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushnumber(L, x);
    if (lua_pcall(L, 1, LUA_MULTRET, handler) == 0) {
      const int top = lua_gettop(L);
      int n = 0;
      for (int i = base + 1; i <= top && n < 8; ++i)
        r[n++] = lua_type(L, i) == LUA_TNUMBER ? lua_tonumber(L, i) : 0.0;
      benchmark::DoNotOptimize(r[0] + r[1]);
      x = r[2] - 3;
    }
    lua_settop(L, base);
  }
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
  for (auto _ : bench::Counted(state)) {
    looper.OnUpdate(1.0f / 60, 1.0f / 60);
    looper.OnLateUpdate();
  }
}

}  // namespace

BENCHMARK(BM_StaticFunction3_Binding);
BENCHMARK(BM_StaticFunction3_RawCFunction);
BENCHMARK(BM_StaticFunction3_BindingLambda);
BENCHMARK(BM_StaticFunction3_BindingInts);
BENCHMARK(BM_StaticFunction3_BindingFloats);
BENCHMARK(BM_StaticFunction3_RawCFunctionChecked);
BENCHMARK(BM_Method_Binding);
BENCHMARK(BM_Method_RawCFunction);
BENCHMARK(BM_PropertyGet_Binding);
BENCHMARK(BM_PropertyGet_RawCFunction);
BENCHMARK(BM_PropertySet_Binding);
BENCHMARK(BM_PropertySet_RawCFunction);
BENCHMARK(BM_LuaFunctionResult_Invoke);
BENCHMARK(BM_LuaFunctionResult_RawPcall);
BENCHMARK(BM_LuaFunctionResult_RawPcallTraceback);
BENCHMARK(BM_LuaFunctionNoResult_Invoke);
BENCHMARK(BM_LuaFunctionNoResult_RawPcall);
BENCHMARK(BM_LuaFunctionAllResults_Call);
BENCHMARK(BM_LuaFunctionAllResults_RawPcall);
BENCHMARK(BM_LuaFunctionAllResults_RawPcallTyped);
BENCHMARK(BM_LuaFunctionAllResults_RawPcallChecked);
BENCHMARK(BM_LuaFunctionAllResults_RawPcallHandlerInSlot);
BENCHMARK(BM_LuaFunctionAllResults_RawPcallCallersStack);
BENCHMARK(BM_LooperFrame);
ZQ_BENCH_RATIO(BM_StaticFunction3_Binding, BM_StaticFunction3_RawCFunction);
ZQ_BENCH_RATIO(BM_StaticFunction3_BindingLambda, BM_StaticFunction3_RawCFunction);
ZQ_BENCH_RATIO(BM_StaticFunction3_Binding, BM_StaticFunction3_RawCFunctionChecked);
ZQ_BENCH_RATIO(BM_Method_Binding, BM_Method_RawCFunction);
ZQ_BENCH_RATIO(BM_PropertyGet_Binding, BM_PropertyGet_RawCFunction);
ZQ_BENCH_RATIO(BM_PropertySet_Binding, BM_PropertySet_RawCFunction);
ZQ_BENCH_RATIO(BM_LuaFunctionResult_Invoke, BM_LuaFunctionResult_RawPcall);
ZQ_BENCH_RATIO(BM_LuaFunctionResult_Invoke, BM_LuaFunctionResult_RawPcallTraceback);
ZQ_BENCH_RATIO(BM_LuaFunctionNoResult_Invoke, BM_LuaFunctionNoResult_RawPcall);
ZQ_BENCH_RATIO(BM_LuaFunctionAllResults_Call, BM_LuaFunctionAllResults_RawPcall);
ZQ_BENCH_RATIO(BM_LuaFunctionAllResults_RawPcallTyped, BM_LuaFunctionAllResults_RawPcall);
ZQ_BENCH_RATIO(BM_LuaFunctionAllResults_Call, BM_LuaFunctionAllResults_RawPcallChecked);
ZQ_BENCH_RATIO(BM_LuaFunctionAllResults_RawPcallHandlerInSlot, BM_LuaFunctionAllResults_RawPcall);
ZQ_BENCH_RATIO(BM_LuaFunctionAllResults_RawPcallCallersStack, BM_LuaFunctionAllResults_RawPcall);
ZQ_BENCH_RATIO(BM_LuaFunctionAllResults_Call, BM_LuaFunctionAllResults_RawPcallCallersStack);
ZQ_BENCH_MAIN();
