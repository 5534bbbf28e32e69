#pragma once
// Runs callbacks once after a delay of scaled game time. Each callback is a
// one-shot timer of the component's own timer manager, stepped by its
// Update; one scheduled under an id replaces the earlier one of that id,
// while every one scheduled without an id runs and none can be withdrawn.
#include <functional>
#include <map>
#include <memory>

#include "core/timers/timer.h"
#include "engine/objects/component.h"
#include "lua/stack.h"

namespace script {

class DelayTimeRemove : public engine::Behaviour {
 public:
  using Callback = std::function<void()>;

  void SetDelayCallBack(float delay, Callback callback);
  void SetDelayCallBackById(float delay, Callback callback, int id);
  void Update() override;

  // The callback of the most recent scheduling; nothing reads it.
  Callback Func;
  // The script function behind Func when a script scheduled it (scripts
  // read Func back as that function).
  lua::LuaFunction FuncScript;

  std::size_t pendingCount() const { return timerMgr_.Count(); }
  // The ids whose callbacks are still to run.
  std::size_t idsKept() const { return timersById_ ? timersById_->size() : 0; }

 private:
  core::TimerMgr timerMgr_;
  std::unique_ptr<std::map<int, std::shared_ptr<core::Timer>>> timersById_;
};

}  // namespace script
