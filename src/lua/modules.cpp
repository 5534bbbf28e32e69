#include "lua/modules.h"

#include "engine/core/debug.h"

namespace lua {

namespace {

int NotAvailable(lua_State* L) {
  return luaL_error(L, "%s: not available in this build", lua_tostring(L, lua_upvalueindex(1)));
}

// __index of a stand-in module: any field is a function that raises.
int StandInIndex(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushcclosure(L, &NotAvailable, 1);
  return 1;
}

int StandInCall(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_replace(L, 1);
  return luaL_error(L, "%s: not available in this build", lua_tostring(L, lua_upvalueindex(1)));
}

int OpenStandIn(lua_State* L, const char* name) {
  lua_newtable(L);
  lua_newtable(L);
  lua_pushstring(L, name);
  lua_pushcclosure(L, &StandInIndex, 1);
  lua_setfield(L, -2, "__index");
  lua_pushstring(L, name);
  lua_pushcclosure(L, &StandInCall, 1);
  lua_setfield(L, -2, "__call");
  lua_setmetatable(L, -2);
  return 1;
}

// Calls an opening function in protected mode and records its module.
void Open(lua_State* L, lua_CFunction fn, const char* name) {
  const int base = lua_gettop(L);
  lua_pushcfunction(L, fn);
  lua_pushstring(L, name);
  if (lua_pcall(L, 1, 1, 0) != 0) {
    engine::Debug::LogError(std::string("lua: cannot open module ") + name + ": " +
                            (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?"));
    lua_settop(L, base);
    return;
  }
  if (!lua_isnil(L, -1)) {
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, name);
  }
  lua_settop(L, base);
}

}  // namespace

int OpenSprotoCore(lua_State* L) { return OpenStandIn(L, "sproto.core"); }
int OpenProtobufC(lua_State* L) { return OpenStandIn(L, "protobuf.c"); }

void OpenNativeModules(lua_State* L) {
  const int base = lua_gettop(L);
  Open(L, &OpenPb, "pb");
  Open(L, &OpenSprotoCore, "sproto.core");
  Open(L, &OpenProtobufC, "protobuf.c");
  Open(L, &luaopen_lpeg, "lpeg");
  Open(L, &luaopen_bit, "bit");
  Open(L, &luaopen_socket_core, "socket.core");
  // socket.core registers itself as "socket" too; leave that name to the
  // script-side socket module, which requires socket.core.
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  lua_pushnil(L);
  lua_setfield(L, -2, "socket");
  lua_pop(L, 1);
  Open(L, &luaopen_cjson, "cjson");
  Open(L, &luaopen_cjson_safe, "cjson.safe");
  lua_settop(L, base);
}

}  // namespace lua
