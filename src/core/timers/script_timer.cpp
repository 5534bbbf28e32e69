#include "core/timers/script_timer.h"

#include <algorithm>
#include <exception>
#include <string>

#include "core/game_manager.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"

namespace core {

namespace {
ScriptTimer::OnTimeCallback& Callback() {
  static ScriptTimer::OnTimeCallback cb;
  return cb;
}
}  // namespace

ScriptTimer::ScriptTimer(bool scalable) : isScalable_(scalable) { pending_.reserve(64); }

bool ScriptTimer::AddToSet(std::uint64_t id) {
  if (spareNodes_.empty()) return pendingSet_.insert(id).second;
  IdSet::node_type node = std::move(spareNodes_.back());
  spareNodes_.pop_back();
  node.value() = id;
  auto r = pendingSet_.insert(std::move(node));
  if (!r.inserted) spareNodes_.push_back(std::move(r.node));
  return r.inserted;
}

void ScriptTimer::RemoveFromSet(std::uint64_t id) {
  if (IdSet::node_type node = pendingSet_.extract(id)) spareNodes_.push_back(std::move(node));
}

void ScriptTimer::EmptySet() {
  while (!pendingSet_.empty()) spareNodes_.push_back(pendingSet_.extract(pendingSet_.begin()));
}

bool ScriptTimer::IsPending(std::uint64_t id) const {
  if (indexed_) return pendingSet_.contains(id);
  for (const Point& p : pending_)
    if (p.id == id && !p.fired) return true;
  return false;
}

std::uint64_t ScriptTimer::Register(std::uint64_t timerFrame) {
  if (std::find(inCallback_.begin(), inCallback_.end(), timerFrame) != inCallback_.end()) return timerFrame;
  if (indexed_) {
    if (!AddToSet(timerFrame)) return timerFrame;
  } else if (IsPending(timerFrame)) {
    return timerFrame;
  }
  pending_.push_back({timerFrame, false});
  ++live_;
  if (timerFrame < lowest_) lowest_ = timerFrame;
  if (!indexed_ && live_ > kScanMax) {
    for (const Point& p : pending_)
      if (!p.fired) AddToSet(p.id);
    indexed_ = true;
  }
  return timerFrame;
}

void ScriptTimer::RegisterOnTimeCallback(OnTimeCallback callback) { Callback() = std::move(callback); }

const ScriptTimer::OnTimeCallback& ScriptTimer::GetOnTimeCallback() { return Callback(); }

void ScriptTimer::Reset() {
  pending_.clear();
  live_ = 0;
  EmptySet();
  indexed_ = false;
  lowest_ = std::numeric_limits<std::uint64_t>::max();
  ++resets_;
}

void ScriptTimer::Step(std::uint64_t logicFrame) {
  if (logicFrame - lastStepFrame_ < INTERVAL) return;
  lastStepFrame_ += INTERVAL;
  ++timerFrame_;
  OnUpdate(static_cast<std::uint64_t>(static_cast<std::int64_t>(timerFrame_)));
}

void ScriptTimer::Compact() {
  lowest_ = std::numeric_limits<std::uint64_t>::max();
  std::erase_if(pending_, [this](const Point& p) {
    if (p.fired) return true;
    if (p.id < lowest_) lowest_ = p.id;
    return false;
  });
  // Back to the scan once few are left (at half the limit, so that a count
  // around it does not rebuild the set at every frame).
  if (indexed_ && live_ < kScanMax / 2) {
    EmptySet();
    indexed_ = false;
  }
}

void ScriptTimer::OnUpdate(std::uint64_t frame) {
  if (live_ == 0 || frame < lowest_) return;
  // One walk in registration order fires every due point. A callback may
  // register points (appended, so one due now is reached by this walk) or
  // reset the timer (the walk starts again on what is registered after the
  // reset); a call made from a callback marks what it fires, so neither walk
  // fires a point twice. Fired points are dropped in one pass at the end.
  ++firing_;
  struct Done {
    ScriptTimer& t;
    ~Done() {
      if (--t.firing_ == 0) t.Compact();
    }
  } done{*this};
  std::uint64_t resets = resets_;
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    Point& p = pending_[i];
    if (p.fired || p.id > frame) continue;
    const std::uint64_t id = p.id;
    // The point leaves the set before its callback runs: a callback that
    // fails must not make the same point fire again at every timer frame.
    p.fired = true;
    --live_;
    if (indexed_) RemoveFromSet(id);
    const OnTimeCallback& cb = Callback();
    if (!cb) continue;
    inCallback_.push_back(id);
    try {
      cb(id, isScalable_);
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string("ScriptTimer callback failed for time point ") + std::to_string(id) +
                              ": " + e.what());
    }
    inCallback_.pop_back();
    if (resets_ != resets) {
      resets = resets_;
      i = static_cast<std::size_t>(-1);  // what is left was registered after the reset
    }
  }
}

namespace {
std::uint64_t PointAfter(std::int32_t frame, std::int32_t n) {
  const auto sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(frame) + static_cast<std::uint32_t>(n));
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(sum));
}
}  // namespace

std::uint64_t RegisterNormalTimePoint(GameManager& gm, std::int32_t n) {
  auto& t = dynamic_cast<NormalScriptTimer&>(gm.GetGameModule("NormalScriptTimer"));
  return t.Register(PointAfter(gm.GetLogicFrame(), n));
}

std::uint64_t RegisterScalableTimePoint(GameManager& gm, std::int32_t n) {
  auto& t = dynamic_cast<ScalableScriptTimer&>(gm.GetGameModule("ScalableScriptTimer"));
  return t.Register(PointAfter(gm.GetBattleLogicFrame(), n));
}

namespace {
// The script's timer callback.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "core::ScriptTimer", engine::reset_rank::kCore, [] { ScriptTimer::RegisterOnTimeCallback(nullptr); }};
}  // namespace

}  // namespace core
