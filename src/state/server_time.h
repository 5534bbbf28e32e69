#pragma once
// The server clock: the device's clock plus the offset taken at the last
// time sync (0 before the first). Times in milliseconds; the wall clock is
// read through engine::Clock.
#include <cstdint>

namespace state {

class ServerTime {
 public:
  // The sync's server time and the client time it answers (both ms UTC).
  static void Init(double serverTimeMs, double localTimeMs);
  static std::int64_t OffsetMillis();
  // UTC now plus the offset.
  static std::uint64_t GetCurTime();
  // The device's local time (UTC shifted by its zone) plus the offset.
  static std::uint64_t GetCurLocalTime();
  static void ResetForTests();
};

}  // namespace state
