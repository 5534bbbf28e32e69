// The player state's hot paths, each against the raw libraries doing the
// same work:
//  - a values sync of 10,000 entries (message 103) through its handler:
//    decode, apply to the player's table and notify every change (each
//    entry changes every time), without a script function and with
//    "Player.OnValueChange" in a real script state; the raw side decodes
//    with libprotobuf into a new message, applies to a std::unordered_map
//    and, with a script, calls the function through the Lua C API;
//  - a variables sync of 100,000 entries (message 104) merged into the
//    player's variables, against libprotobuf and std::unordered_map;
//  - the session's decode of the 10,000 values alone;
//  - the server clock's getters (ns a call), against std::chrono and
//    localtime_r adding an offset.
// Items are entries; allocs/iter counts C++ heap allocations (Lua's own
// allocator is not counted).
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <chrono>
#include <ctime>
#include <unordered_map>

#include "core/facade.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "net/message_manager.h"
#include "net/packet_handler.h"
#include "net/packet_serializer.h"
#include "script/lua_loader.h"
#include "script/lua_manager.h"
#include "state/install_state.h"
#include "state/player.h"
#include "state/server_time.h"
#include "support/alloc_counter.h"
#include "sync.pb.h"
#include "support/ratio.h"

namespace {

constexpr int kValues = 10'000;
constexpr int kVars = 100'000;
constexpr const char* kScript =
    "CHANGES = 0\n"
    "Player = { OnValueChange = function(me, key, delta, source) CHANGES = CHANGES + 1 end }\n";

// Two bodies that differ in every entry, sent in turn so each entry changes.
std::vector<std::uint8_t> ValuesBody(std::int64_t base) {
  Packet::PlayerValuesSync m;
  for (int i = 0; i < kValues; ++i) {
    auto* v = m.add_values();
    v->set_key(static_cast<std::uint32_t>(i));
    v->set_value(base + i);
  }
  return *net::PacketSerializer::Serialize(m);
}

std::vector<std::uint8_t> VarsBody() {
  Packet::PlayerVarsSync m;
  for (int i = 0; i < kVars; ++i) {
    auto* v = m.add_vars();
    v->set_key((static_cast<std::uint64_t>(i % 7) << 32) | static_cast<std::uint64_t>(i));
    v->set_value(-static_cast<std::int64_t>(i) * 977);
  }
  return *net::PacketSerializer::Serialize(m);
}

// The client's road from the handler on: the message manager's handlers,
// the state layer, and a script state when asked for.
struct Client {
  explicit Client(bool withScript) {
    engine::Engine::Reset();
    core::Facade::ResetRegistryForTests();
    state::InstallState();
    net::PacketHandlerFactory::Clear();
    net::MessageManager::Instance().OnStart();
    if (withScript) {
      script::LuaLoader::SetSource([](const std::string& name) -> std::optional<std::string> {
        if (name != "Main.lua") return std::nullopt;
        return std::string(kScript) + "function Main() end";
      });
      engine::GameObject::Create("GameManager");
      lua = core::AppFacade::Instance().AddManager<script::LuaManager>("LuaManager");
      lua->InitStart();
    }
  }
  ~Client() {
    if (lua) lua->Close();
    script::LuaLoader::SetSource({});
    net::PacketHandlerFactory::Clear();
    state::Player::Self().Init();
    core::Facade::ResetRegistryForTests();
    engine::Engine::Reset();
  }
  script::LuaManager* lua = nullptr;
};

void ValueSync(benchmark::State& state, bool withScript) {
  const auto a = ValuesBody(0), b = ValuesBody(1'000'000);
  Client client(withScript);
  net::PacketHandlerFactory::Process(103, a);
  bool odd = true;
  for (auto _ : bench::Counted(state)) {
    net::PacketHandlerFactory::Process(103, odd ? b : a);
    odd = !odd;
  }
  benchmark::DoNotOptimize(state::Player::Self().GetValues().GetValue(7));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kValues);
}
void BM_ValueSync10k(benchmark::State& state) { ValueSync(state, false); }
void BM_ValueSync10kScript(benchmark::State& state) { ValueSync(state, true); }
BENCHMARK(BM_ValueSync10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValueSync10kScript)->Unit(benchmark::kMillisecond);

