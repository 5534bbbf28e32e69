#pragma once
// Script names of the recycling lists and the scroll view with drag
// reports; what only probes use of them (the widget records among it) is
// bound apart.
namespace lua {
class State;
}

namespace ui {
void BindLists(lua::State& s);
// What probes set and read of them (a fixed-size list's visible lines, the
// lists' records), bound only when a probe asks
// (script::LuaManager::AddProbeBinder).
void BindListProbes(lua::State& s);
}  // namespace ui
