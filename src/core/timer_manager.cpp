/*
 * Calls TimerUpdate on listed targets at an interval of game time. Start and Update both go
 * through Tick, which runs the entries and then drops the marked ones. Stopping, removing and
 * resuming only set flags, so the list shrinks only at the end of a tick.
 */
#include "core/timer_manager.h"

#include "engine/core/time.h"

namespace core {

TimerInfo::TimerInfo(std::string name, ITimerBehaviour* t) : target(t), className(std::move(name)) {
  if (auto* o = dynamic_cast<engine::Object*>(t)) life = o->lifetime();
}

void TimerManager::Start() { StartTimer(1.0f); }

void TimerManager::StartTimer(float value) {
  interval_ = value;
  period_ = value;
  scheduled_ = true;
  nextTick_ = engine::Time::timeAsDouble();
  Tick();
  nextTick_ += period_;
}

void TimerManager::Update() {
  if (!scheduled_) return;
  const double now = engine::Time::timeAsDouble();
  // One tick per frame at most, like a repeating call of the engine; a
  // non-positive period ticks every frame.
  if (now + 1e-9 >= nextTick_) {
    Tick();
    nextTick_ = period_ > 0.0f ? nextTick_ + period_ : now;
    // Ticks missed in a long frame are dropped, not made up: with period 1, nextTick_ 5 and now
    // 7.5, the step gives 6, which is past, so the next tick is at 8.5.
    if (nextTick_ < now) nextTick_ = now + (period_ > 0.0f ? period_ : 0.0f);
  }
}

TimerInfo* TimerManager::Find(const Entry& info) {
  return info && listed_.contains(info.get()) ? info.get() : nullptr;
}

void TimerManager::AddTimerEvent(const Entry& info) {
  if (info && listed_.insert(info.get()).second) timers_.push_back(info);
}
void TimerManager::StopTimerEvent(const Entry& info) {
  if (auto* t = Find(info)) t->stop = true;
}
void TimerManager::RemoveTimerEvent(const Entry& info) {
  if (auto* t = Find(info)) t->delete_ = true;
}
void TimerManager::ResumeTimerEvent(const Entry& info) {
  if (auto* t = Find(info)) t->delete_ = false;
}

void TimerManager::Tick() {
  if (timers_.empty()) return;
  for (std::size_t i = 0; i < timers_.size(); ++i) {
    // The copy keeps the entry alive, and the index stays valid, when TimerUpdate adds an entry
    // and timers_ reallocates; an entry added this way runs in the same tick.
    Entry e = timers_[i];
    if (e->delete_ || e->stop) continue;
    if (!e->target || (e->life && !e->life->alive)) continue;
    e->target->TimerUpdate();
    ++e->tick;
  }
  // All marked entries go in one compaction; the order of the rest stays.
  std::erase_if(timers_, [this](const Entry& e) {
    if (!e->delete_) return false;
    listed_.erase(e.get());
    return true;
  });
}

}  // namespace core
