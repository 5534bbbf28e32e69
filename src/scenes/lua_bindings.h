#pragma once
// The scene scheduler's script names: ClientFramework.SceneSchedulerNative
// with its static operations and the enumeration SceneSchedulerGCMode.
namespace lua {
class State;
}

namespace scenes {

void BindScenes(lua::State& state);

}  // namespace scenes
