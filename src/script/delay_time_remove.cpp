#include "script/delay_time_remove.h"

#include "engine/core/time.h"

namespace script {

void DelayTimeRemove::SetDelayCallBack(float delay, Callback callback) {
  Func = callback;
  // A none callback schedules a timer that calls nothing.
  timerMgr_.Wait(delay, [cb = std::move(callback)] {
    if (cb) cb();
  });
}

void DelayTimeRemove::SetDelayCallBackById(float delay, Callback callback, int id) {
  if (!timersById_) timersById_ = std::make_unique<std::map<int, std::shared_ptr<core::Timer>>>();
  if (auto it = timersById_->find(id); it != timersById_->end()) timerMgr_.Clear(it->second);
  Func = callback;
  // The map names only the timers still to run: a timer gives its id up as
  // it runs (a script that schedules each call under an id of its own keeps
  // nothing of the calls that have run), and its callback with it, so that
  // nothing the script's function refers to is held after the call. A timer
  // replaced under its id never runs, so the id a running timer gives up is
  // its own; the timer manager keeps the timer whole while it runs.
  (*timersById_)[id] = timerMgr_.Wait(delay, [this, id, cb = std::move(callback)]() mutable {
    const Callback run = std::move(cb);
    cb = nullptr;
    timersById_->erase(id);
    if (run) run();
  });
}

void DelayTimeRemove::Update() { timerMgr_.OnUpdate(engine::Time::deltaTime()); }

}  // namespace script
