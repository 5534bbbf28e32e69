#pragma once
// The launch configuration as scripts see it: ServerListConfig and its
// ServerState enumeration.
namespace lua {
class State;
}

namespace launch {

void BindLaunchConfig(lua::State& state);

}  // namespace launch