// The raw libraries: a new message per body (as a handler gets), the map,
// and the delta of every change; with a script, one protected Lua call per
// change with the same four arguments.
void RawValueSync(benchmark::State& state, bool withScript) {
  const auto a = ValuesBody(0), b = ValuesBody(1'000'000);
  std::unordered_map<std::uint32_t, std::int64_t> values;
  lua_State* L = nullptr;
  if (withScript) {
    L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, kScript);
  }
  std::int64_t sum = 0;
  auto apply = [&](const std::vector<std::uint8_t>& body) {
    Packet::PlayerValuesSync m;
    m.ParseFromArray(body.data(), static_cast<int>(body.size()));
    const std::int32_t source = m.source();
    for (const auto& e : m.values()) {
      auto it = values.try_emplace(e.key(), 0).first;
      const std::int64_t old = it->second;
      it->second = e.value();
      if (source < 0 || old == e.value()) continue;
      const auto delta = static_cast<std::int64_t>(static_cast<std::uint64_t>(e.value()) - static_cast<std::uint64_t>(old));
      sum += delta;
      if (!L) continue;
      lua_getglobal(L, "Player");
      lua_getfield(L, -1, "OnValueChange");
      lua_pushlightuserdata(L, &values);
      lua_pushnumber(L, e.key());
      lua_pushnumber(L, static_cast<lua_Number>(delta));
      lua_pushnumber(L, source);
      if (lua_pcall(L, 4, 0, 0) != 0) lua_pop(L, 1);
      lua_pop(L, 1);
    }
  };
  apply(a);
  bool odd = true;
  for (auto _ : bench::Counted(state)) {
    apply(odd ? b : a);
    odd = !odd;
  }
  benchmark::DoNotOptimize(sum);
  if (L) lua_close(L);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kValues);
}
void BM_RawValueSync10k(benchmark::State& state) { RawValueSync(state, false); }
void BM_RawValueSync10kScript(benchmark::State& state) { RawValueSync(state, true); }
BENCHMARK(BM_RawValueSync10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawValueSync10kScript)->Unit(benchmark::kMillisecond);

// The decode alone (the session's serializer: libprotobuf's parse, then its
// check for unlisted enumeration values and misplaced fields), to tell the
// handlers' share from the decoder's.
void BM_DecodeValues10k(benchmark::State& state) {
  const auto body = ValuesBody(0);
  for (auto _ : bench::Counted(state)) {
    auto m = net::PacketSerializer::Deserialize<Packet::PlayerValuesSync>(body);
    benchmark::DoNotOptimize(m.get());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kValues);
}
BENCHMARK(BM_DecodeValues10k)->Unit(benchmark::kMillisecond);

void BM_VarSync100k(benchmark::State& state) {
  const auto body = VarsBody();
  Client client(false);
  net::PacketHandlerFactory::Process(104, body);
  for (auto _ : bench::Counted(state)) net::PacketHandlerFactory::Process(104, body);
  benchmark::DoNotOptimize(state::Player::Self().GetVars().GetVar(1, 1));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kVars);
}
BENCHMARK(BM_VarSync100k)->Unit(benchmark::kMillisecond);

void BM_RawVarSync100k(benchmark::State& state) {
  const auto body = VarsBody();
  std::unordered_map<std::uint64_t, std::int64_t> vars;
  auto apply = [&] {
    Packet::PlayerVarsSync m;
    m.ParseFromArray(body.data(), static_cast<int>(body.size()));
    for (const auto& v : m.vars()) vars.insert_or_assign(v.key(), v.value());
  };
  apply();
  for (auto _ : bench::Counted(state)) apply();
  benchmark::DoNotOptimize(vars.size());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kVars);
}
BENCHMARK(BM_RawVarSync100k)->Unit(benchmark::kMillisecond);

void BM_ServerTimeGetCurTime(benchmark::State& state) {
  state::ServerTime::Init(1.0e12, 1.0e12);
  for (auto _ : bench::Counted(state)) benchmark::DoNotOptimize(state::ServerTime::GetCurTime());
  state::ServerTime::ResetForTests();
}
BENCHMARK(BM_ServerTimeGetCurTime);

void BM_ServerTimeGetCurLocalTime(benchmark::State& state) {
  state::ServerTime::Init(1.0e12, 1.0e12);
  for (auto _ : bench::Counted(state)) benchmark::DoNotOptimize(state::ServerTime::GetCurLocalTime());
  state::ServerTime::ResetForTests();
}
BENCHMARK(BM_ServerTimeGetCurLocalTime);

// The same reads straight from the C++ library: UTC milliseconds plus an
// offset, and the local wall clock (localtime_r's zone offset) plus one.
void BM_RawCurTime(benchmark::State& state) {
  std::int64_t offset = 12'345;
  benchmark::DoNotOptimize(offset);
  for (auto _ : bench::Counted(state)) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    benchmark::DoNotOptimize(static_cast<std::uint64_t>(ms + offset));
  }
}
BENCHMARK(BM_RawCurTime);

void BM_RawCurLocalTime(benchmark::State& state) {
  std::int64_t offset = 12'345;
  benchmark::DoNotOptimize(offset);
  for (auto _ : bench::Counted(state)) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    benchmark::DoNotOptimize(static_cast<std::uint64_t>(ms + local.tm_gmtoff * 1000 + offset));
  }
}
BENCHMARK(BM_RawCurLocalTime);

}  // namespace

ZQ_BENCH_RATIO(BM_ValueSync10k, BM_RawValueSync10k);
ZQ_BENCH_RATIO(BM_ValueSync10kScript, BM_RawValueSync10kScript);
ZQ_BENCH_RATIO(BM_VarSync100k, BM_RawVarSync100k);
ZQ_BENCH_RATIO(BM_ServerTimeGetCurTime, BM_RawCurTime);
ZQ_BENCH_RATIO(BM_ServerTimeGetCurLocalTime, BM_RawCurLocalTime);
ZQ_BENCH_MAIN();
