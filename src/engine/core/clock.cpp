/*
 * Hands out the installed clock, or the system clock when none is installed.
 */
#include "engine/core/clock.h"

#include <chrono>
#include <ctime>

namespace engine {
namespace {
SystemClock g_system;
// Not owned: an installed clock must outlive its use through Get.
std::atomic<const Clock*> g_clock{nullptr};
}  // namespace

const Clock& Clock::Get() {
  const Clock* c = g_clock.load(std::memory_order_acquire);
  return c ? *c : g_system;
}

// Pairs with the acquire load in Get, so a thread that sees the new clock sees it fully built.
void Clock::Set(const Clock* clock) { g_clock.store(clock, std::memory_order_release); }

double SystemClock::Monotonic() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t SystemClock::WallMillis() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

double SystemClock::WallMillisExact() const {
  using namespace std::chrono;
  return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

int SystemClock::UtcOffsetSeconds() const {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Includes daylight saving time; UTC+2 gives 7200.
  return static_cast<int>(local.tm_gmtoff);
}

}  // namespace engine
