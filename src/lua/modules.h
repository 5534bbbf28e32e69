#pragma once
// Native script modules and their opening functions, in the order of the
// client's start-up: pb, sproto.core, protobuf.c, lpeg, bit, socket.core,
// then cjson and cjson.safe.
#include <lua.hpp>

extern "C" {
// From the Debian Lua 5.1 module packages (linked by file name).
int luaopen_lpeg(lua_State* L);
int luaopen_socket_core(lua_State* L);
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
}

namespace lua {

// Our protocol-buffers module over libprotobuf descriptors (pb.cpp).
int OpenPb(lua_State* L);
// Modules that have no library here, registered under their names so that
// require finds them: every call raises "<module>: not available in this
// build".
int OpenSprotoCore(lua_State* L);
int OpenProtobufC(lua_State* L);

// Opens every native module on L and records each under its module name in
// package.loaded, so that require finds it.
void OpenNativeModules(lua_State* L);

}  // namespace lua
