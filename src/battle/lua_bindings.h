#pragma once
// The battle layer's script names: PoolCtrl, RootType, VoiceType,
// KyrelActorCtrl, KyrelCmtTimeLineCtrl with CameraAnimMode and
// PlayTimeLineMode, and KyrelBattleEngine (roots, camera, effects,
// timelines, pause and stop).
namespace lua {
class State;
}

namespace battle {

void BindBattle(lua::State& state);

}  // namespace battle
