#pragma once
// The publisher server's freshness check of the signed requests that carry
// a time stamp ("_": the device's local time in ticks of 100 ns since the
// year 1, which the server compares with its own local time, the devices it
// serves sharing its zone): the stamp lies within a window around the
// server's clock, and the request's signature has not been taken before
// within that window. The record of taken signatures is bounded: past its
// size the oldest goes, and a stamp no newer than the oldest one gone is
// refused, since a replay of it could no longer be told. The server's
// clock is engine::Clock, so tests drive it as they drive the client's.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace devtools {

// The server's local time now, in the requests' ticks.
std::int64_t LocalTicksNow();

class RequestFreshness {
 public:
  static constexpr std::int64_t kTicksPerSecond = 10'000'000;

  RequestFreshness(double windowSeconds, std::size_t maxKept) : windowSeconds_(windowSeconds), maxKept_(maxKept) {}

  // The endpoints whose signature covers a time stamp.
  static bool Covers(const std::string& path);
  // Whether the request to `path` signed `sign` under the time stamp text
  // `stamp` is taken at `now` (ticks); a taken one is recorded. `why` says
  // why not.
  bool Admit(const std::string& path, const std::string& sign, const std::string& stamp, std::int64_t now,
             std::string* why);
  // Signatures kept.
  std::size_t kept() const { return seen_.size(); }

 private:
  void Forget(std::int64_t before);

  double windowSeconds_;
  std::size_t maxKept_;
  std::set<std::pair<std::string, std::string>> seen_;                   // (path, signature)
  std::multimap<std::int64_t, std::pair<std::string, std::string>> byStamp_;  // stamp -> (path, signature)
  std::int64_t floor_ = 0;  // no stamp at or below this is taken
};

}  // namespace devtools
