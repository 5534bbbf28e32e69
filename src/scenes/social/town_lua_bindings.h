#pragma once
// The town controller's script names: GameTownSceneControl (every public
// operation and variable the town's scripts drive it through, out values as
// extra results), SceneClickObjTypeEnum and LoadModelType.
namespace lua {
class State;
}

namespace scenes {

void BindTown(lua::State& state);

}  // namespace scenes
