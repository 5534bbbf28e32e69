#pragma once
// Keeps a quick second touch from running a script handler again. One window
// of `Interval` seconds of unscaled time is shared by the whole
// application (clicks, long-press taps and the scene controllers' taps); a
// second window per object serves toggles. Objects come from one pool.
#include <vector>

#include "lua/stack.h"
#include "script/object_pool.h"

namespace script {

class DelayLuaFun {
 public:
  static constexpr float Interval = 0.2f;

  DelayLuaFun() = default;

  // ---- the shared window ----
  static DelayLuaFun* Get();
  static void SetNow();
  static void ClearTime();
  static bool IsInCountDown();
  // The unscaled time of the last throttled call (0 after ClearTime).
  static float LastInvokeTime() { return lastInvokeTime_; }
  // The pool behind Get and Release (tests read its counts).
  static ObjectPool<DelayLuaFun>& Pool();

  // Gives this object back to the pool; the caller must not use it afterwards.
  void Release();

  bool CanInvoke() const;
  // Calls Func through the shared window and restarts it. Returns true when
  // the call went through; false when the window dropped it or the script
  // raised an error (logged with its traceback by the runtime), in which
  // case the window is not restarted and the caller stops its own steps.
  bool Invoke(const std::vector<lua::Value>& args);
  // Same without building a list: the arguments are pushed as they are.
  template <class... A>
  bool InvokeArgs(A&&... args);

  bool CanInvokeToggle() const;
  // Calls Func through this object's own window. True when the call passed
  // the window and did not fail. The window restarts on this object only if
  // it was not given back to the pool during the call (the function may
  // unbind its own widget, and the object may then serve another one).
  bool InvokeToggle(const std::vector<lua::Value>& args);
  template <class... A>
  bool InvokeToggleArgs(A&&... args);

  lua::LuaFunction Func;
  bool EnableDelay = true;
  float lastToggleTime = 0.0f;

  // Counts hand-outs, so that a listener can tell that the object it holds
  // has since gone back to the pool (and maybe to another owner).
  unsigned generation() const { return generation_; }

  // The clock these windows use: unscaled time at the start of the frame
  // (a pause at a time scale of 0 does not hold them open).
  static float Now();

 private:
  static void ResetOnRelease(DelayLuaFun* f);
  static float lastInvokeTime_;
  unsigned generation_ = 0;
};

template <class... A>
bool DelayLuaFun::InvokeArgs(A&&... args) {
  if (!CanInvoke()) return false;
  if (Func.IsAlive() && !Func.Invoke<void>(std::forward<A>(args)...)) return false;
  SetNow();
  return true;
}

template <class... A>
bool DelayLuaFun::InvokeToggleArgs(A&&... args) {
  if (!CanInvokeToggle()) return false;
  const unsigned handedOut = generation_;
  if (Func.IsAlive() && !Func.Invoke<void>(std::forward<A>(args)...)) return false;
  if (generation_ == handedOut) lastToggleTime = Now();
  return true;
}

}  // namespace script
