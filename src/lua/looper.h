#pragma once
// Forwards the engine's frame events to the scripts.
//
// Convention: each event calls a global script function when it exists
//   Update(deltaTime, unscaledDeltaTime)   then resumes the script-side routines
//                                          (coroutine.wait / coroutine.step)
//   LateUpdate()
//   FixedUpdate(fixedDeltaTime)
// An error in a script function is logged with its traceback; the next frame
// runs as usual. The per-frame path makes no heap allocation of its own.
#include <memory>

#include "lua/state.h"

namespace lua {

class LuaLooper {
 public:
  explicit LuaLooper(State& state);
  ~LuaLooper();
  LuaLooper(const LuaLooper&) = delete;
  LuaLooper& operator=(const LuaLooper&) = delete;

  void OnUpdate(float delta_time, float unscaled_delta_time);
  void OnLateUpdate();
  void OnFixedUpdate(float fixed_delta_time);

  // Stops forwarding (later events do nothing) and drops the references.
  void Stop();
  bool IsRunning() const { return core_ && core_->L && running_; }

 private:
  // Pushes the global function held by name_ref; false (nothing pushed) when absent.
  bool PushGlobal(lua_State* L, int name_ref) const;

  std::shared_ptr<StateCore> core_;
  bool running_ = false;
  int update_name_ = LUA_NOREF;
  int late_name_ = LUA_NOREF;
  int fixed_name_ = LUA_NOREF;
  int routines_ = LUA_NOREF;
};

}  // namespace lua
