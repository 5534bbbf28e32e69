#pragma once
// The battle's geometry and head-up pieces at start-up: their component
// kinds and script names (KyrelBattleFormation, BattleCountDown,
// TextHPValueCtrl, BattleTextPoolCtrl). Called by the battle layer's install.
namespace lua {
class State;
}

namespace battle {

void InstallBattleHud();
void BindBattleHud(lua::State& state);

}  // namespace battle
