#pragma once
// Script bindings of the screen transitions (what the adventure mode passes
// through, reachable directly for probes and tools).
namespace lua {
class State;
}

namespace ui {
void BindTransitions(lua::State& state);
// Joins the transitions to the scripts (once per process).
void InstallTransitions();
}  // namespace ui
