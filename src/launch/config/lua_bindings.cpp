/*
 * Registers the server list with the Lua state as a class whose instance scripts reach through a
 * property and query by server id.
 */
#include "launch/config/lua_bindings.h"

#include "launch/config/server_list_config.h"
#include "lua/bind.h"
#include "lua/state.h"

namespace launch {

// The scripts read server names and states of the loaded server list.
void BindLaunchConfig(lua::State& state) {
  // GetServerState hands over a plain integer, which scripts compare with the ServerState numbers
  // below, so the two must agree.
  lua::Class<ServerListConfig>(state, "ServerListConfig")
      .StaticProperty("Instance", []() -> ServerListConfig* { return &ServerListConfig::Instance(); })
      .Method("GetServerNameByID",
              [](const ServerListConfig& c, std::int32_t id) { return c.GetServerNameByID(id); })
      .Method("GetServerState",
              [](const ServerListConfig& c, std::int32_t id) { return static_cast<std::int32_t>(c.GetServerState(id)); })
      .Enum("ServerState", {{"NEW", 1}, {"BURST", 2}, {"HOT", 3}, {"MAINTAIN", 4}, {"HIDE", 5}});
}

}  // namespace launch
