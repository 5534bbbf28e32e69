#pragma once
// The gesture kit's script names: GestureKitForLua (AddClick, RemoveClick,
// SetMainCamera and its constructor).
namespace lua {
class State;
}

namespace gestures {

void BindGestures(lua::State& state);

}  // namespace gestures
