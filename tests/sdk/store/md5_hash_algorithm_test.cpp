// The streaming MD5 object against the one-shot digest on the same bytes,
// fed in pieces of every kind (empty pieces, pieces ending on a block edge,
// pieces larger than a block), its reuse after each digest, and the
// argument checks of ComputeHash.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "sdk/publisher/md5_digest.h"
#include "sdk/store/md5_hash_algorithm.h"

namespace {

using sdk::Md5Digest;
using sdk::Md5HashAlgorithm;

std::vector<std::uint8_t> Random(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) b = static_cast<std::uint8_t>(rng());
  return v;
}

TEST(Md5HashAlgorithmTest, ComputeHashEqualsTheOneShotDigestAndStartsAfresh) {
  Md5HashAlgorithm h;
  EXPECT_EQ(Md5HashAlgorithm::HashSize, 128);
  for (std::size_t n : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 127u, 128u, 1000u}) {
    const auto bytes = Random(n, static_cast<unsigned>(n));
    EXPECT_EQ(h.ComputeHash(bytes), Md5Digest::GetHash(bytes)) << n << " bytes";
    EXPECT_EQ(h.Hash(), Md5Digest::GetHash(bytes));
    EXPECT_EQ(h.totalBytes(), 0);
    EXPECT_EQ(h.bufferedBytes(), 0);
  }
  EXPECT_EQ(Md5Digest::ToHexText(h.ComputeHash(std::string_view("abc"))), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(Md5HashAlgorithmTest, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
  const auto bytes = Random(1000, 7);
  const auto expected = Md5Digest::GetHash(bytes);
  const std::vector<std::vector<int>> cuts = {
      {0, 0, 1000}, {64, 64, 64, 808}, {63, 1, 936}, {1, 62, 1, 64, 872}, {500, 0, 500}, {200, 300, 499, 1}};
  for (const auto& pieces : cuts) {
    Md5HashAlgorithm h;
    int at = 0;
    for (int n : pieces) {
      h.HashCore(bytes, at, n);
      at += n;
      EXPECT_EQ(h.bufferedBytes(), at % 64);
      EXPECT_EQ(h.totalBytes(), at);
    }
    ASSERT_EQ(at, 1000);
    EXPECT_EQ(h.HashFinal(), expected);
    // HashFinal leaves the running state: asked again, it says the same.
    EXPECT_EQ(h.HashFinal(), expected);
  }
}

TEST(Md5HashAlgorithmTest, ExactlyOneBlockIsProcessedInsideHashCore) {
  const auto bytes = Random(64, 3);
  Md5HashAlgorithm h;
  h.HashCore(bytes, 0, 64);
  EXPECT_EQ(h.bufferedBytes(), 0);
  EXPECT_NE(h.hashState(), sdk::Md5State::Initial());
  EXPECT_EQ(h.HashFinal(), Md5Digest::GetHash(bytes));
}

TEST(Md5HashAlgorithmTest, ComputeHashRefusesBadRangesAndAClearedObject) {
  const auto bytes = Random(10, 1);
  Md5HashAlgorithm h;
  EXPECT_THROW(h.ComputeHash(bytes, -1, 2), std::out_of_range);
  EXPECT_THROW(h.ComputeHash(bytes, 0, -2), std::out_of_range);
  EXPECT_THROW(h.ComputeHash(bytes, 5, 6), std::out_of_range);
  EXPECT_EQ(h.totalBytes(), 0);
  EXPECT_EQ(h.ComputeHash(bytes, 2, 8), Md5Digest::GetHash(std::span(bytes).subspan(2)));
  h.Clear();
  EXPECT_THROW(h.ComputeHash(bytes), std::logic_error);
}

}  // namespace
