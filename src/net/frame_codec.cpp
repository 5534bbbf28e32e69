#include "net/frame_codec.h"

#include <algorithm>
#include <cstring>

namespace net {

FrameCodec::FrameCodec(bool zip_enabled) : zip_enabled_(zip_enabled) {}

FrameCodec::~FrameCodec() {
  if (deflate_ready_) deflateEnd(&deflate_);
  if (inflate_ready_) inflateEnd(&inflate_);
}

void FrameCodec::SetKey(std::span<const std::uint8_t> key) {
  if (!crypt_) crypt_.emplace();
  crypt_->SetKey(key);
}

bool FrameCodec::Compress(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out, std::size_t offset) {
  if (!deflate_ready_) {
    if (deflateInit(&deflate_, 6) != Z_OK) return false;
    deflate_ready_ = true;
  } else {
    deflateReset(&deflate_);
  }
  const uLong bound = deflateBound(&deflate_, static_cast<uLong>(in.size()));
  out.resize(offset + bound);
  deflate_.next_in = const_cast<Bytef*>(in.data());
  deflate_.avail_in = static_cast<uInt>(in.size());
  deflate_.next_out = out.data() + offset;
  deflate_.avail_out = static_cast<uInt>(bound);
  const int rc = deflate(&deflate_, Z_FINISH);
  if (rc != Z_STREAM_END) return false;
  out.resize(offset + deflate_.total_out);
  return true;
}

bool FrameCodec::Decompress(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out, std::string* error) {
  if (!inflate_ready_) {
    if (inflateInit(&inflate_) != Z_OK) {
      if (error) *error = "inflate could not start";
      return false;
    }
    inflate_ready_ = true;
  } else {
    inflateReset(&inflate_);
  }
  // Start from what the buffer already holds, so that a reused buffer
  // inflates in one pass without growing.
  std::size_t cap = std::max<std::size_t>({out.capacity(), in.size() * 4, 1024});
  if (cap > kMaxInflatedSize) cap = kMaxInflatedSize;
  out.resize(cap);
  inflate_.next_in = const_cast<Bytef*>(in.data());
  inflate_.avail_in = static_cast<uInt>(in.size());
  std::size_t produced = 0;
  for (;;) {
    inflate_.next_out = out.data() + produced;
    inflate_.avail_out = static_cast<uInt>(out.size() - produced);
    const int rc = inflate(&inflate_, Z_NO_FLUSH);
    produced = out.size() - inflate_.avail_out;
    if (rc == Z_STREAM_END) break;
    if (rc == Z_OK || rc == Z_BUF_ERROR) {
      if (inflate_.avail_out == 0) {
        if (out.size() >= kMaxInflatedSize) {
          // One byte more than the bound tells a body that is too large.
          std::uint8_t probe;
          inflate_.next_out = &probe;
          inflate_.avail_out = 1;
          const int more = inflate(&inflate_, Z_NO_FLUSH);
          if (more == Z_STREAM_END && inflate_.avail_out == 1) break;
          if (error) *error = "inflated body exceeds " + std::to_string(kMaxInflatedSize) + " bytes";
          out.clear();
          return false;
        }
        out.resize(std::min(out.size() * 2, kMaxInflatedSize));
        continue;
      }
      if (error) *error = "compressed body is truncated";
      out.clear();
      return false;
    }
    if (error) *error = std::string("compressed body is not a zlib stream: ") + (inflate_.msg ? inflate_.msg : "error");
    out.clear();
    return false;
  }
  out.resize(produced);
  return true;
}

bool FrameCodec::Pack(std::span<const std::uint8_t> packet, std::vector<std::uint8_t>& out, std::string* error) {
  std::uint32_t flag = 0;
  if (zip_enabled_ && packet.size() > PACKET_ZIP_MIN) {
    if (!Compress(packet, out, PH_LEN)) {
      if (error) *error = "compression failed";
      return false;
    }
    flag = PACKET_ZIP;
  } else {
    out.resize(PH_LEN + packet.size());
    if (!packet.empty()) std::memcpy(out.data() + PH_LEN, packet.data(), packet.size());
  }
  const std::size_t body = out.size() - PH_LEN;
  if (body > PACKET_MASK) {
    if (error)
      *error = "packet of " + std::to_string(packet.size()) + " bytes travels as a body of " + std::to_string(body) +
               " bytes, more than a frame can carry (65535)";
    out.clear();
    return false;
  }
  const std::uint32_t word = flag | static_cast<std::uint32_t>(body);
  out[0] = static_cast<std::uint8_t>(word);
  out[1] = static_cast<std::uint8_t>(word >> 8);
  out[2] = static_cast<std::uint8_t>(word >> 16);
  out[3] = static_cast<std::uint8_t>(word >> 24);
  if (crypt_) crypt_->Encrypt(out);
  return true;
}

FrameCodec::Word FrameCodec::ReadWord(std::uint8_t word[4]) {
  if (crypt_) crypt_->Decrpty(std::span<std::uint8_t>(word, 4));
  const std::uint32_t w = static_cast<std::uint32_t>(word[0]) | (static_cast<std::uint32_t>(word[1]) << 8) |
                          (static_cast<std::uint32_t>(word[2]) << 16) | (static_cast<std::uint32_t>(word[3]) << 24);
  Word r;
  r.length = static_cast<std::uint16_t>(w & PACKET_MASK);
  r.zipped = (w & PACKET_ZIP) != 0;
  return r;
}

bool FrameCodec::Unpack(const Word& word, std::vector<std::uint8_t>& body, std::vector<std::uint8_t>& out,
                        std::string* error) {
  if (crypt_) crypt_->Decrpty(body);
  if (!word.zipped) {
    out.swap(body);
    return true;
  }
  return Decompress(body, out, error);
}

}  // namespace net
