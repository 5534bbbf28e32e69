#pragma once
// The script functions the records call, by their full names. A call finds
// the function in the running script state (a script may define or replace
// it at any moment); an error raised inside it is logged with its
// traceback by the runtime and the caller goes on. With no script state, or
// no function of that name, nothing is called and nothing is logged.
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

// One script function for a run of calls (the notifications of one sync
// message): looked up at the first call of the run and kept for the rest,
// so a long sync does not resolve the name once per entry.
class ScriptCall {
 public:
  explicit ScriptCall(ScriptFn fn) : fn_(fn) {}

  // Calls the function with the arguments; false when it was not called (no
  // script state, or no such function).
  template <class... A>
  bool operator()(A&&... args) {
    if (!resolved_) Resolve();
    if (!f_) return false;
    f_.Invoke<void>(std::forward<A>(args)...);
    return true;
  }

 private:
  void Resolve() {
    resolved_ = true;
    script::LuaManager* m = script::LuaManager::Find();
    lua::State* s = m ? m->state() : nullptr;
    if (s) f_ = s->GetFunction(ScriptFnName(fn_));
  }

  ScriptFn fn_;
  bool resolved_ = false;
  lua::LuaFunction f_;
};

// One call, the function looked up afresh.
template <class... A>
bool CallScript(ScriptFn fn, A&&... args) {
  return ScriptCall(fn)(std::forward<A>(args)...);
}

}  // namespace state
