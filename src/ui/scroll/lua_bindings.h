#pragma once
// Script names of the scroll widgets.
namespace lua {
class State;
}

namespace ui {
void BindScroll(lua::State& s);
// What probes read of them (a paged scroll's current page), bound only when
// a probe asks (script::LuaManager::AddProbeBinder).
void BindScrollProbes(lua::State& s);
}  // namespace ui
