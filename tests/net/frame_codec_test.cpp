#include <gtest/gtest.h>

#include <cstdint>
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
