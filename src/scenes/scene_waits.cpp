/*
 * Keeps one wait limit for the whole program and turns it into end times on the foreground clock.
 * A Deadline reads the limit once, when it is made, so a later SetWaitTimeLimit moves no wait
 * already running, whereas the timeout text reads the limit current when it is built.
 */
#include "scenes/scene_waits.h"

#include <algorithm>
#include <charconv>

#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"

namespace scenes {

namespace {
float limit = kDefaultWaitTimeLimit;

}  // namespace

float WaitTimeLimit() { return limit; }
void SetWaitTimeLimit(float seconds) { limit = std::max(0.0f, seconds); }

Deadline Deadline::FromNow(float times) {
  Deadline d;
  d.at_ = engine::Time::foregroundTimeAsDouble() + static_cast<double>(limit) * static_cast<double>(times);
  return d;
}

bool Deadline::Passed() const { return engine::Time::foregroundTimeAsDouble() >= at_; }

std::string WaitTimedOutText(const std::string& what) {
  char buf[32];
  // to_chars writes no terminating zero, so the string is cut at r.ptr; 60.0f gives "60".
  auto r = std::to_chars(buf, buf + sizeof buf, limit);
  return what + " did not end within " + std::string(buf, r.ptr) + " s";
}

void LogWaitTimedOut(const std::string& what) { engine::Debug::LogError("[SceneLoad] " + WaitTimedOutText(what)); }

namespace {
[[maybe_unused]] const engine::ResetRegistration kReset{"scenes::WaitTimeLimit", engine::reset_rank::kWorld,
                                                        [] { limit = kDefaultWaitTimeLimit; }};
}  // namespace

}  // namespace scenes
