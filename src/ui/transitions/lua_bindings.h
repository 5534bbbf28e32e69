#pragma once
// Script bindings of the screen transitions (what the adventure mode passes
// through, reachable directly for probes and tools).
namespace lua {
class State;
}

namespace ui {
void BindTransitions(lua::State& state);
// What probes use (the capture written as a PNG file), bound only when a probe asks.
void BindTransitionsProbes(lua::State& state);
// Joins the transitions to the scripts (once per world).
void InstallTransitions();
}  // namespace ui
