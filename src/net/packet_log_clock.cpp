/*
 * Reads the engine's clock as whole milliseconds or local time text, and logs packets with it.
 * Both printers parse the head before logging, so a packet that is too short throws before any
 * line is written.
 */
#include "net/packet_log_clock.h"

#include <chrono>
#include <cstdio>

#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "net/packet.h"

namespace net {

std::uint64_t PacketLogClock::GetTickCount() {
  const std::int64_t ms = engine::Clock::Get().WallMillis();
  // A clock set before 1970 gives 0; casting the negative value would wrap to a huge tick.
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

std::uint64_t PacketLogClock::GetMonotonicTick() {
  const double s = engine::Clock::Get().Monotonic();
  // The fraction is cut, not rounded: 1.2349 s gives 1234.
  return s <= 0 ? 0 : static_cast<std::uint64_t>(s * 1000.0);
}

std::string PacketLogClock::LocalTimestamp() {
  const auto& clock = engine::Clock::Get();
  // The offset is added up front, so the UTC calendar arithmetic below yields local fields.
  const std::int64_t local_ms = clock.WallMillis() + static_cast<std::int64_t>(clock.UtcOffsetSeconds()) * 1000;
  using namespace std::chrono;
  const sys_time<milliseconds> t{milliseconds{local_ms}};
  // floor goes to the earlier midnight even for times before 1970, so t - day stays within 0 to 24
  // hours.
  const auto day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss<milliseconds> hms{t - day};
  char buf[40];
  // The last field has four digits but only millisecond precision: 7 ms is scaled to 70 and
  // printed as 0070.
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d.%04d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()), static_cast<int>(hms.subseconds().count() * 10));
  return buf;
}

std::string PacketLogClock::HexDump(std::span<const std::uint8_t> bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  // Three characters per byte, the separator included, so the dump ends with a space: 1F 0A
  // becomes "1F 0A ".
  s.reserve(bytes.size() * 3);
  for (auto b : bytes) {
    s.push_back(digits[b >> 4]);
    s.push_back(digits[b & 15]);
    s.push_back(' ');
  }
  return s;
}

void PacketLogClock::PrintDataSend(std::span<const std::uint8_t> bytes) {
  PacketHead head;
  head.ParseFromArray(bytes);
  engine::Debug::Log(LocalTimestamp() + "：[消息发送]，消息ID:" + std::to_string(head._id) +
                     ", 消息序号:" + std::to_string(head._seq) + ", 确认序号:" + std::to_string(head._ack));
  // The timestamp is taken anew, so the two lines may differ slightly in time.
  engine::Debug::Log(LocalTimestamp() + "：[发送数据], 长度:" + std::to_string(bytes.size()) + ", 内容:" +
                     HexDump(bytes));
}

void PacketLogClock::PrintDataRecv(std::span<const std::uint8_t> bytes) {
  PacketHead head;
  head.ParseFromArray(bytes);
  engine::Debug::Log(LocalTimestamp() + "：[消息接收], 消息ID:" + std::to_string(head._id) +
                     ", 消息序号:" + std::to_string(head._seq) + ", 确认序号:" + std::to_string(head._ack));
  engine::Debug::Log(LocalTimestamp() + "：[接收数据], 内容:" + HexDump(bytes));
}

}  // namespace net
