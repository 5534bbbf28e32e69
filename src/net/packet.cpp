/*
 * Converts packet heads and whole packets to and from bytes, low byte first whatever the machine's
 * own byte order. The vector-returning forms size a buffer and delegate to WriteTo.
 */
#include "net/packet.h"

namespace net {

namespace {
std::uint16_t ReadU16(std::span<const std::uint8_t> d, std::size_t at) {
  if (d.size() < at + 2) throw EndOfDataError();
  // Bytes 34 12 (hex) read as 0x1234.
  return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}
}  // namespace

void PacketHead::WriteTo(std::uint8_t out[6]) const {
  out[0] = static_cast<std::uint8_t>(_id);
  out[1] = static_cast<std::uint8_t>(_id >> 8);
  out[2] = static_cast<std::uint8_t>(_seq);
  out[3] = static_cast<std::uint8_t>(_seq >> 8);
  out[4] = static_cast<std::uint8_t>(_ack);
  out[5] = static_cast<std::uint8_t>(_ack >> 8);
}

std::vector<std::uint8_t> PacketHead::ToArray() const {
  std::vector<std::uint8_t> out(Length);
  WriteTo(out.data());
  return out;
}

void PacketHead::ParseFromArray(std::span<const std::uint8_t> data) {
  _id = ReadU16(data, 0);
  _seq = ReadU16(data, 2);
  _ack = ReadU16(data, 4);
}

PacketData::PacketData(std::span<const std::uint8_t> data) {
  // Must come first: it throws for fewer than 6 bytes, which keeps the body's start offset below
  // within the data.
  _head.ParseFromArray(data);
  _body.assign(data.begin() + PacketHead::Length, data.end());
}

void PacketData::WriteTo(std::vector<std::uint8_t>& out) const {
  // Sized before either write, since both copy into existing elements; a reused vector keeps its
  // capacity.
  out.resize(static_cast<std::size_t>(Length()));
  _head.WriteTo(out.data());
  std::copy(_body.begin(), _body.end(), out.begin() + PacketHead::Length);
}

std::vector<std::uint8_t> PacketData::ToArray() const {
  std::vector<std::uint8_t> out;
  WriteTo(out);
  return out;
}

}  // namespace net
