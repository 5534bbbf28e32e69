#pragma once
// The camera layer's script names: GestureKitForLua (AddClick, RemoveClick,
// SetMainCamera and its constructor).
namespace lua {
class State;
}

namespace camera {

void BindCamera(lua::State& state);

}  // namespace camera
