#include "battle/hud/install_hud.h"

#include "battle/hud/battle_count_down.h"
#include "battle/hud/battle_text_pool_ctrl.h"
#include "battle/hud/text_hp_value_ctrl.h"
#include "engine/objects/component_registry.h"
#include "script/lua_manager.h"
#include "ui/text/ui_image_text.h"

namespace battle {

void InstallBattleHud() {
  ui::UIImageText::Register();
  BattleTextPoolCtrl::Register();
  TextHPValueCtrl::Register();
  engine::ComponentRegistry::Register<BattleCountDown>(
      "BattleCountDown",
      [](const BattleCountDown& c, nlohmann::json& j) {
        j["m_currentTime"] = c.m_currentTime;
        j["m_countNumber"] = c.m_countNumber;
      },
      [](BattleCountDown& c, const nlohmann::json& j) {
        if (auto it = j.find("m_currentTime"); it != j.end() && it->is_number_integer())
          c.m_currentTime = it->get<int>();
        if (auto it = j.find("m_countNumber"); it != j.end() && it->is_number_integer())
          c.m_countNumber = it->get<int>();
      });
  static const bool bound = [] {
    script::LuaManager::AddBinder(&BindBattleHud);
    return true;
  }();
  (void)bound;
}

}  // namespace battle
