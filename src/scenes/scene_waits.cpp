#include "scenes/scene_waits.h"

#include <algorithm>
#include <charconv>

#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"

namespace scenes {

namespace {
float limit = kDefaultWaitTimeLimit;

// The app's time in the background, taken out of the frame time.
struct Background {
  bool paused = false;
  double since = 0.0;       // real time at the pause
  double pending = 0.0;     // seconds away not yet taken out
  int resumeFrame = 0;      // the frame under way at the resume
  double resumeTime = 0.0;  // unscaled time at the resume
  double excluded = 0.0;    // seconds away taken out so far
};
Background background;

// Unscaled frame time without the time away. The first frame after a
// resume is the one that lasts the time away; no more of it than its own
// length is taken out (a frame loop of fixed steps does not pass that time
// on at all).
double WaitClock() {
  const double now = engine::Time::unscaledTimeAsDouble();
  Background& b = background;
  if (b.pending > 0.0 && engine::Time::frameCount() > b.resumeFrame) {
    b.excluded += std::min(b.pending, std::max(0.0, now - b.resumeTime));
    b.pending = 0.0;
  }
  return now - b.excluded;
}
}  // namespace

float WaitTimeLimit() { return limit; }
void SetWaitTimeLimit(float seconds) { limit = std::max(0.0f, seconds); }

void NoteApplicationPause(bool paused) {
  Background& b = background;
  const double now = engine::Time::realtimeSinceStartupAsDouble();
  if (paused) {
    if (b.paused) return;
    WaitClock();  // what an earlier resume left is taken out first
    b.paused = true;
    b.since = now;
    return;
  }
  if (!b.paused) return;
  b.paused = false;
  b.pending += std::max(0.0, now - b.since);
  b.resumeFrame = engine::Time::frameCount();
  b.resumeTime = engine::Time::unscaledTimeAsDouble();
}

Deadline Deadline::FromNow(float times) {
  Deadline d;
  d.at_ = WaitClock() + static_cast<double>(limit) * static_cast<double>(times);
  return d;
}

bool Deadline::Passed() const { return WaitClock() >= at_; }

std::string WaitTimedOutText(const std::string& what) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, limit);
  return what + " did not end within " + std::string(buf, r.ptr) + " s";
}

void LogWaitTimedOut(const std::string& what) { engine::Debug::LogError("[SceneLoad] " + WaitTimedOutText(what)); }

namespace {
[[maybe_unused]] const engine::ResetRegistration kReset{"scenes::WaitTimeLimit", engine::reset_rank::kWorld,
                                                        [] {
                                                          limit = kDefaultWaitTimeLimit;
                                                          background = Background{};
                                                        }};
}  // namespace

}  // namespace scenes
