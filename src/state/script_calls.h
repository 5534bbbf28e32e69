#pragma once
// The script functions the records call, by their full names. A call finds
// the function in the running script state each time (a script may define or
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
// Logs the missing function (once until NoteFound); the caller's extra text
// follows the name when given.
void NoteMissing(ScriptFn fn, std::string_view consequence);
void NoteFound(ScriptFn fn);
}  // namespace detail

// Calls the function with the arguments; false when it was not called (no
// script state, or no such function). consequence, when not empty, is logged
// after the name of a missing function every time, not only once.
template <class... A>
bool CallScript(ScriptFn fn, std::string_view consequence, A&&... args) {
  script::LuaManager* m = script::LuaManager::Find();
  lua::State* s = m ? m->state() : nullptr;
  if (!s) return false;
  lua::LuaFunction f = s->GetFunction(ScriptFnName(fn));
  if (!f) {
    detail::NoteMissing(fn, consequence);
    return false;
  }
  detail::NoteFound(fn);
  f.Invoke<void>(std::forward<A>(args)...);
  return true;
}

// Forgets which missing functions were logged.
void ResetScriptCallsForTests();

}  // namespace state
