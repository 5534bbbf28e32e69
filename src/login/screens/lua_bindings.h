#pragma once
// The login screens as scripts see them: the login screen's handlers and
// state, the server list's class-wide choices, server list entries, the
// queue window and the logo window.
namespace lua {
class State;
}

namespace login {

void BindLoginScreens(lua::State& state);

}  // namespace login
