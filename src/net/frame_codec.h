#pragma once
// The frame format shared by the client and the test server: a 4-byte
// little-endian frame word (bits 0-15 body length, bit 30 "compressed"),
// then the body; the whole frame enciphered with the sender's keystream once
// a key is set. Bodies over 128 bytes are compressed (a zlib stream, level 6)
// when compression is on.
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/crypt.h"

namespace net {

class FrameCodec {
 public:
  static constexpr int PH_LEN = 4;
  static constexpr std::size_t PACKET_ZIP_MIN = 128;
  static constexpr std::uint32_t PACKET_ZIP = 0x40000000u;
  static constexpr std::uint32_t PACKET_MASK = 0xFFFFu;
  static constexpr std::size_t TRUNK_SIZE = 65536;
  // A compressed body never inflates past this; larger ones are dropped.
  static constexpr std::size_t kMaxInflatedSize = 16u << 20;
  // From this size on a body is compressed by libdeflate (the same zlib
  // stream format, made in one call: 1.4x zlib's speed at 512 bytes, 3x at
  // 4 KiB, 5x at 60 KiB); below, zlib's reused stream is faster, because
  // libdeflate's fixed set-up cost dominates small bodies.
  static constexpr std::size_t kLibdeflateMin = 512;

  explicit FrameCodec(bool zip_enabled);
  ~FrameCodec();
  FrameCodec(const FrameCodec&) = delete;
  FrameCodec& operator=(const FrameCodec&) = delete;

  bool zipEnabled() const { return zip_enabled_; }
  // Creates the cipher pair on first use and restarts both keystreams.
  void SetKey(std::span<const std::uint8_t> key);
  bool keyed() const { return crypt_.has_value(); }

  // Frames one packet into out (compressing and enciphering). Returns false,
  // with error set, when the body cannot be described by the frame word
  // (over 65,535 bytes as it would travel); nothing is enciphered then, so
  // the keystream stays in step.
  bool Pack(std::span<const std::uint8_t> packet, std::vector<std::uint8_t>& out, std::string* error);
  // Whether Pack would frame the packet (it compresses as Pack does, and
  // touches no keystream); error set when not.
  bool Fits(std::span<const std::uint8_t> packet, std::string* error);

  struct Word {
    std::uint16_t length = 0;
    bool zipped = false;
    // No bit is set besides the length and the flag (a frame word enciphered
    // with another key has some set, but for one word in 32,768).
    bool wellFormed = true;
  };
  // Deciphers a received frame word in place and reads it.
  Word ReadWord(std::uint8_t word[4]);
  // Deciphers a received body in place and, when flagged, inflates it into
  // out (else out takes the body). An inflated body takes out's room when
  // it fits, else a room of just its size. False, with error set, when a flagged
  // body does not inflate or inflates past kMaxInflatedSize.
  bool Unpack(const Word& word, std::vector<std::uint8_t>& body, std::vector<std::uint8_t>& out,
              std::string* error);

  // Enciphers bytes with the sending keystream (when keyed), for frames
  // that a test tool builds by hand.
  void EncryptRaw(std::span<std::uint8_t> bytes) {
    if (crypt_) crypt_->Encrypt(bytes);
  }

  // The compression steps on their own (zlib streams both ways), also used
  // by the test server to build frames by hand. Compress appends the stream
  // to out from offset on.
  bool Compress(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out, std::size_t offset);
  bool Decompress(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out, std::string* error);

 private:
  bool zip_enabled_;
  std::optional<Crypt> crypt_;
  z_stream deflate_{};
  bool deflate_ready_ = false;
  libdeflate_compressor* deflater_ = nullptr;
  libdeflate_decompressor* inflater_ = nullptr;
  // Where bodies are inflated before they are copied out at their size;
  // kept for the next body up to kKeptInflateRoom.
  static constexpr std::size_t kKeptInflateRoom = std::size_t{256} << 10;
  std::vector<std::uint8_t> inflated_;
};

}  // namespace net
