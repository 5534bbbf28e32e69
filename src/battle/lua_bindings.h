#pragma once
// The battle layer's script names: PoolCtrl, RootType, VoiceType,
// KyrelActorCtrl and KyrelBattleEngine (roots and effects).
namespace lua {
class State;
}

namespace battle {

void BindBattle(lua::State& state);

}  // namespace battle
