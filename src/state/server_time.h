#pragma once
// The server clock. A time sync carries the server's UTC time and its local
// wall-clock time; each is kept as an offset against the client's own clock
// of the same kind (UTC against UTC, local against local), so a server in
// another time zone reads right on both. Times in milliseconds since
// 1970-01-01; the wall clock is read through engine::Clock. Both offsets
// are 0 until the first sync, and each sync replaces both.
#include <cstdint>

namespace state {

class ServerTime {
 public:
  // The sync's `time` (server UTC) and `local_time` (server local clock).
  static void Init(double serverTimeMs, double serverLocalTimeMs);
  static std::int64_t ServerOffsetMillis();
  static std::int64_t LocalOffsetMillis();
  // The client's UTC now plus the server offset.
  static std::uint64_t GetCurTime();
  // The client's local wall-clock now plus the local offset.
  static std::uint64_t GetCurLocalTime();
  static void ResetForTests();
};

}  // namespace state
