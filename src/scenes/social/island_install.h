#pragma once
// The island's start-up: the component kinds its scene and screen name
// (IsleOfConquestSceneControl, UIIsleCtrl, with their settings) and its
// script names (BindIsland), after the social base's (InstallSocial). Once
// per process; later calls do nothing.
namespace scenes {

void InstallIsland();

}  // namespace scenes
