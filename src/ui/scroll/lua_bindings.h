#pragma once
// Script names of the scroll widgets.
namespace lua {
class State;
}

namespace ui {
void BindScroll(lua::State& s);
}  // namespace ui
