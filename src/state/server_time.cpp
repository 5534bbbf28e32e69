#include "state/server_time.h"

#include <atomic>
#include <cmath>

#include "engine/clock.h"
#include "engine/resets.h"

namespace state {

namespace {
std::atomic<std::int64_t> offset{0};

std::uint64_t NonNegative(std::int64_t v) { return v < 0 ? 0 : static_cast<std::uint64_t>(v); }
}  // namespace

void ServerTime::Init(double serverTimeMs, double localTimeMs) {
  const double d = serverTimeMs - localTimeMs;
  // A broken sync (NaN, out of range) keeps the offset it had.
  if (!std::isfinite(d) || std::fabs(d) > 9.0e15) return;
  offset = static_cast<std::int64_t>(std::llround(d));
}

std::int64_t ServerTime::OffsetMillis() { return offset; }

std::uint64_t ServerTime::GetCurTime() { return NonNegative(engine::Clock::Get().WallMillis() + offset); }

std::uint64_t ServerTime::GetCurLocalTime() {
  const auto& c = engine::Clock::Get();
  return NonNegative(c.WallMillis() + static_cast<std::int64_t>(c.UtcOffsetSeconds()) * 1000 + offset);
}

void ServerTime::ResetForTests() { offset = 0; }

namespace {
// The server clock offset.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "state::ServerTime", engine::reset_rank::kState, [] { ServerTime::ResetForTests(); }};
}  // namespace

}  // namespace state
