#include "core/timers/script_timer.h"

#include <algorithm>
#include <exception>
#include <string>

#include "core/game_manager.h"
#include "engine/debug.h"
#include "engine/resets.h"

namespace core {

namespace {
ScriptTimer::OnTimeCallback& Callback() {
  static ScriptTimer::OnTimeCallback cb;
  return cb;
}
}  // namespace

ScriptTimer::ScriptTimer(bool scalable) : isScalable_(scalable) { pending_.reserve(64); }

std::uint64_t ScriptTimer::Register(std::uint64_t timerFrame) {
  if (std::find(pending_.begin(), pending_.end(), timerFrame) == pending_.end()) {
    pending_.push_back(timerFrame);
  }
  return timerFrame;
}

void ScriptTimer::RegisterOnTimeCallback(OnTimeCallback callback) { Callback() = std::move(callback); }

const ScriptTimer::OnTimeCallback& ScriptTimer::GetOnTimeCallback() { return Callback(); }

void ScriptTimer::Reset() { pending_.clear(); }

void ScriptTimer::Step(std::uint64_t logicFrame) {
  if (logicFrame - lastStepFrame_ < INTERVAL) return;
  lastStepFrame_ += INTERVAL;
  ++timerFrame_;
  OnUpdate(static_cast<std::uint64_t>(static_cast<std::int64_t>(timerFrame_)));
}

void ScriptTimer::OnUpdate(std::uint64_t frame) {
  // The walk starts afresh after every callback: a callback may register
  // points (one due now fires in this call) or reset the timer.
  for (;;) {
    auto due = std::find_if(pending_.begin(), pending_.end(), [frame](std::uint64_t v) { return v <= frame; });
    if (due == pending_.end()) return;
    const std::uint64_t id = *due;
    // The point leaves the set before its callback runs: a callback that
    // fails must not make the same point fire again at every timer frame.
    pending_.erase(due);
    const OnTimeCallback& cb = Callback();
    if (!cb) continue;
    try {
      cb(id, isScalable_);
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string("ScriptTimer callback failed for time point ") + std::to_string(id) +
                              ": " + e.what());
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
