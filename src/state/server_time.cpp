#include "state/server_time.h"

#include <atomic>
#include <cmath>

#include "engine/core/clock.h"
#include "engine/core/resets.h"

namespace state {

namespace {
std::atomic<std::int64_t> serverOffset{0};
std::atomic<std::int64_t> localOffset{0};

// The device's clocks with their fractions of a millisecond: an offset or a
// reading is truncated once, after the sum.
double UtcNow() { return engine::Clock::Get().WallMillisExact(); }
double LocalNow() {
  const auto& c = engine::Clock::Get();
  return c.WallMillisExact() + static_cast<double>(c.UtcOffsetSeconds()) * 1000.0;
}

// The difference truncated toward zero; a broken value (NaN, out of the
// 64-bit range) keeps the offset it had.
void Take(std::atomic<std::int64_t>& offset, double difference) {
  if (!std::isfinite(difference) || std::fabs(difference) > 9.0e15) return;
  offset = static_cast<std::int64_t>(std::trunc(difference));
}

// A clock before the epoch reads as the epoch.
std::uint64_t Read(double now, std::int64_t offset) {
  const double t = now + static_cast<double>(offset);
  return t <= 0.0 ? 0u : static_cast<std::uint64_t>(t);
}
}  // namespace

void ServerTime::Init(double serverTimeMs, double serverLocalTimeMs) {
  Take(serverOffset, serverTimeMs - UtcNow());
  Take(localOffset, serverLocalTimeMs - LocalNow());
}

std::int64_t ServerTime::ServerOffsetMillis() { return serverOffset; }
std::int64_t ServerTime::LocalOffsetMillis() { return localOffset; }

std::uint64_t ServerTime::GetCurTime() { return Read(UtcNow(), serverOffset); }
std::uint64_t ServerTime::GetCurLocalTime() { return Read(LocalNow(), localOffset); }

void ServerTime::ResetForTests() {
  serverOffset = 0;
  localOffset = 0;
}

namespace {
// The server clock offsets.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "state::ServerTime", engine::reset_rank::kState, [] { ServerTime::ResetForTests(); }};
}  // namespace

}  // namespace state
