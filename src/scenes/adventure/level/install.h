#pragma once
// Wires the adventure level in: the controller's component kind (the scene
// asset's settings and roots) and the script names of AdventureLevelCtrl
// (its operations and public fields, out values as extra results) and of
// the joystick's axes. Once per world; call before the script state starts.
namespace lua {
class State;
}

namespace scenes {

void InstallAdventureLevel();
// The script names (the binder InstallAdventureLevel adds to the script state).
void BindAdventureLevel(lua::State& state);

}  // namespace scenes
