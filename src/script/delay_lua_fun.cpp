#include "script/delay_lua_fun.h"

#include "engine/core/resets.h"
#include "engine/core/time.h"

namespace script {

float DelayLuaFun::lastInvokeTime_ = 0.0f;

ObjectPool<DelayLuaFun>& DelayLuaFun::Pool() {
  static ObjectPool<DelayLuaFun> pool({}, &DelayLuaFun::ResetOnRelease);
  return pool;
}

// The player's time, not the game's: a pause (a time scale of 0) stops the
// game clock, and a window measured there would never end, dropping the
// resume tap and every throttled tap after it. Constant within a frame.
float DelayLuaFun::Now() { return engine::Time::unscaledTime(); }

DelayLuaFun* DelayLuaFun::Get() {
  DelayLuaFun* f = Pool().Get();
  ++f->generation_;
  return f;
}

void DelayLuaFun::Release() { Pool().Release(this); }

void DelayLuaFun::ResetOnRelease(DelayLuaFun* f) {
  if (!f) return;
  f->Func.Release();
  f->EnableDelay = true;
  ++f->generation_;  // holders of the old hand-out can tell it is gone
}

void DelayLuaFun::SetNow() { lastInvokeTime_ = Now(); }
void DelayLuaFun::ClearTime() { lastInvokeTime_ = 0.0f; }
bool DelayLuaFun::IsInCountDown() { return Now() - lastInvokeTime_ < Interval; }

bool DelayLuaFun::CanInvoke() const { return !EnableDelay || !IsInCountDown(); }

bool DelayLuaFun::CanInvokeToggle() const { return !EnableDelay || Now() - lastToggleTime > Interval; }

bool DelayLuaFun::Invoke(const std::vector<lua::Value>& args) {
  if (!CanInvoke()) return false;
  if (Func.IsAlive() && !Func.CallWith(args)) return false;
  SetNow();
  return true;
}

bool DelayLuaFun::InvokeToggle(const std::vector<lua::Value>& args) {
  if (!CanInvokeToggle()) return false;
  const unsigned handedOut = generation_;
  if (Func.IsAlive() && !Func.CallWith(args)) return false;
  if (generation_ == handedOut) lastToggleTime = Now();
  return true;
}

namespace {
// The shared click delay.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "script::DelayLuaFun", engine::reset_rank::kScript, [] { DelayLuaFun::ClearTime(); }};
}  // namespace

}  // namespace script
