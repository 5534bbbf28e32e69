#pragma once
// A bare client of the game-server protocol for tests that drive a server
// packet by packet: the client's own TCP connection and frame codec, with
// the packet head's numbers in the test's hands (each send takes the next
// sequence number unless one is given, and acknowledges the last sequence
// received). Waits are bounded polls, never measures.
#include <google/protobuf/message.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/net_config.h"
#include "net/packet.h"
#include "net/packet_serializer.h"
#include "net/tcp_client.h"
#include "support/shipped_session_key.h"

namespace test_support {

class WireClient {
 public:
  struct Packet {
    net::PacketHead head;
    std::vector<std::uint8_t> body;
  };

  explicit WireClient(int port, net::NetConfig::SessionKey key = ShippedSessionKey())
      : tcp_("127.0.0.1", port, true) {
    tcp_.SetKey(key);
  }

  bool Connect() { return tcp_.Connect(); }
  void Close() { tcp_.Close(); }
  bool Connected() const { return tcp_.Connected(); }

  // Sends with the next sequence number; the number it took.
  std::uint16_t Send(std::uint16_t id, const google::protobuf::Message& m) {
    return SendAs(id, m, ++sendSeq);
  }
  // Sends under a chosen sequence number, leaving the counter as it is.
  std::uint16_t SendAs(std::uint16_t id, const google::protobuf::Message& m, std::uint16_t seq) {
    auto body = net::PacketSerializer::Serialize(m);
    net::PacketData p(net::PacketHead(id, seq, recvSeq), body ? *body : std::vector<std::uint8_t>{});
    tcp_.Send(p.ToArray());
    return seq;
  }
  void SendRaw(std::vector<std::uint8_t> packet) { tcp_.Send(packet); }

  // The next received packet of this id (packets of other ids that come
  // first are kept for later calls); none after the bound.
  std::optional<Packet> Next(std::uint16_t id, std::chrono::milliseconds bound = std::chrono::seconds(3)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    for (;;) {
      for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (it->head._id != id) continue;
        Packet p = std::move(*it);
        pending_.erase(it);
        return p;
      }
      if (!Pull() && std::chrono::steady_clock::now() > end) return std::nullopt;
    }
  }
  template <class M>
  std::unique_ptr<M> Await(std::uint16_t id, std::chrono::milliseconds bound = std::chrono::seconds(3)) {
    auto p = Next(id, bound);
    if (!p) return nullptr;
    return net::PacketSerializer::Deserialize<M>(p->body);
  }
  // The ids received so far and not yet taken, in arrival order, after
  // waiting (bounded) for the packet of id `until`.
  std::vector<std::uint16_t> IdsUntil(std::uint16_t until, std::chrono::milliseconds bound = std::chrono::seconds(3)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    auto has = [&] {
      for (const auto& p : pending_)
        if (p.head._id == until) return true;
      return false;
    };
    while (!has() && (Pull() || std::chrono::steady_clock::now() <= end)) {
    }
    std::vector<std::uint16_t> ids;
    for (const auto& p : pending_) ids.push_back(p.head._id);
    return ids;
  }
  void Forget() { pending_.clear(); }

  std::uint16_t sendSeq = 0;  // the last sequence number sent
  std::uint16_t recvSeq = 0;  // the last sequence number received
  std::uint16_t lastAck = 0;  // the acknowledgement of the last packet received

 private:
  // Takes one packet from the connection into pending_; false when none came.
  bool Pull() {
    std::vector<std::uint8_t> raw;
    if (!tcp_.DequeuePacket(raw)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return false;
    }
    if (raw.size() < static_cast<std::size_t>(net::PacketHead::Length)) return true;
    net::PacketData d(raw);
    recvSeq = d._head._seq;
    lastAck = d._head._ack;
    pending_.push_back({d._head, std::move(d._body)});
    return true;
  }

  net::TcpClient tcp_;
  std::deque<Packet> pending_;
};

}  // namespace test_support
