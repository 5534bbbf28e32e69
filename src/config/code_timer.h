#pragma once
// Measures a piece of code for developers: wall time and the calling
// thread's processor time, in total and per run, written to the log.
#include <cstdint>
#include <functional>
#include <string>

namespace config {

class IAction {
 public:
  virtual ~IAction() = default;
  virtual void Action() = 0;
};

class CodeTimer {
 public:
  using ActionDelegate = std::function<void()>;

  // Runs the action `iteration` times and logs the measurement. Nothing
  // happens for an empty name or no action; an iteration count below 1
  // runs nothing and reports per-run figures of 0.
  static void Time(const std::string& name, std::int32_t iteration, const ActionDelegate& action);
  static void Time(const std::string& name, std::int32_t iteration, IAction* action);

  // A running stopwatch and its ticket; StopTime stops and forgets it.
  static std::int32_t StartTime(const std::string& name);
  static void StopTime(std::int32_t ticket, const std::string& name);
  static std::size_t RunningCount();

  // Processor time of the calling thread in 100-nanosecond units.
  static std::int64_t GetCurrentThreadTimes();
};

}  // namespace config
