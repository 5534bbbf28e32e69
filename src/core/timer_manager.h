#pragma once
// The timer manager ("TimeManager"): calls a list of timer targets at a
// fixed interval of game time (scaled). Entries can be stopped (for good)
// and marked for removal (undone by ResumeTimerEvent before the next tick).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/base.h"

namespace core {

class ITimerBehaviour {
 public:
  virtual ~ITimerBehaviour() = default;
  virtual void TimerUpdate() = 0;
};

struct TimerInfo {
  TimerInfo(std::string className, ITimerBehaviour* target);
  std::int64_t tick = 0;
  bool stop = false;
  bool delete_ = false;
  ITimerBehaviour* target = nullptr;
  // Set when the target is an engine object: a destroyed target is skipped.
  std::shared_ptr<engine::Lifetime> life;
  std::string className;
};

class TimerManager : public Manager {
 public:
  using Entry = std::shared_ptr<TimerInfo>;

  float Interval() const { return interval_; }
  void SetInterval(float v) { interval_ = v; }
  // Ticks now and then every `value` seconds of game time.
  void StartTimer(float value);
  void StopTimer() { scheduled_ = false; }
  bool IsRunning() const { return scheduled_; }
  void AddTimerEvent(const Entry& info);
  void StopTimerEvent(const Entry& info);
  void RemoveTimerEvent(const Entry& info);
  void ResumeTimerEvent(const Entry& info);
  std::size_t Count() const { return timers_.size(); }

  void Start() override;
  void Update() override;

 private:
  void Tick();
  TimerInfo* Find(const Entry& info);
  float interval_ = 0.0f;
  float period_ = 1.0f;
  double nextTick_ = 0.0;
  bool scheduled_ = false;
  std::vector<Entry> timers_;
  // The entries of timers_, for the membership test of every entry operation.
  std::unordered_set<const TimerInfo*> listed_;
};

}  // namespace core
