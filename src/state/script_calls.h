#pragma once
// The script functions the records call, by their full names. A call finds
// the function in the running script state (a script may define or replace
// it at any moment); an error raised inside it is logged with its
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

// One script function for a run of calls (the notifications of one sync
// message): looked up at the first call of the run and kept for the rest,
// so a long sync does not resolve the name once per entry.
class ScriptCall {
 public:
  explicit ScriptCall(ScriptFn fn) : fn_(fn) {}

  // Calls the function with the arguments; false when it was not called (no
  // script state, or no such function). consequence, when not empty, is
  // logged after the name of a missing function every time, not only once.
  template <class... A>
  bool operator()(std::string_view consequence, A&&... args) {
    if (!resolved_) Resolve(consequence);
    if (!f_) return false;
    f_.Invoke<void>(std::forward<A>(args)...);
    return true;
  }

 private:
  void Resolve(std::string_view consequence) {
    resolved_ = true;
    script::LuaManager* m = script::LuaManager::Find();
    lua::State* s = m ? m->state() : nullptr;
    if (!s) return;
    f_ = s->GetFunction(ScriptFnName(fn_));
    if (f_) detail::NoteFound(fn_);
    else detail::NoteMissing(fn_, consequence);
  }

  ScriptFn fn_;
  bool resolved_ = false;
  lua::LuaFunction f_;
};

// One call, the function looked up afresh.
template <class... A>
bool CallScript(ScriptFn fn, std::string_view consequence, A&&... args) {
  return ScriptCall(fn)(consequence, std::forward<A>(args)...);
}

// Forgets which missing functions were logged.
void ResetScriptCallsForTests();

}  // namespace state
