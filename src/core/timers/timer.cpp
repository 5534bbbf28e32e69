#include "core/timers/timer.h"

#include "core/timers/timer_slab.h"
#include "engine/core/debug.h"

namespace core {

Timer::Timer(float triggerTime, float holdTime, float interval) { Restart(triggerTime, holdTime, interval); }

void Timer::Restart(float triggerTime, float holdTime, float interval) {
  triggerTime_ = triggerTime;
  holdTime_ = holdTime;
  interval_ = interval;
  running_ = true;
  elapsed_ = 0.0;
  holdElapsed_ = 0.0;
  intervalElapsed_ = interval;
  inited_ = false;
  ended_ = false;
  ++restarts_;
}

void Timer::ResetTriggerTime(float triggerTime) {
  elapsed_ = 0.0;
  triggerTime_ = triggerTime;
}

void Timer::ResetHoldTime(float holdTime) {
  holdTime_ = holdTime;
  holdElapsed_ = 0.0;
}

void Timer::Update(float frameTime) {
  if (!running_) return;
  // The trigger test looks at the time of the earlier updates only. Only a
  // time still to come waits: a trigger time that is no number (a script's
  // 0/0) is due at once, like a negative one.
  if (!(elapsed_ + 0.00001 < static_cast<double>(triggerTime_))) {
    if (HasFiniteHold()) {
      if (holdElapsed_ + 0.0001f >= holdTime_) {
        running_ = false;
        // Interval steps that would fall after the end of the hold are dropped.
        intervalElapsed_ -= static_cast<float>(holdElapsed_ - holdTime_);
      }
      holdElapsed_ += frameTime;
    }
    if (interval_ > 0.0001f) {
      // A step that restarts its own timer ends the steps of this update:
      // the restarted timer waits its new trigger time, and its interval
      // clock, full again, would otherwise step it here for good.
      const std::uint32_t restarts = restarts_;
      while (restarts_ == restarts && intervalElapsed_ + 0.0001f >= interval_) {
        // Gathered time that one interval no longer lowers (a frame of an
        // enormous time scale) cannot be counted down in steps: it is
        // dropped with one step, or the loop would never end.
        const float left = intervalElapsed_ - interval_;
        intervalElapsed_ = left < intervalElapsed_ ? left : 0.0f;
        Do(interval_);
      }
      intervalElapsed_ += frameTime;
      // The hold ran out with no interval step left in this update: the timer
      // still ends, so its end notification must not be lost.
      if (!running_) RaiseEndOnce();
    } else {
      Do(frameTime);
    }
  }
  elapsed_ += frameTime;
}

void Timer::Do(float stepTime) {
  if (!inited_) {
    inited_ = true;
    OnInit();
    EventInit.Raise();
  }
  OnUpdate(stepTime);
  EventUpdate.Raise();
  EventUpdatePara.Raise(ParaObject);
  if (!running_) RaiseEndOnce();
}

bool Timer::FirstStepDue() const {
  // A trigger time of 0 or less (or no number) is no wait: such a timer
  // steps at the first update after it was made, in its place in the list.
  return running_ && !inited_ && triggerTime_ > 0.0f &&
         !(elapsed_ + 0.00001 < static_cast<double>(triggerTime_));
}

double Timer::TriggerDueIn() const {
  return static_cast<double>(triggerTime_) - elapsed_;
}

void Timer::RaiseEndOnce() {
  if (ended_) return;
  ended_ = true;
  OnEnd();
  EventEnd.Raise();
}

void TimerMgr::AddTimer(TimerPtr timer) {
  if (!timer) return;
  timers_.push_back(std::move(timer));
}

namespace {
TimerMgr::TimerPtr Make(float trigger, float hold, float interval) {
  return MakeTimer<Timer>(trigger, hold, interval);
}
}  // namespace

TimerMgr::TimerPtr TimerMgr::Wait(float triggerTime, Timer::EventHandler callback) {
  return Wait(triggerTime, 0.0f, -1.0f, std::move(callback));
}

TimerMgr::TimerPtr TimerMgr::Wait(float triggerTime, float holdTime, Timer::EventHandler callback) {
  return Wait(triggerTime, holdTime, -1.0f, std::move(callback));
}

TimerMgr::TimerPtr TimerMgr::Wait(float triggerTime, float holdTime, float interval,
                                  Timer::EventHandler callback) {
  auto t = Make(triggerTime, holdTime, interval);
  t->EventUpdate += std::move(callback);
  AddTimer(t);
  return t;
}

TimerMgr::TimerPtr TimerMgr::Wait(float triggerTime, engine::Ref<engine::Object> para,
                                  Timer::EventHandlerPara callback) {
  return Wait(triggerTime, 0.0f, -1.0f, std::move(para), std::move(callback));
}

TimerMgr::TimerPtr TimerMgr::Wait(float triggerTime, float holdTime, engine::Ref<engine::Object> para,
                                  Timer::EventHandlerPara callback) {
  return Wait(triggerTime, holdTime, -1.0f, std::move(para), std::move(callback));
}

TimerMgr::TimerPtr TimerMgr::Wait(float triggerTime, float holdTime, float interval,
                                  engine::Ref<engine::Object> para, Timer::EventHandlerPara callback) {
  auto t = Make(triggerTime, holdTime, interval);
  t->ParaObject = std::move(para);
  t->EventUpdatePara += std::move(callback);
  AddTimer(t);
  return t;
}

void TimerMgr::CloseGap() const {
  if (gapEnd_ == gapBegin_) return;
  timers_.erase(timers_.begin() + static_cast<std::ptrdiff_t>(gapBegin_),
                timers_.begin() + static_cast<std::ptrdiff_t>(gapEnd_));
  gapEnd_ = gapBegin_;
}

void TimerMgr::OrderFirstSteps() {
  // Within one frame the timers due step in list order. Waits that fall due
  // in the same frame (several of them, after a long frame) would then call
  // back in the order they were made, not in the order of their times: a
  // wait of 2 s made before one of 0.5 s would call back first. Only the
  // first steps of real waits (a trigger time above 0) change places, only
  // among themselves, and equal times keep their order; the list is walked
  // in place, with nothing allocated.
  std::size_t seen = 0;
  for (std::size_t i = 0; i < timers_.size(); ++i) {
    const Timer* t = timers_[i].get();
    if (!t || !t->FirstStepDue()) continue;
    ++seen;
    if (seen < 2) continue;
    // Moved back over the earlier first steps whose triggers fell due later.
    std::size_t at = i;
    for (std::size_t j = at; j-- > 0;) {
      const Timer* u = timers_[j].get();
      if (!u || !u->FirstStepDue()) continue;
      if (!(u->TriggerDueIn() > timers_[at]->TriggerDueIn())) break;
      std::swap(timers_[j], timers_[at]);
      at = j;
    }
  }
}

void TimerMgr::OnUpdate(float frameTime) {
  // A pass started from a notification of another pass works on the closed
  // list; the outer pass then goes on from its own position.
  CloseGap();
  // Only an outermost pass: an inner one would move entries across the
  // outer pass's position.
  if (!passes_) OrderFirstSteps();
  std::size_t i = 0;
  Pass pass{&i, passes_};
  passes_ = &pass;
  // The gap is closed and the pass forgotten however it ends, also when a
  // notification throws.
  struct Closer {
    TimerMgr& m;
    Pass& p;
    ~Closer() {
      m.CloseGap();
      m.passes_ = p.outer;
    }
  } closer{*this, pass};
  // Index walk over the list as callers see it, re-reading the length:
  // notifications may append, remove or empty the list while the pass runs.
  // `i` is the position in that list; while the gap is open it starts at i,
  // so the entry at i is stored at gapEnd_. A finished timer widens the gap
  // (its removal) instead of moving the rest of the list.
  for (;;) {
    if (gapEnd_ == gapBegin_) gapBegin_ = gapEnd_ = i;  // closed by an operation, or none yet
    const std::size_t at = gapEnd_;
    if (at >= timers_.size()) break;
    Timer* t = timers_[at].get();
    if (t && !t->running_) {
      // Removed: the entry moved into its place is visited next.
      TimerPtr dropped = std::move(timers_[at]);
      ++gapEnd_;
      continue;  // `dropped` may run destructors that use this list: the state is whole here
    }
    if (at != gapBegin_) timers_[gapBegin_] = std::move(timers_[at]);
    ++gapBegin_;
    ++gapEnd_;
    ++i;
    if (!t) {
      engine::Debug::LogError("Update kTimer == null");
      continue;
    }
    // Keep the timer alive while it runs even if a notification removes it.
    TimerPtr keep = timers_[gapBegin_ - 1];
    t->Update(frameTime);
  }
}

void TimerMgr::OnRemovedAt(std::size_t index) {
  for (Pass* p = passes_; p; p = p->outer)
    if (*p->pos > index) --*p->pos;
}

void TimerMgr::Clear() {
  timers_.clear();
  gapBegin_ = gapEnd_ = 0;
  // A running pass ends here: it stands past the end of the empty list, so
  // timers added after this wait for the next pass.
}

void TimerMgr::Clear(const Timer* timer) {
  CloseGap();
  for (std::size_t i = 0; i < timers_.size(); ++i) {
    if (timers_[i].get() == timer) {
      timers_.erase(timers_.begin() + static_cast<std::ptrdiff_t>(i));
      OnRemovedAt(i);
      return;
    }
  }
}

void TimerMgr::Clear(float time) {
  // Called from a notification, the list closes once: nothing below opens
  // the gap again (a pass that a Stop override might run closes it on return).
  CloseGap();
  for (std::size_t i = timers_.size(); i-- > 0;) {
    if (i >= timers_.size()) continue;  // a Stop override may have emptied the list
    TimerPtr t = timers_[i];
    if (t && t->GetTriggerReleaseTime() >= time) {
      t->Stop();
      if (i < timers_.size() && timers_[i] == t) {
        timers_.erase(timers_.begin() + static_cast<std::ptrdiff_t>(i));
        OnRemovedAt(i);
      } else {
        Clear(t.get());
      }
    }
  }
}

void TimerMgr::Foreach(const ForeachFunc& visitor) {
  if (!visitor) return;
  CloseGap();
  for (std::size_t i = 0; i < timers_.size(); ++i) {
    TimerPtr t = timers_[i];
    if (t) visitor(*t);
  }
}

void TimerMgr::ForceExecuteNow() {
  Foreach([](Timer& t) {
    // A finished timer has done its work already; stepping it again would
    // repeat its callback.
    if (!t.running_) return;
    // A timer whose next step would be its last (a one-shot wait, or a hold
    // that has run out) ends with the forced step instead of stepping again.
    if (t.HasFiniteHold() && t.holdElapsed_ + 0.0001f >= t.holdTime_) t.running_ = false;
    t.Do(9999.0f);
  });
}

}  // namespace core
