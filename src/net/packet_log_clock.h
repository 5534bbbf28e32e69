#pragma once
// The network layer's clocks and packet printers.
#include <cstdint>
#include <span>
#include <string>

namespace net {

class PacketLogClock {
 public:
  // Whole milliseconds since 1970-01-01 UTC by the device clock.
  static std::uint64_t GetTickCount();
  // Whole milliseconds of the monotonic clock: every time-out of the
  // connection attempts, the heartbeat and the login steps is measured on
  // it, so a change of the device clock neither stalls nor cuts a session.
  static std::uint64_t GetMonotonicTick();

  // Two log lines each: the head's numbers, then the bytes in hex. Throw
  // EndOfDataError (nothing logged) for fewer than 6 bytes.
  static void PrintDataSend(std::span<const std::uint8_t> bytes);
  static void PrintDataRecv(std::span<const std::uint8_t> bytes);

  // "yyyy-MM-dd HH:mm:ss.ffff" of the current local wall-clock time.
  static std::string LocalTimestamp();
  static std::string HexDump(std::span<const std::uint8_t> bytes);
};

}  // namespace net
