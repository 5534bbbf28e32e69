#pragma once
// Script timers: two game modules that count timer frames (one per three
// logic steps, 50 ms at the default step) for the scripts, and report each
// registered time point through one shared callback once its frame is
// reached. ScalableScriptTimer follows the scaled clock (battle time),
// NormalScriptTimer the unscaled one (interface time). A time point is an
// absolute timer-frame number and is also its id.
#include <cstdint>
#include <functional>
#include <limits>
#include <unordered_set>
#include <vector>

#include "core/game_module.h"

namespace core {

class ScriptTimer : public GameModule {
 public:
  using GameModule::OnUpdate;
  using OnTimeCallback = std::function<void(std::uint64_t id, bool isScalable)>;
  static constexpr std::uint64_t INTERVAL = 3;

  // Registers a time point; returns its id (the same number). A point that
  // is already pending fires once.
  std::uint64_t Register(std::uint64_t timerFrame);
  // The one callback of both timers; replaces the one before.
  static void RegisterOnTimeCallback(OnTimeCallback callback);
  static const OnTimeCallback& GetOnTimeCallback();
  // Fires every pending point not above `frame`, each once.
  void OnUpdate(std::uint64_t frame);
  // Drops the pending points without a callback; counters stay.
  void Reset();

  std::size_t PendingCount() const { return live_; }
  bool IsScalable() const { return isScalable_; }
  // The timer's current frame (GetLogicFrame / GetBattleLogicFrame).
  std::int32_t TimerFrame() const { return timerFrame_; }

 protected:
  explicit ScriptTimer(bool scalable);
  // One logic step of the timer's clock.
  void Step(std::uint64_t logicFrame);

 private:
  struct Point {
    std::uint64_t id;
    bool fired;
  };
  void Compact();

  // A scan of a few points is faster than a hash set; above this many the
  // duplicate test goes through the set.
  static constexpr std::size_t kScanMax = 32;
  bool IsPending(std::uint64_t id) const;

  using IdSet = std::unordered_set<std::uint64_t>;
  bool AddToSet(std::uint64_t id);
  void RemoveFromSet(std::uint64_t id);
  void EmptySet();

  // The pending points in the order they were registered (fired ones stay
  // as marks until the firing call ends), and, once there are more than
  // kScanMax, the same ids as a set for the duplicate test. Nodes that leave
  // the set are kept in spareNodes_ and reused by the next insertions, so
  // registering and firing do not reach the heap once the set has grown.
  std::vector<Point> pending_;
  std::size_t live_ = 0;
  bool indexed_ = false;
  IdSet pendingSet_;
  std::vector<IdSet::node_type> spareNodes_;
  // No pending point lies below this (a bound, not always the least).
  std::uint64_t lowest_ = std::numeric_limits<std::uint64_t>::max();
  // Grows with every Reset, so a firing call sees one made by a callback.
  std::uint64_t resets_ = 0;
  int firing_ = 0;
  // The points whose callbacks are running (innermost last): each still
  // counts as pending until its callback returns, so registering it again
  // from there adds nothing.
  std::vector<std::uint64_t> inCallback_;
  bool isScalable_;
  std::uint64_t lastStepFrame_ = 0;
  std::int32_t timerFrame_ = 0;
};

class ScalableScriptTimer final : public ScriptTimer {
 public:
  ScalableScriptTimer() : ScriptTimer(true) {}
  void OnScaledFixedUpdate(std::uint64_t frame) override { Step(frame); }
  std::int32_t GetBattleLogicFrame() const { return TimerFrame(); }
};

class NormalScriptTimer final : public ScriptTimer {
 public:
  NormalScriptTimer() : ScriptTimer(false) {}
  void OnUnscaledFixedUpdate(std::uint64_t frame) override { Step(frame); }
  std::int32_t GetLogicFrame() const { return TimerFrame(); }
};

class GameManager;

// The script helpers' time points (LuaHelper.RegisterNormalTimePoint and
// RegisterScalableTimePoint): the timer's current frame plus n timer frames,
// added in signed 32-bit arithmetic (wrapping) and widened with its sign, so
// a negative sum gives an id of 2^63 or more that no frame reaches.
std::uint64_t RegisterNormalTimePoint(GameManager& gm, std::int32_t n);
std::uint64_t RegisterScalableTimePoint(GameManager& gm, std::int32_t n);

}  // namespace core
