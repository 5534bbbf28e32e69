/*
 * Answers time and screen queries from the engine's state and checks new settings before storing
 * them there. A screen change is stored first and then told to the listeners, within the setter's
 * own call. The frame stamp, the screen listeners, the orientation and the refresh rate live in
 * this file's own statics instead of the engine.
 */
#include "engine/core/time.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/engine_impl.h"
#include "engine/core/resets.h"

namespace engine {

// The same call gives the fixed step while a fixed step runs and the scaled frame time otherwise,
// so shared code can advance by it in both.
float Time::deltaTime() {
  const auto& I = Engine::Get().impl();
  return static_cast<float>(I.inFixedStep ? I.fixedDt : I.dt);
}
float Time::unscaledDeltaTime() { return static_cast<float>(Engine::Get().impl().udt); }
float Time::foregroundDeltaTime() { return static_cast<float>(Engine::Get().impl().foregroundDt); }
// Scales the delta by the share of the frame spent in the foreground: a frame of 0.5 s with 0.1 s
// in front and a scaled delta of 1.0 gives 0.2.
float Time::foregroundScaledDeltaTime() {
  const float frame = unscaledDeltaTime();
  const float front = foregroundDeltaTime();
  const float scaled = deltaTime();
  if (!(front < frame)) return scaled;
  return frame > 0.0f ? scaled * (front / frame) : 0.0f;
}
double Time::foregroundTimeAsDouble() { return Engine::Get().impl().foregroundTime; }
double Time::backgroundSecondsAsDouble() {
  const auto& I = Engine::Get().impl();
  // While paused, the absence still going on is added to the finished ones: with awayTotal 10,
  // realStart 100, pausedAt 50 and a clock at 157, now is 57 and the result 17.
  if (!I.appPaused) return I.awayTotal;
  // The pause's reading is on the engine's real time (from its start).
  const double now = Clock::Get().Monotonic() - I.realStart;
  return I.awayTotal + std::max(0.0, now - I.pausedAt);
}
float Time::time() { return static_cast<float>(Engine::Get().impl().time); }
double Time::timeAsDouble() { return Engine::Get().impl().time; }
float Time::unscaledTime() { return static_cast<float>(Engine::Get().impl().utime); }
double Time::unscaledTimeAsDouble() { return Engine::Get().impl().utime; }
// Multiplies a step count instead of summing steps, so rounding errors do not pile up: base 2, 10
// steps of 0.02 give 2.2.
double Time::fixedTimeAsDouble() {
  const auto& I = Engine::Get().impl();
  return I.fixedBase + static_cast<double>(I.fixedSteps) * I.fixedDt;
}
float Time::fixedTime() { return static_cast<float>(fixedTimeAsDouble()); }
float Time::fixedDeltaTime() { return static_cast<float>(Engine::Get().impl().fixedDt); }
void Time::SetFixedDeltaTime(float step) {
  // The negated comparison also refuses NaN, which fails every ordering test; infinity needs the
  // second check.
  if (!(step > 0.0f) || !std::isfinite(step)) {
    Debug::LogWarning("Fixed step " + std::to_string(step) + " refused");
    return;
  }
  // A step far shorter than a frame would have each frame run millions of
  // steps: the clock runs the smallest step instead.
  if (step < detail::kSmallestFixedStep) {
    char text[96];
    std::snprintf(text, sizeof text, "Fixed step %g s is below the smallest step; %g s taken", step,
                  detail::kSmallestFixedStep);
    Debug::LogWarning(text);
    step = detail::kSmallestFixedStep;
  }
  auto& I = Engine::Get().impl();
  // The time reached must be folded into the base before the count and step change. After 100
  // steps of 0.02 the base becomes 2.0 and time goes on from there; changing only the step to 0.01
  // would make it jump back to 1.0.
  I.fixedBase = fixedTimeAsDouble();
  I.fixedSteps = 0;
  I.fixedDt = step;
}
float Time::realtimeSinceStartup() { return static_cast<float>(realtimeSinceStartupAsDouble()); }
double Time::realtimeSinceStartupAsDouble() { return Engine::Get().impl().RealNow(); }
float Time::timeScale() { return Engine::Get().impl().timeScale; }
// Negative scales and NaN both fail the comparison and are stored as 0.
void Time::SetTimeScale(float scale) { Engine::Get().impl().timeScale = scale >= 0.0f ? scale : 0.0f; }
int Time::frameCount() { return Engine::Get().impl().frameCount; }

namespace {
// Atomics of their own, so that another thread can read the stamp without going through the engine
// object.
std::atomic<int> g_stampFrame{0};
std::atomic<double> g_stampSeconds{0.0};
}  // namespace

namespace detail {
void PublishFrameStamp(int frame, double seconds) {
  g_stampFrame.store(frame, std::memory_order_relaxed);
  g_stampSeconds.store(seconds, std::memory_order_relaxed);
}
}  // namespace detail

Time::FrameStamp Time::CurrentFrameStamp() {
  return {g_stampFrame.load(std::memory_order_relaxed), g_stampSeconds.load(std::memory_order_relaxed)};
}
int Time::targetFrameRate() { return Engine::Get().impl().targetFps; }
// Zero and all negative rates are stored as -1.
void Time::SetTargetFrameRate(int fps) { Engine::Get().impl().targetFps = fps > 0 ? fps : -1; }

namespace {
struct ScreenListeners {
  std::vector<std::pair<int, Screen::ChangeListener>> list;
  int nextId = 1;
  ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
};
ScreenListeners& Listeners() {
  static ScreenListeners l;
  return l;
}
void NotifyScreenChanged() {
  // Ids, not the list: a listener may add or remove listeners while called.
  std::vector<int> ids;
  ids.reserve(Listeners().list.size());
  for (const auto& [id, fn] : Listeners().list) ids.push_back(id);
  // Each id is looked up afresh, so a listener removed by an earlier one is skipped, and one added
  // during the round waits for the next change.
  for (int id : ids) {
    auto& list = Listeners().list;
    auto it = std::find_if(list.begin(), list.end(), [id](const auto& e) { return e.first == id; });
    if (it == list.end()) continue;
    // Called through a copy: a listener that removes itself, or adds another and makes the vector
    // reallocate, would otherwise destroy the function while it runs.
    Screen::ChangeListener fn = it->second;
    fn();
  }
}
}  // namespace

ScreenOrientation Screen::orientation() { return Listeners().orientation; }
void Screen::SetOrientation(ScreenOrientation orientation) {
  // An unchanged value ends here, so a listener that sets the same orientation again does not
  // start another round.
  if (Listeners().orientation == orientation) return;
  Listeners().orientation = orientation;
  NotifyScreenChanged();
}
// Ids count up from 1 and are not reused, which leaves 0 to mean that an empty listener was not
// added.
int Screen::AddChangeListener(ChangeListener listener) {
  if (!listener) return 0;
  const int id = Listeners().nextId++;
  Listeners().list.emplace_back(id, std::move(listener));
  return id;
}
void Screen::RemoveChangeListener(int id) {
  auto& list = Listeners().list;
  list.erase(std::remove_if(list.begin(), list.end(), [id](const auto& e) { return e.first == id; }), list.end());
}

int Screen::sleepTimeout() { return Engine::Get().impl().sleepTimeout; }
void Screen::SetSleepTimeout(int timeout) { Engine::Get().impl().sleepTimeout = timeout; }
int Screen::width() { return Engine::Get().impl().width; }
int Screen::height() { return Engine::Get().impl().height; }
void Screen::SetResolution(int width, int height) {
  if (width <= 0 || height <= 0) {
    Debug::LogWarning("Screen size " + std::to_string(width) + "x" + std::to_string(height) + " refused");
    return;
  }
  auto& I = Engine::Get().impl();
  if (I.width == width && I.height == height) return;
  // Both sizes are stored before the listeners run, so they read the new pair.
  I.width = width;
  I.height = height;
  NotifyScreenChanged();
}
namespace {
int& RefreshRate() {
  static int hz = 60;
  return hz;
}
// The display's refresh rate.
[[maybe_unused]] const ResetRegistration kReset{"engine::Screen", reset_rank::kEngine, [] { RefreshRate() = 60; }};
}  // namespace

int Screen::refreshRate() { return RefreshRate(); }
// A rate of zero or less leaves the old one in place, and listeners are not told of a new rate.
void Screen::SetRefreshRate(int hz) {
  if (hz > 0) RefreshRate() = hz;
}

float Screen::dpi() { return Engine::Get().impl().dpi; }
void Screen::SetDpi(float dpi) {
  if (dpi > 0.0f) Engine::Get().impl().dpi = dpi;
}

}  // namespace engine
