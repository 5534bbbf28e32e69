#pragma once
// How long the scheduler waits. Every wait of a scene switch, of its loading
// transition and of a scene load ends by itself after a limit of unscaled
// frame time, so that a panel that never arrives, a fade that never calls
// back or a bundle that never comes cannot hold the scheduler for ever.
// Time the app spends in the background is no waiting time: the limit runs
// on the engine's foreground time (Time::foregroundTimeAsDouble), which
// leaves out the time away that the first frame after a resume lasts.
#include <string>

namespace scenes {

inline constexpr float kDefaultWaitTimeLimit = 60.0f;

// Seconds of unscaled time a wait may last (at least 0).
float WaitTimeLimit();
void SetWaitTimeLimit(float seconds);

// The end of a wait that starts now: the limit later, or `times` the limit
// for a wait that backs up waits of their own (so that theirs report first).
class Deadline {
 public:
  static Deadline FromNow(float times = 1.0f);
  bool Passed() const;

 private:
  double at_ = 0.0;
};

// What a wait that ran out is reported as: "<what> did not end within
// <limit> s".
std::string WaitTimedOutText(const std::string& what);
// Its error line: "[SceneLoad] " and that text.
void LogWaitTimedOut(const std::string& what);

}  // namespace scenes
