#pragma once
// The demos' classes as the scripts see them: every setting under its own
// name, and what a probe reads back (sites, vertices, copies, labels).
namespace lua {
class State;
}

namespace demos {

void BindDemos(lua::State& state);

}  // namespace demos
