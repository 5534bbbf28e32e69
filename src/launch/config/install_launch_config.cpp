#include "launch/config/install_launch_config.h"

#include "launch/config/notice_panel.h"
#include "launch/config/server_list_config.h"
#include "script/components.h"
#include "lua/bind.h"
#include "lua/state.h"
#include "script/lua_helper.h"
#include "script/lua_manager.h"

namespace launch {
namespace {

// The scripts read server names and states of the loaded server list.
void BindLaunchConfig(lua::State& state) {
  lua::Class<ServerListConfig>(state, "ServerListConfig")
      .StaticProperty("Instance", []() -> ServerListConfig* { return &ServerListConfig::Instance(); })
      .Method("GetServerNameByID",
              [](const ServerListConfig& c, std::int32_t id) { return c.GetServerNameByID(id); })
      .Method("GetServerState",
              [](const ServerListConfig& c, std::int32_t id) { return static_cast<std::int32_t>(c.GetServerState(id)); })
      .Enum("ServerState", {{"NEW", 1}, {"BURST", 2}, {"HOT", 3}, {"MAINTAIN", 4}, {"HIDE", 5}});
}

}  // namespace

void InstallLaunchConfig() {
  static const bool once = [] {
    // The panel templates also carry the engine's UI kinds and the script bridge's.
    script::RegisterComponents();
    RegisterNoticePanelComponents();
    script::LuaManager::AddBinder(&BindLaunchConfig);
    return true;
  }();
  (void)once;
  script::LuaHelper::Hooks().serverNameById = [](int id) {
    return ServerListConfig::Instance().GetServerNameByID(id);
  };
}

}  // namespace launch
