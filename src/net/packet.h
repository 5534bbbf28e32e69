#pragma once
// The 6-byte packet head (message id, sequence, acknowledgement; unsigned
// 16-bit little-endian each) and a packet: head plus encoded message body.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace net {

// Raised when a packet or head is read from fewer bytes than it needs.
class EndOfDataError : public std::runtime_error {
 public:
  EndOfDataError() : std::runtime_error("unexpected end of packet data") {}
};

class PacketHead {
 public:
  static constexpr int Length = 6;

  PacketHead() = default;
  PacketHead(std::uint16_t id, std::uint16_t seq, std::uint16_t ack) : _id(id), _seq(seq), _ack(ack) {}

  std::vector<std::uint8_t> ToArray() const;
  void WriteTo(std::uint8_t out[6]) const;
  // Reads id, seq and ack in that order from the first 6 bytes; throws
  // EndOfDataError when fewer are given (fields read before the end keep
  // their new values).
  void ParseFromArray(std::span<const std::uint8_t> data);

  std::uint16_t _id = 0;
  std::uint16_t _seq = 0;
  std::uint16_t _ack = 0;
};

class PacketData {
 public:
  // One whole received packet: head from bytes 0-5, body the rest.
  explicit PacketData(std::span<const std::uint8_t> data);
  PacketData(const PacketHead& head, std::vector<std::uint8_t> body)
      : _head(head), _body(std::move(body)) {}

  int Length() const { return static_cast<int>(_body.size()) + PacketHead::Length; }
  // The head as it is now, then the body.
  std::vector<std::uint8_t> ToArray() const;
  void WriteTo(std::vector<std::uint8_t>& out) const;

  PacketHead _head;
  std::vector<std::uint8_t> _body;
};

}  // namespace net
