#include "sdk/publisher/local_ticks.h"

#include "engine/core/clock.h"

namespace sdk {

namespace {
// Ticks from 0001-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochTicks = 621355968000000000LL;
}  // namespace

std::int64_t LocalTicks() {
  const engine::Clock& c = engine::Clock::Get();
  const std::int64_t localMs = c.WallMillis() + static_cast<std::int64_t>(c.UtcOffsetSeconds()) * 1000;
  return kUnixEpochTicks + localMs * 10000;
}

std::string LocalTicksText() { return std::to_string(LocalTicks()); }

}  // namespace sdk
