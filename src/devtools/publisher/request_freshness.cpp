#include "devtools/publisher/request_freshness.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/clock.h"

namespace devtools {

namespace {

// Ticks from the year 1 to 1970-01-01.
constexpr std::int64_t kTicksAt1970 = 621'355'968'000'000'000LL;
constexpr std::int64_t kTicksPerMilli = 10'000;

std::string SecondsText(double s) {
  const long long whole = std::llround(s);
  return whole % 60 == 0 ? std::to_string(whole / 60) + " minutes" : std::to_string(whole) + " seconds";
}

}  // namespace

std::int64_t LocalTicksNow() {
  const engine::Clock& c = engine::Clock::Get();
  const std::int64_t localMillis = c.WallMillis() + static_cast<std::int64_t>(c.UtcOffsetSeconds()) * 1000;
  return kTicksAt1970 + localMillis * kTicksPerMilli;
}

bool RequestFreshness::Covers(const std::string& path) {
  return path == "/init" || path == "/user/signin" || path == "/user/normalsignup" || path == "/user/signout";
}

void RequestFreshness::Forget(std::int64_t before) {
  while (!byStamp_.empty() && byStamp_.begin()->first < before) {
    seen_.erase(byStamp_.begin()->second);
    byStamp_.erase(byStamp_.begin());
  }
}

bool RequestFreshness::Admit(const std::string& path, const std::string& sign, const std::string& stamp,
                             std::int64_t now, std::string* why) {
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  std::int64_t at = 0;
  const auto [end, ec] = std::from_chars(stamp.data(), stamp.data() + stamp.size(), at);
  if (stamp.empty() || ec != std::errc() || end != stamp.data() + stamp.size() || at < 0)
    return fail("the time stamp is not a count of ticks");
  const auto window = static_cast<std::int64_t>(windowSeconds_ * static_cast<double>(kTicksPerSecond));
  if (at < now - window || at > now + window)
    return fail("the time stamp is more than " + SecondsText(windowSeconds_) + " away from the server time");
  // What has left the window is refused by its stamp already.
  Forget(now - window);
  auto key = std::make_pair(path, sign);
  if (seen_.count(key)) return fail("the request was taken before (a replay)");
  if (at <= floor_) return fail("the time stamp is older than the requests the server still tells replays of");
  while (!byStamp_.empty() && seen_.size() >= maxKept_) {
    floor_ = std::max(floor_, byStamp_.begin()->first);
    seen_.erase(byStamp_.begin()->second);
    byStamp_.erase(byStamp_.begin());
  }
  if (maxKept_ == 0) return true;
  seen_.insert(key);
  byStamp_.emplace(at, std::move(key));
  return true;
}

}  // namespace devtools
