#include "net/frame_codec.h"

#include <algorithm>
#include <cstring>

namespace net {

FrameCodec::FrameCodec(bool zip_enabled) : zip_enabled_(zip_enabled) {}

FrameCodec::~FrameCodec() {
  if (deflate_ready_) deflateEnd(&deflate_);
  if (deflater_) libdeflate_free_compressor(deflater_);
  if (inflater_) libdeflate_free_decompressor(inflater_);
}

void FrameCodec::SetKey(std::span<const std::uint8_t> key) {
  if (!crypt_) crypt_.emplace();
  crypt_->SetKey(key);
}

bool FrameCodec::Compress(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out, std::size_t offset) {
  if (in.size() >= kLibdeflateMin) {
    if (!deflater_) deflater_ = libdeflate_alloc_compressor(6);
    if (!deflater_) return false;
    const std::size_t bound = libdeflate_zlib_compress_bound(deflater_, in.size());
    out.resize(offset + bound);
    const std::size_t n = libdeflate_zlib_compress(deflater_, in.data(), in.size(), out.data() + offset, bound);
    if (n == 0) return false;
    out.resize(offset + n);
    return true;
  }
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
  // Frames arrive whole, so one-shot inflation serves and libdeflate does it
  // at about twice zlib's speed; the stream format is the same.
  if (!inflater_) {
    inflater_ = libdeflate_alloc_decompressor();
    if (!inflater_) {
      if (error) *error = "inflate could not start";
      out.clear();
      return false;
    }
  }
  // The body does not say how large it inflates: start from what the codec's
  // buffer already holds (a reused buffer inflates in one pass), grow on
  // shortage. The guess is not the packet's: the packet is copied out at its
  // size, so a small one does not hold the guess's room for as long as it
  // waits to be handled (a 200-byte packet held 1 KiB).
  std::vector<std::uint8_t>& buf = inflated_;
  std::size_t cap = std::max<std::size_t>({buf.capacity(), in.size() * 4, 1024});
  if (cap > kMaxInflatedSize) cap = kMaxInflatedSize;
  // Past its kept room the buffer goes once used, so that one large body
  // does not hold its room for the connection's life.
  struct Trim {
    std::vector<std::uint8_t>& b;
    ~Trim() {
      if (b.capacity() > kKeptInflateRoom) std::vector<std::uint8_t>().swap(b);
    }
  } trim{buf};
  for (;;) {
    buf.resize(cap);
    std::size_t produced = 0;
    const libdeflate_result rc =
        libdeflate_zlib_decompress(inflater_, in.data(), in.size(), buf.data(), buf.size(), &produced);
    if (rc == LIBDEFLATE_SUCCESS) {
      out.assign(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(produced));
      return true;
    }
    if (rc == LIBDEFLATE_INSUFFICIENT_SPACE && cap < kMaxInflatedSize) {
      cap = std::min(cap * 2, kMaxInflatedSize);
      continue;
    }
    if (error) {
      *error = rc == LIBDEFLATE_INSUFFICIENT_SPACE
                   ? "inflated body exceeds " + std::to_string(kMaxInflatedSize) + " bytes"
                   : std::string("compressed body is not a whole zlib stream");
    }
    out.clear();
    return false;
  }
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

bool FrameCodec::Fits(std::span<const std::uint8_t> packet, std::string* error) {
  std::size_t body = packet.size();
  if (zip_enabled_ && packet.size() > PACKET_ZIP_MIN) {
    std::vector<std::uint8_t> zipped;
    if (!Compress(packet, zipped, 0)) {
      if (error) *error = "compression failed";
      return false;
    }
    body = zipped.size();
  }
  if (body <= PACKET_MASK) return true;
  if (error)
    *error = "packet of " + std::to_string(packet.size()) + " bytes travels as a body of " + std::to_string(body) +
             " bytes, more than a frame can carry (65535)";
  return false;
}

FrameCodec::Word FrameCodec::ReadWord(std::uint8_t word[4]) {
  if (crypt_) crypt_->Decrpty(std::span<std::uint8_t>(word, 4));
  const std::uint32_t w = static_cast<std::uint32_t>(word[0]) | (static_cast<std::uint32_t>(word[1]) << 8) |
                          (static_cast<std::uint32_t>(word[2]) << 16) | (static_cast<std::uint32_t>(word[3]) << 24);
  Word r;
  r.length = static_cast<std::uint16_t>(w & PACKET_MASK);
  r.zipped = (w & PACKET_ZIP) != 0;
  r.wellFormed = (w & ~(PACKET_MASK | PACKET_ZIP)) == 0;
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
