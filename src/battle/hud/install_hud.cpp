#include "battle/hud/install_hud.h"

#include "script/lua_manager.h"

namespace battle {

void InstallBattleHud() {
  static const bool bound = [] {
    script::LuaManager::AddBinder(&BindBattleHud);
    return true;
  }();
  (void)bound;
}

}  // namespace battle
