/*
 * Checks the millisecond clock readings and the printed packet lines, then the reading of network
 * settings from a key string, JSON text and a file. A hand-set clock is installed for the first
 * part, so the readings and the printed time stamps can be compared exactly. The settings checks
 * build on each other: FromJson and FromFile also fill an error string, whose full wording is
 * compared.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "net/net_config.h"
#include "net/packet.h"
#include "net/packet_log_clock.h"
#include "support/temp_dir.h"

namespace {

TEST(PacketLogClock, TicksAndPrinters) {
  // Monotonic time goes in as seconds and comes out as milliseconds, so 5.0 reads as 5000. The
  // wall time is 2024-01-01 00:00:00 UTC, and the offset of 8 * 3600 seconds makes the printed
  // lines show 08:00:00.
  engine::ManualClock clock(5.0, 1704067200000LL, 8 * 3600);
  engine::ScopedClock scoped(clock);
  EXPECT_EQ(net::PacketLogClock::GetTickCount(), 1704067200000ull);
  EXPECT_EQ(net::PacketLogClock::GetMonotonicTick(), 5000u);
  clock.SetWallMillis(1000);  // the device clock set back: time-outs do not care
  EXPECT_EQ(net::PacketLogClock::GetTickCount(), 1000u);
  EXPECT_EQ(net::PacketLogClock::GetMonotonicTick(), 5000u);
  // The extra 123 ms print as .1230, a fraction of four digits.
  clock.SetWallMillis(1704067200123LL);

  const auto packet = net::PacketHead(7, 12, 5).ToArray();
  engine::LogCapture log;
  net::PacketLogClock::PrintDataSend(packet);
  net::PacketLogClock::PrintDataRecv(packet);
  ASSERT_EQ(log.lines().size(), 4u);
  EXPECT_EQ(log.lines()[0].text, "2024-01-01 08:00:00.1230：[消息发送]，消息ID:7, 消息序号:12, 确认序号:5");
  EXPECT_EQ(log.lines()[1].text, "2024-01-01 08:00:00.1230：[发送数据], 长度:6, 内容:07 00 0C 00 05 00 ");
  EXPECT_EQ(log.lines()[2].text, "2024-01-01 08:00:00.1230：[消息接收], 消息ID:7, 消息序号:12, 确认序号:5");
  EXPECT_EQ(log.lines()[3].text, "2024-01-01 08:00:00.1230：[接收数据], 内容:07 00 0C 00 05 00 ");
  // Two bytes cannot fill the six-byte head, and the throw comes before anything is logged, so the
  // count stays at four.
  EXPECT_THROW(net::PacketLogClock::PrintDataSend(std::vector<std::uint8_t>{1, 2}), net::EndOfDataError);
  EXPECT_EQ(log.lines().size(), 4u);
}

TEST(NetConfig, SessionKeySetting) {
  // No key is built in: a configuration holds none until its settings give one.
  EXPECT_EQ(net::NetConfig().sessionKey, net::NetConfig::SessionKey{});
  auto key = net::NetConfig::ParseSessionKey("00ff10Ab20cd30EF");
  ASSERT_TRUE(key);
  EXPECT_EQ((*key)[1], 0xFF);
  EXPECT_EQ(net::NetConfig::FormatSessionKey(*key), "00FF10AB20CD30EF");
  for (const char* bad : {"", "00ff", "00ff10ab20cd30eg", "00ff10ab20cd30ef00"})
    EXPECT_FALSE(net::NetConfig::ParseSessionKey(bad)) << bad;

  std::string error;
  auto cfg = net::NetConfig::FromJson(R"({"session_key":"0102030405060708","zip_enabled":false})", &error);
  ASSERT_TRUE(cfg);
  // Each pair of digits is one byte in reading order, so the last pair, 08, lands at index 7.
  EXPECT_EQ(cfg->sessionKey[7], 8);
  EXPECT_FALSE(cfg->zipEnabled);
  cfg = net::NetConfig::FromJson(R"({"session_key":"0102030405060708"})", &error);
  ASSERT_TRUE(cfg);
  EXPECT_TRUE(cfg->zipEnabled);
  // A null key counts as present but malformed, so it gets the message about digits and not the
  // one about a missing key.
  const struct {
    const char* text;
    const char* error;
  } refused[] = {
      {"{}", "session_key is missing (16 hex digits, the key shared with the game server)"},
      {R"({"zip_enabled":true})", "session_key is missing (16 hex digits, the key shared with the game server)"},
      {R"({"session_key":"short"})", "session_key must be 16 hex digits"},
      {R"({"session_key":null})", "session_key must be 16 hex digits"},
      {"{broken", "network settings are not a JSON object"},
      {"[]", "network settings are not a JSON object"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.text);
    error.clear();
    EXPECT_FALSE(net::NetConfig::FromJson(r.text, &error));
    EXPECT_EQ(error, r.error);
  }
}

}  // namespace

namespace {

// The shipped settings give the key; a file without one names itself.
TEST(NetConfig, TheShippedSettingsGiveTheKeyAndAFileWithoutOneIsRefusedByName) {
  std::string error;
  const auto shipped = net::NetConfig::FromFile(std::string(ZQ_SOURCE_DIR) + "/data/Resources/NetConfig.json", &error);
  ASSERT_TRUE(shipped) << error;
  EXPECT_NE(shipped->sessionKey, net::NetConfig::SessionKey{});
  EXPECT_TRUE(shipped->zipEnabled);
  test_support::TempDir tmp;
  tmp.Write("NetConfig.json", "{}");
  EXPECT_FALSE(net::NetConfig::FromFile(tmp.str("NetConfig.json"), &error));
  // The reason after the path is the one FromJson gives for the same text, {}.
  EXPECT_EQ(error, "the network settings " + tmp.str("NetConfig.json") +
                       " are refused: session_key is missing (16 hex digits, the key shared with the game server)");
}

}  // namespace
