#include "state/script_calls.h"

#include <array>
#include <string>

#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "lua/ref.h"

namespace state {

namespace {
constexpr std::size_t kFnCount = static_cast<std::size_t>(ScriptFn::kCount);
constexpr std::array<std::string_view, kFnCount> kNames = {
    "Player.OnLogin", "Player.OnLogout", "Player.OnRelease", "Player.OnValueChange", "Guild.OnValueChange",
    "Rpc.OnCallScript",
};

// What is kept of each function between calls, in the script state of the
// last lookup: its names, and the function that lookup found.
struct Held {
  // {full name, module, function} as strings of the state: held, they stay
  // interned, so that no lookup makes a new string.
  lua::LuaRef names;
  lua::LuaFunction last;
};

std::array<bool, kFnCount>& Warned() {
  static std::array<bool, kFnCount> w{};
  return w;
}

std::array<Held, kFnCount>& HeldFns() {
  static std::array<Held, kFnCount> held;
  return held;
}

void HoldNames(lua_State* L, std::string_view name, lua::LuaRef& names) {
  const std::size_t dot = name.find('.');
  lua_createtable(L, 3, 0);
  lua_pushlstring(L, name.data(), name.size());
  lua_rawseti(L, -2, 1);
  lua_pushlstring(L, name.data(), dot);
  lua_rawseti(L, -2, 2);
  lua_pushlstring(L, name.data() + dot + 1, name.size() - dot - 1);
  lua_rawseti(L, -2, 3);
  names = lua::LuaRef(L, -1);
  lua_pop(L, 1);
}

bool HasMetatable(lua_State* L, int idx) {
  if (!lua_getmetatable(L, idx)) return false;
  lua_pop(L, 1);
  return true;
}

// The module's function by raw reads, given the names' table at `names`.
// With no metatable on the way they read what the scripts' own indexing
// reads, and cannot raise. 1: the function is pushed; 0: there is none; -1:
// a metatable is in the way (the protected lookup decides).
int RawLookup(lua_State* L, int names) {
  if (HasMetatable(L, LUA_GLOBALSINDEX)) return -1;
  lua_rawgeti(L, names, 2);
  lua_rawget(L, LUA_GLOBALSINDEX);
  const int module = lua_type(L, -1);
  if (module == LUA_TUSERDATA) return -1;
  if (module != LUA_TTABLE) return 0;
  if (HasMetatable(L, -1)) return -1;
  lua_rawgeti(L, names, 3);
  lua_rawget(L, -2);
  return lua_isfunction(L, -1) ? 1 : 0;
}

// The script state the records call into, when one runs.
lua::State* RunningState() {
  script::LuaManager* m = script::LuaManager::Find();
  lua::State* s = m ? m->state() : nullptr;
  return s && s->L() ? s : nullptr;
}
}  // namespace

std::string_view ScriptFnName(ScriptFn fn) { return kNames[static_cast<std::size_t>(fn)]; }

namespace detail {
bool ScriptsRun() { return RunningState() != nullptr; }

void NoteMissing(ScriptFn fn, std::string_view consequence) {
  bool& warned = Warned()[static_cast<std::size_t>(fn)];
  if (warned && consequence.empty()) return;
  warned = true;
  std::string line = "[State] the scripts have no function ";
  line.append(ScriptFnName(fn));
  if (!consequence.empty()) line.append(": ").append(consequence);
  engine::Debug::LogWarning(line);
}

void NoteFound(ScriptFn fn) { Warned()[static_cast<std::size_t>(fn)] = false; }

const lua::LuaFunction& FindScriptFn(ScriptFn fn) {
  static const lua::LuaFunction none;
  lua::State* s = RunningState();
  if (!s) return none;
  lua_State* L = s->L();
  const std::string_view name = ScriptFnName(fn);
  Held& h = HeldFns()[static_cast<std::size_t>(fn)];
  if (h.names.state() != L) {
    HoldNames(L, name, h.names);
    h.last = {};
  }
  const int top = lua_gettop(L);
  h.names.Push(L);
  const int found = RawLookup(L, top + 1);
  if (found < 0) {
    lua_settop(L, top);
    h.last = s->GetFunction(name);
    return h.last;
  }
  if (found == 0) {
    lua_settop(L, top);
    h.last = {};
    return h.last;
  }
  // A new reference only when the scripts put another function there.
  h.last.Push(L);
  if (!lua_rawequal(L, -1, -2)) h.last = lua::LuaFunction(L, -2);
  lua_settop(L, top);
  return h.last;
}
}  // namespace detail

void ResetScriptCallsForTests() { Warned().fill(false); }

namespace {
// Which missing script functions were logged.
[[maybe_unused]] const engine::ResetRegistration kReset{"state::ScriptCalls", engine::reset_rank::kState,
                                                         [] { ResetScriptCallsForTests(); }};
}  // namespace

}  // namespace state
