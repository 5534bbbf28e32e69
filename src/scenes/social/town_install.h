#pragma once
// The town scene's start-up: its script names (the binder it adds to the
// script state) and its controller for LuaHelper.GetGameTownSceneControl
// (the script helpers' scene layer). Once per world; calling it again
// changes nothing. Call before the script state starts.
namespace script {
class IScenesLayer;
}

namespace scenes {

void InstallTown();
// What LuaHelper hands the scripts of the social scenes (the town's controller).
script::IScenesLayer& ScriptLayer();

}  // namespace scenes
