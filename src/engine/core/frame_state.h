#pragma once
// The frame loop's private state (engine.cpp, routine.cpp, time.cpp): the
// frame hooks, the routines, the clocks of scaled, unscaled and fixed time,
// and the screen. Part of Engine::Impl; not for clients.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"

namespace engine {
namespace detail {

// Slack when comparing accumulated times with a wait's end.
constexpr double kTimeEpsilon = 1e-6;
// The longest stretch of scaled time whose fixed steps one frame runs.
constexpr double kMaxFixedSpan = 1.0 / 3.0;
// The shortest fixed step the clock runs (a tenth of a millisecond).
constexpr float kSmallestFixedStep = 1e-4f;
// The latest scaled time the clock reaches (some 270 years): past it a double
// counts a frame's time more coarsely than a few microseconds, and soon not at all.
constexpr double kLatestScaledTime = 0x1p33;

struct FrameHook {
  int id = 0;
  FramePhase phase = FramePhase::BeforeUpdate;
  std::function<void()> fn;
  bool removed = false;
};

struct FrameState {
  std::vector<std::unique_ptr<FrameHook>> hooks;
  int nextHookId = 0;
  bool hooksDirty = false;
  std::function<void(double)> sleeper;

  std::vector<std::unique_ptr<RoutineTask>> tasks;
  // Records of finished routines, made new again for the next ones.
  std::vector<std::unique_ptr<RoutineTask>> spareTasks;
  std::uint64_t nextTaskId = 0;
  bool tasksDirty = false;

  // Time.
  double dt = 0.0, udt = 0.0, time = 0.0, utime = 0.0;
  // The app's time in the background (SendApplicationPause): the real time
  // at the pause, the seconds away that the next frame (which lasts them)
  // has yet to leave out, and the frame's unscaled time without them.
  bool appPaused = false;
  double pausedAt = 0.0, awayPending = 0.0, foregroundDt = 0.0;
  double foregroundTime = 0.0;  // the sum of the frames' foreground times
  double awayTotal = 0.0;       // the seconds of every stretch away that has ended
  // The fixed-step clock: fixedTime = fixedBase + fixedSteps * fixedDt, the
  // scaled time of the latest fixed step (counted, so that it lands on whole
  // multiples of the step without summing rounding errors).
  double fixedDt = 0.02, fixedBase = 0.0;
  std::int64_t fixedSteps = 0;
  // While a fixed step runs (Time::deltaTime reads the step's length).
  bool inFixedStep = false;
  float timeScale = 1.0f;
  // The frames' scaled time is being dropped (told once when it starts).
  bool scaledTimeDropped = false;
  int frameCount = 0;
  int targetFps = -1;
  std::int64_t endSerial = 0;
  bool realStartSet = false;
  double realStart = 0.0;
  // Screen.
  int sleepTimeout = SleepTimeout::SystemSetting;
  int width = 1280, height = 720;
  float dpi = 96.0f;
};

// What Time::CurrentFrameStamp reads: set by the frame loop as each frame
// starts (and by a reset).
void PublishFrameStamp(int frame, double seconds);

}  // namespace detail
}  // namespace engine
