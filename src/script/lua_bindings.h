#pragma once
// The script bridge's classes as the scripts see them (ClientFramework.*).
namespace lua {
class State;
}

namespace script {

// Binds every class of the script bridge to the state.
void BindScriptBridge(lua::State& state);

}  // namespace script
