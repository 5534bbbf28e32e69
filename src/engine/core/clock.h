#pragma once
// The only door to the wall clock and the monotonic clock. Tests install a
// ManualClock so that time-outs, dates and frame timing are deterministic.
#include <atomic>
#include <cmath>
#include <cstdint>

namespace engine {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since an arbitrary start; never goes backwards.
  virtual double Monotonic() const = 0;
  // Milliseconds since 1970-01-01 UTC (the device clock; may jump).
  virtual std::int64_t WallMillis() const = 0;
  // The same reading with its fraction of a millisecond.
  virtual double WallMillisExact() const = 0;
  // Local time zone offset from UTC in seconds at the current wall time.
  virtual int UtcOffsetSeconds() const = 0;

  static const Clock& Get();
  // Installs a clock (not owned); nullptr restores the system clock.
  static void Set(const Clock* clock);
};

class SystemClock final : public Clock {
 public:
  double Monotonic() const override;
  std::int64_t WallMillis() const override;
  double WallMillisExact() const override;
  int UtcOffsetSeconds() const override;
};

// A clock that moves only when told to. Safe to read from other threads.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(double monotonic = 0.0, std::int64_t wall_ms = 1767225600000LL /*2026-01-01*/,
                       int utc_offset = 0)
      : mono_(monotonic), wall_(wall_ms), offset_(utc_offset) {}
  double Monotonic() const override { return mono_.load(); }
  std::int64_t WallMillis() const override { return wall_.load(); }
  double WallMillisExact() const override { return static_cast<double>(wall_.load()) + fraction_.load(); }
  int UtcOffsetSeconds() const override { return offset_.load(); }

  void Advance(double seconds) {
    mono_.store(mono_.load() + seconds);
    wall_.store(wall_.load() + static_cast<std::int64_t>(seconds * 1000.0));
  }
  void SetWallMillis(std::int64_t ms) {
    wall_.store(ms);
    fraction_.store(0.0);
  }
  // A reading with a fraction: WallMillis gives its whole milliseconds
  // (rounded down), WallMillisExact the reading itself.
  void SetWallMillisExact(double ms) {
    const double whole = std::floor(ms);
    wall_.store(static_cast<std::int64_t>(whole));
    fraction_.store(ms - whole);
  }
  void SetUtcOffset(int seconds) { offset_.store(seconds); }

 private:
  std::atomic<double> mono_;
  std::atomic<std::int64_t> wall_;
  std::atomic<double> fraction_{0.0};  // of the wall clock's millisecond, in [0, 1)
  std::atomic<int> offset_;
};

// Installs a clock for the life of the scope.
class ScopedClock {
 public:
  explicit ScopedClock(const Clock& c) { Clock::Set(&c); }
  ~ScopedClock() { Clock::Set(nullptr); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace engine
