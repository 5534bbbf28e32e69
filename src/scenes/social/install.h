#pragma once
// Wires the social scenes' base in: the component kinds that scene data and
// scripts name, and the script names of SceneDollBase, SceneCharCtrl,
// RayHitComparer and BubbleInfo, and the scene effects (InstallSceneEffects).
// Call once at start-up, before the script state starts.
namespace lua {
class State;
}

namespace scenes {

void InstallSocial();
// The script names (the binder InstallSocial adds to the script state).
void BindSocial(lua::State& state);

}  // namespace scenes
