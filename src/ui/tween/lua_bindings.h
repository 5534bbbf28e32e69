#pragma once
// Script bindings of the UI tween family, the easing types and the curves.
namespace lua {
class State;
}

namespace ui {
void BindTweens(lua::State& state);
}
