#pragma once
// Makes the player and guild records' script facades known to a script
// state: LuaPlayer and LuaGuild with their reads, setters and constructors.
namespace lua {
class State;
}

namespace state {

void BindState(lua::State& state);

}  // namespace state
