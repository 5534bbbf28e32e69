#pragma once
// Frame-driven timers. A Timer waits its trigger time, then performs steps
// (one per update, or one per fixed interval) for its hold time or until it
// is stopped; at its first step it raises EventInit, at every step
// EventUpdate and EventUpdatePara, and at the first step after it stopped
// running EventEnd. Derived timers put their work into OnInit/OnUpdate/OnEnd.
//
// A TimerMgr is the ordered list of timers of one owner. There is no
// application-wide timer service: every owner keeps its own manager, steps it
// from its own per-frame call with its own frame time and empties it when it
// is released. Main thread only; re-entrant use from notifications is allowed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/timers/timer_slab.h"
#include "engine/objects/object.h"

namespace core {

// A multicast list of callbacks: subscribers run in the order they were added.
// Raising walks by index, so a subscriber may add further subscribers. The
// first subscriber (most timers have one) is kept in the event itself, so a
// timer's callback takes no list of its own; later ones go to the list, each
// in a block of its own that the walk holds while it runs: the list may grow
// (and move) or be emptied under a subscriber that is running.
template <class... Args>
class Event {
 public:
  using Fn = std::function<void(Args...)>;
  Event& operator+=(Fn f) {
    if (!f) return *this;
    if (!first_ && rest_.empty())
      first_ = std::move(f);
    else
      rest_.push_back(std::make_shared<const Fn>(std::move(f)));
    return *this;
  }
  // Keeps the list's room for the next subscribers.
  void Clear() {
    first_ = nullptr;
    rest_.clear();
  }
  bool empty() const { return !first_ && rest_.empty(); }
  std::size_t size() const { return (first_ ? 1 : 0) + rest_.size(); }
  void Raise(Args... args) const {
    if (first_) first_(args...);
    for (std::size_t i = 0; i < rest_.size(); ++i) {
      const std::shared_ptr<const Fn> running = rest_[i];
      (*running)(args...);
    }
  }

 private:
  Fn first_;
  std::vector<std::shared_ptr<const Fn>> rest_;
};

class Timer {
 public:
  using EventHandler = std::function<void()>;
  using EventHandlerPara = std::function<void(const engine::Ref<engine::Object>&)>;

  Timer(float triggerTime, float holdTime, float interval);
  Timer(float triggerTime, float holdTime) : Timer(triggerTime, holdTime, -1.0f) {}
  virtual ~Timer() = default;
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Advances the timer by one frame; does nothing when it no longer runs.
  void Update(float frameTime);
  // Performs one step with the given step time.
  void Do(float stepTime);
  bool IsFinish() const { return !running_; }
  virtual void Stop() { running_ = false; }
  void Restart(float triggerTime, float holdTime, float interval);
  void ResetTriggerTime(float triggerTime);
  void ResetHoldTime(float holdTime);
  float GetTriggerTime() const { return triggerTime_; }
  float GetTriggerReleaseTime() const { return static_cast<float>(triggerTime_ - elapsed_); }
  float GetHoldReleaseTime() const { return static_cast<float>(holdTime_ - holdElapsed_); }
  // True when the hold time is finite (the timer ends by itself).
  bool HasFiniteHold() const { return holdTime_ + 0.0001f >= 0.0f; }

  Event<> EventInit;
  Event<> EventEnd;
  Event<> EventUpdate;
  Event<const engine::Ref<engine::Object>&> EventUpdatePara;
  engine::Ref<engine::Object> ParaObject;

 protected:
  virtual void OnInit() {}
  virtual void OnUpdate(float /*stepTime*/) {}
  virtual void OnEnd() {}
  // Clears the running flag without going through the (virtual) Stop.
  void StopRunning() { running_ = false; }

 private:
  friend class TimerMgr;
  void RaiseEndOnce();
  // The timer waits a trigger time above 0, runs, has not stepped yet and
  // its trigger test passes at the next update: that update is its first step.
  bool FirstStepDue() const;
  // Seconds from the start of the next update until the trigger (0 or
  // less once due; the earliest due is the lowest).
  double TriggerDueIn() const;

