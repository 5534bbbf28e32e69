#pragma once
// Makes the login manager known to a script state: its operations, its
// handler slots and variables, and its two error-code enumerations.
namespace lua {
class State;
}

namespace login {

void BindLogin(lua::State& state);

}  // namespace login
