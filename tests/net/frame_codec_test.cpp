#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "net/frame_codec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Deflated(const Bytes& plain) {
  net::FrameCodec z(true);
  Bytes packed;
  EXPECT_TRUE(z.Compress(plain, packed, 0));
  return packed;
}

// Packed frames on both sides of the size from which the codec compresses
// with libdeflate: each body is one zlib stream that plain zlib inflates,
// made at level 6 (header 78 9C), and the receiving codec reads it.
TEST(FrameCodecDeflate, FramesOfEitherCompressorAreZlibStreamsThatZlibInflates) {
  const std::size_t min = net::FrameCodec::kLibdeflateMin;
  const std::size_t sizes[] = {129, 300, min - 1, min, min + 1, 1024, 4096, 30000, 60 * 1024};
  net::FrameCodec sender(true), receiver(true);
  Bytes frame, body, out;
  for (const bool random : {false, true}) {
    std::mt19937 rng(3);
    for (const std::size_t n : sizes) {
      SCOPED_TRACE(std::to_string(n) + (random ? " random" : " text"));
      Bytes packet(n);
      for (std::size_t i = 0; i < n; ++i)
        packet[i] = random ? static_cast<std::uint8_t>(rng()) : static_cast<std::uint8_t>("abcab c"[i % 7]);
      std::string error;
      ASSERT_TRUE(sender.Pack(packet, frame, &error)) << error;
      std::uint8_t word[4] = {frame[0], frame[1], frame[2], frame[3]};
      const auto w = receiver.ReadWord(word);
      ASSERT_TRUE(w.zipped);
      ASSERT_EQ(w.length, frame.size() - 4);
      EXPECT_EQ(frame[4], 0x78);
      EXPECT_EQ(frame[5], 0x9C);
      Bytes plain(n);
      uLongf plainLen = static_cast<uLongf>(plain.size());
      ASSERT_EQ(uncompress(plain.data(), &plainLen, frame.data() + 4, static_cast<uLong>(frame.size() - 4)), Z_OK);
      ASSERT_EQ(plainLen, n);
      EXPECT_EQ(plain, packet);
      body.assign(frame.begin() + 4, frame.end());
      ASSERT_TRUE(receiver.Unpack(w, body, out, &error)) << error;
      EXPECT_EQ(out, packet);
    }
  }
}

// Bodies far larger than their compressed form make the inflater grow its
// buffer several times; a reused buffer must still end at the right size.
TEST(FrameCodecInflate, GrowsForBodiesManyTimesTheirCompressedSizeAndReusesTheBuffer) {
  net::FrameCodec codec(true);
  Bytes out;
  std::string error;
  for (const std::size_t n : {std::size_t{1} << 20, std::size_t{300}, std::size_t{70000}}) {
    Bytes plain(n);
    for (std::size_t i = 0; i < n; ++i) plain[i] = static_cast<std::uint8_t>((i / 1000) % 7);
    ASSERT_TRUE(codec.Decompress(Deflated(plain), out, &error)) << error;
    EXPECT_EQ(out, plain) << n;
  }
}

TEST(FrameCodecInflate, RefusesStreamsThatAreCutShortOrFailTheirChecksum) {
  Bytes plain(5000);
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 31 % 251);
  const Bytes good = Deflated(plain);
  Bytes cut(good.begin(), good.end() - 6);
  Bytes badSum = good;
  badSum.back() ^= 0x01;
  Bytes headerOnly(good.begin(), good.begin() + 2);
  net::FrameCodec codec(true);
  for (const Bytes* body : {&cut, &badSum, &headerOnly}) {
    Bytes out{1, 2, 3};
    std::string error;
    EXPECT_FALSE(codec.Decompress(*body, out, &error));
    EXPECT_EQ(error, "compressed body is not a whole zlib stream");
    EXPECT_TRUE(out.empty());
  }
  // The codec is still good for the next frame.
  Bytes out;
  std::string error;
  ASSERT_TRUE(codec.Decompress(good, out, &error)) << error;
  EXPECT_EQ(out, plain);
}

TEST(FrameCodecInflate, AcceptsABodyOfExactlyTheBoundAndRefusesOneByteMore) {
  net::FrameCodec codec(true);
  Bytes out;
  std::string error;
  Bytes plain(net::FrameCodec::kMaxInflatedSize, 0x5A);
  ASSERT_TRUE(codec.Decompress(Deflated(plain), out, &error)) << error;
  EXPECT_EQ(out.size(), plain.size());
  plain.push_back(0x5A);
  EXPECT_FALSE(codec.Decompress(Deflated(plain), out, &error));
  EXPECT_EQ(error, "inflated body exceeds 16777216 bytes");
  EXPECT_TRUE(out.empty());
}

}  // namespace