  bool running_ = true;
  // The time waited and held are counted in double precision: a float of
  // hours would take each frame's length rounded to its coarse steps, and a
  // wait of hours would end minutes early or late.
  double elapsed_ = 0.0;
  float triggerTime_ = 0.0f;
  float holdTime_ = 0.0f;
  double holdElapsed_ = 0.0;
  float interval_ = -1.0f;
  float intervalElapsed_ = -1.0f;
  bool inited_ = false;
  bool ended_ = false;
  // Counts the restarts, so that an update can tell one made by its own step.
  std::uint32_t restarts_ = 0;
};

class TimerMgr {
 public:
  using ForeachFunc = std::function<void(Timer&)>;
  using TimerPtr = std::shared_ptr<Timer>;
  // The list's room comes from the timers' own pool: a manager made per
  // object (a typewriter per line) takes the room a dropped one gave back.
  using TimerList = std::vector<TimerPtr, engine::PoolAllocator<TimerPtr, TimerSlab>>;

  TimerMgr() = default;
  TimerMgr(const TimerMgr&) = delete;
  TimerMgr& operator=(const TimerMgr&) = delete;

  // Appends the timer (no duplicate check); nothing for none.
  void AddTimer(TimerPtr timer);

  TimerPtr Wait(float triggerTime, Timer::EventHandler callback);
  TimerPtr Wait(float triggerTime, float holdTime, Timer::EventHandler callback);
  TimerPtr Wait(float triggerTime, float holdTime, float interval, Timer::EventHandler callback);
  TimerPtr Wait(float triggerTime, engine::Ref<engine::Object> para, Timer::EventHandlerPara callback);
  TimerPtr Wait(float triggerTime, float holdTime, engine::Ref<engine::Object> para,
                Timer::EventHandlerPara callback);
  TimerPtr Wait(float triggerTime, float holdTime, float interval, engine::Ref<engine::Object> para,
                Timer::EventHandlerPara callback);

  // One pass over the list: running timers are updated, finished ones removed.
  void OnUpdate(float frameTime);
  // Empties the list; the timers are neither stopped nor notified.
  void Clear();
  // Removes the first entry that is this very timer.
  void Clear(const Timer* timer);
  void Clear(const TimerPtr& timer) { Clear(timer.get()); }
  // Stops and removes every timer that is at least `time` from its trigger.
  void Clear(float time);
  void Foreach(const ForeachFunc& visitor);
  // Performs the pending work of every running timer now, as one step of
  // 9999 s. A timer whose next step would be its last (a one-shot wait) ends
  // with that step (end notification, dropped at the next pass), so it does
  // not call back a second time at its trigger; other timers keep running.
  void ForceExecuteNow();

  std::size_t Count() const { return timers_.size() - (gapEnd_ - gapBegin_); }
  const TimerList& timers() const {
    CloseGap();
    return timers_;
  }

 private:
  // A pass drops finished timers by compacting the list as it walks: the
  // slots [gapBegin_, gapEnd_) are the dropped ones, not yet closed up, and
  // the list as callers see it is timers_ without them. Every operation
  // that reads or edits the list by position closes the gap first (one move
  // of the rest), so notifications see the list exactly as an erase at
  // each removal would have left it; appending needs no closing.
  void CloseGap() const;
  // A removal at `index` of the list as callers see it moves every running
  // pass that is past it back by one, so that none skips the entry that
  // slides into the removed one's place.
  void OnRemovedAt(std::size_t index);
  // Puts the timers whose first step falls in the coming pass in the order
  // their triggers fell due, in the places they hold among themselves.
  void OrderFirstSteps();

  // A running pass: its position, and the pass it runs inside of (a pass
  // may run from another's notification). Kept on the stack of OnUpdate, so
  // a pass allocates nothing.
  struct Pass {
    std::size_t* pos;
    Pass* outer;
  };

  mutable TimerList timers_;
  // The innermost pass running now, or none.
  Pass* passes_ = nullptr;
  mutable std::size_t gapBegin_ = 0;
  mutable std::size_t gapEnd_ = 0;
};

}  // namespace core
