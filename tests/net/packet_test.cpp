/*
 * Pins the byte layout of packets and the dispatch of packet bodies to handlers by id. Packets are
 * written out and parsed back to show that both directions agree, and short input is shown to
 * throw. The handler registry is static and outlives a test, so the factory test clears it on
 * entry and on exit.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/debug.h"
#include "net/packet.h"
#include "net/packet_handler.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(PacketData, LayoutIsThreeLittleEndianNumbersThenTheBody) {
  net::PacketData p(net::PacketHead(4, 0x0102, 0), Bytes{0xAA, 0xBB, 0xCC});
  EXPECT_EQ(p.ToArray(), (Bytes{0x04, 0x00, 0x02, 0x01, 0x00, 0x00, 0xAA, 0xBB, 0xCC}));
  EXPECT_EQ(p.Length(), 9);
  EXPECT_EQ(net::PacketHead::Length, 6);
  EXPECT_EQ(net::PacketHead(0xFFFF, 0xFFFF, 0xFFFF).ToArray(), Bytes(6, 0xFF));

  // The head is held by the packet: a new sequence shows in the next ToArray.
  p._head._seq = 7;
  // Index 2 is the low byte of the sequence, right after the two id bytes.
  EXPECT_EQ(p.ToArray()[2], 7);
  EXPECT_EQ(p._body, (Bytes{0xAA, 0xBB, 0xCC}));
}

TEST(PacketData, ParsesWhatItWritesAndNeedsSixBytes) {
  const Bytes cases[] = {
      {1, 0, 2, 0, 3, 0},                     // exactly a head: empty body
      {0x01, 0x80, 0xFF, 0xFF, 0, 0, 9, 9},   // unsigned numbers
      {7, 0, 12, 0, 5, 0, 1, 2, 3, 4, 5, 6},  // body
  };
  for (const auto& c : cases) {
    net::PacketData p(c);
    EXPECT_EQ(p.ToArray(), c);
    EXPECT_EQ(p.Length(), static_cast<int>(c.size()));
  }
  net::PacketData unsigned_case(cases[1]);
  // The bytes 01 80 make 0x8001, which a signed 16-bit read would turn negative.
  EXPECT_EQ(unsigned_case._head._id, 32769);
  EXPECT_TRUE(net::PacketData(cases[0])._body.empty());

  EXPECT_THROW(net::PacketData(Bytes{1, 2, 3, 4, 5}), net::EndOfDataError);
  net::PacketHead h;
  EXPECT_THROW(h.ParseFromArray(Bytes{9, 0, 8}), net::EndOfDataError);
  EXPECT_EQ(h._id, 9);  // read before the end
  // Parsing a head takes the first six bytes and accepts the two left over.
  h.ParseFromArray(Bytes{1, 0, 2, 0, 3, 0, 4, 0});
  EXPECT_EQ(h._ack, 3);
}

class Recorder : public net::PacketHandler {
 public:
  Recorder(std::uint16_t id, std::vector<std::pair<int, std::size_t>>* calls, int tag)
      : PacketHandler(id), calls_(calls), tag_(tag) {}
  void OnMessage(std::span<const std::uint8_t> body) override { calls_->push_back({tag_, body.size()}); }

 private:
  std::vector<std::pair<int, std::size_t>>* calls_;
  int tag_;
};

TEST(PacketHandlerFactory, LastRegisteredHandlerServesItsIdAndUnknownIdsAreLogged) {
  net::PacketHandlerFactory::Clear();
  std::vector<std::pair<int, std::size_t>> calls;
  // Constructing a handler registers it, and the second one for id 30 replaces the first, so the
  // count stays at one.
  new Recorder(30, &calls, 1);
  new Recorder(30, &calls, 2);
  EXPECT_EQ(net::PacketHandlerFactory::Count(), 1u);

  const Bytes body{1, 2, 3};
  net::PacketHandlerFactory::Process(30, {});
  net::PacketHandlerFactory::Process(30, body);
  net::PacketHandlerFactory::Process(30, body);
  EXPECT_EQ(calls, (std::vector<std::pair<int, std::size_t>>{{2, 0}, {2, 3}, {2, 3}}));

  engine::LogCapture log;
  net::PacketHandlerFactory::Process(0, body);
  net::PacketHandlerFactory::Process(65535, body);
  EXPECT_TRUE(log.Contains("[消息处理]消息未处理，消息ID = 0"));
  EXPECT_TRUE(log.Contains("[消息处理]消息未处理，消息ID = 65535"));
  EXPECT_EQ(calls.size(), 3u);
  // The handlers hold a pointer to the local calls vector, so none may stay registered once it is
  // gone.
  net::PacketHandlerFactory::Clear();
}

}  // namespace
