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
  // The map keeps naming the timer after it has run (until the id is
  // scheduled again), so the handler gives its callback up as it runs it:
  // kept, every id ever used would hold its last callback (a script's
  // function, and all it refers to) for the component's life.
  (*timersById_)[id] = timerMgr_.Wait(delay, [cb = std::move(callback)]() mutable {
    const Callback run = std::move(cb);
    cb = nullptr;
    if (run) run();
  });
}

void DelayTimeRemove::Update() { timerMgr_.OnUpdate(engine::Time::deltaTime()); }

}  // namespace script
