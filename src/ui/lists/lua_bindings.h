#pragma once
// Script names of the recycling lists, the scroll view with drag reports
// and the widget records they use.
namespace lua {
class State;
}

namespace ui {
void BindLists(lua::State& s);
}  // namespace ui
