/*
 * Registers the component kinds for the sprite-digit text, the pooled floating text, the text
 * controller and the count-down, then hands BindBattleHud to the script manager.
 */
#include "battle/hud/install_hud.h"

#include "battle/hud/battle_count_down.h"
#include "battle/hud/battle_text_pool_ctrl.h"
#include "battle/hud/text_hp_value_ctrl.h"
#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "script/lua_manager.h"
#include "ui/text/ui_image_text.h"

namespace battle {

void InstallBattleHud() {
  ui::UIImageText::Register();
  BattleTextPoolCtrl::Register();
  TextHPValueCtrl::Register();
  engine::ComponentRegistry::Register<BattleCountDown>("BattleCountDown", [](auto& f, auto& c) {
    f("m_currentTime", engine::IntegerOnly(c.m_currentTime));
    f("m_countNumber", engine::IntegerOnly(c.m_countNumber));
  });
  // The kinds above are registered on each call; the binder alone goes through this guard.
  static engine::OncePerWorld bound;
  bound([] {
    script::LuaManager::AddBinder(&BindBattleHud);
  });
}

}  // namespace battle
