#pragma once
// The script functions the records call, by their full names. Each call
// finds the function in the running script state (a script may define or
// replace it at any moment); an error raised inside it is logged with its
// traceback by the runtime and the caller goes on. With no script state
// nothing is called and nothing is logged. A function that is missing from a
// running state is logged with its name, once until it is found again, so a
// sync of many entries does not repeat the line for each.
#include <cstddef>
#include <string_view>
#include <utility>

#include "lua/state.h"
#include "script/lua_manager.h"

namespace state {

enum class ScriptFn : std::size_t {
  PlayerOnLogin,
  PlayerOnLogout,
  PlayerOnRelease,
  PlayerOnValueChange,
  GuildOnValueChange,
  RpcOnCallScript,
  kCount,
};

// "Player.OnLogin" ...
std::string_view ScriptFnName(ScriptFn fn);

namespace detail {
// The function of that full name in the running script state, looked up
// now; a dead reference with no script state or no such function. The
// reference is kept until the next lookup of the same function (a call has
// the function on the script stack before any nested lookup replaces it).
const lua::LuaFunction& FindScriptFn(ScriptFn fn);
// Whether a script state runs (a missing function is only a fault then).
bool ScriptsRun();
// Logs the missing function (once until NoteFound); the caller's extra text
// follows the name when given, and such a line is logged every time.
void NoteMissing(ScriptFn fn, std::string_view consequence);
void NoteFound(ScriptFn fn);
}  // namespace detail

// Forgets which missing functions were logged (tests).
void ResetScriptCallsForTests();

// Calls the function with the arguments, looked up by its full name at this
// call, so that a script replacing it (from inside an earlier call, say) is
// heard from the next call on; false when nothing was called.
template <class... A>
bool CallScriptNoting(ScriptFn fn, std::string_view consequence, A&&... args) {
  const lua::LuaFunction& f = detail::FindScriptFn(fn);
  if (!f) {
    if (detail::ScriptsRun()) detail::NoteMissing(fn, consequence);
    return false;
  }
  detail::NoteFound(fn);
  f.Invoke<void>(std::forward<A>(args)...);
  return true;
}
template <class... A>
bool CallScript(ScriptFn fn, A&&... args) {
  return CallScriptNoting(fn, {}, std::forward<A>(args)...);
}

}  // namespace state
