#pragma once
// Wires the adventure layer in: the component kinds that scene and template
// data (and scripts' AddComponent) name, and the layer's script names
// (PlayerMoveController). Call once at start-up, before the script state
// starts.
#include <optional>

#include "lua/ref.h"
#include "scenes/adventure/player_move_controller.h"

namespace lua {
class State;
}

namespace scenes {

// A script function as a walk report (movement controller, the doll's
// position as a script vector of its own, target object); empty for nil.
PlayerMoveController::MoveFunc MoveFuncOf(std::optional<lua::LuaFunction> f);

void InstallAdventure();
// The script names (the binder InstallAdventure adds to the script state).
void BindAdventure(lua::State& state);

// The map's trigger pieces (range colliders, timed area effects): their
// component kinds and script names (lua_bindings_areas.cpp); run by
// InstallAdventure.
void InstallAreas();
void BindAreas(lua::State& state);

// The map cameras and the challenge control (MapCameraCtrl,
// AdventureMapCtrl, AdvChallengeCtrl): their component kinds and script
// names (lua_bindings_map.cpp); run by InstallAdventure.
void InstallMap();
void BindMap(lua::State& state);

}  // namespace scenes
