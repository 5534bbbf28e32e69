#pragma once
// The island's script names: IsleOfConquestSceneControl (its instance
// operations and the class-wide Lua_ entry points) and UIIsleCtrl.
namespace lua {
class State;
}

namespace scenes {

void BindIsland(lua::State& state);

}  // namespace scenes
