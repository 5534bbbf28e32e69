/*
 * Calls script globals and the script-side routines on frame events, through registry references
 * taken once at construction. Each event records the stack top, pushes a traceback handler, makes
 * its protected calls and restores the top. Once Stop has dropped the references and the shared
 * core, events return at once.
 */
#include "lua/looper.h"

namespace lua {

namespace {
int RefString(lua_State* L, const char* s) {
  lua_pushstring(L, s);
  return luaL_ref(L, LUA_REGISTRYINDEX);
}
}  // namespace

LuaLooper::LuaLooper(State& state) {
  lua_State* L = state.L();
  // Without a state the looper stays not running and its references stay LUA_NOREF.
  if (!L) return;
  core_ = CoreOf(L)->self.lock();
  // The names stay referenced, so looking them up never creates a string.
  update_name_ = RefString(L, "Update");
  late_name_ = RefString(L, "LateUpdate");
  fixed_name_ = RefString(L, "FixedUpdate");
  lua_getfield(L, LUA_REGISTRYINDEX, "zq.co_update");
  routines_ = luaL_ref(L, LUA_REGISTRYINDEX);
  running_ = true;
}

LuaLooper::~LuaLooper() { Stop(); }

void LuaLooper::Stop() {
  // References can only be released while the Lua state exists; a second Stop finds core_ empty
  // and skips this.
  if (core_ && core_->L) {
    for (int* r : {&update_name_, &late_name_, &fixed_name_, &routines_}) {
      luaL_unref(core_->L, LUA_REGISTRYINDEX, *r);
      *r = LUA_NOREF;
    }
  }
  running_ = false;
  core_.reset();
}

bool LuaLooper::PushGlobal(lua_State* L, int name_ref) const {
  lua_rawgeti(L, LUA_REGISTRYINDEX, name_ref);
  // Replaces the name on the stack with its value, so one pop clears a non-function.
  lua_rawget(L, LUA_GLOBALSINDEX);  // raw: a strict-globals metatable must not raise here
  if (lua_type(L, -1) == LUA_TFUNCTION) return true;
  lua_pop(L, 1);
  return false;
}

void LuaLooper::OnUpdate(float dt, float unscaled_dt) {
  if (!IsRunning()) return;
  lua_State* L = core_->L;
  const int base = lua_gettop(L);
  PushTraceback(L);
  if (PushGlobal(L, update_name_)) {
    lua_pushnumber(L, dt);
    lua_pushnumber(L, unscaled_dt);
    // Either way the routines' call below needs a handler just above base: slot 4 when base is 3.
    if (!ProtectedCall(L, base, 2, 0)) PushTraceback(L);
    else lua_settop(L, base + 1);
  }
  // Routines are resumed even when Update is absent or failed.
  lua_rawgeti(L, LUA_REGISTRYINDEX, routines_);
  lua_pushnumber(L, dt);
  lua_pushnumber(L, unscaled_dt);
  ProtectedCall(L, base, 2, 0);
  lua_settop(L, base);
}

void LuaLooper::OnLateUpdate() {
  if (!IsRunning()) return;
  lua_State* L = core_->L;
  const int base = lua_gettop(L);
  PushTraceback(L);
  if (PushGlobal(L, late_name_)) ProtectedCall(L, base, 0, 0);
  lua_settop(L, base);
}

void LuaLooper::OnFixedUpdate(float fixed_dt) {
  if (!IsRunning()) return;
  lua_State* L = core_->L;
  const int base = lua_gettop(L);
  PushTraceback(L);
  if (PushGlobal(L, fixed_name_)) {
    lua_pushnumber(L, fixed_dt);
    ProtectedCall(L, base, 1, 0);
  }
  lua_settop(L, base);
}

}  // namespace lua
