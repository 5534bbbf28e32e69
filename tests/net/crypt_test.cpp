/*
 * Checks the RC4 keystream and the two-way Crypt on top of it by comparing bytes. Data is changed
 * in place, so a test that needs the plaintext later keeps a copy. Buffers of zeros come out as
 * the keystream itself, which lets two streams be compared directly. The position in the stream
 * carries over from call to call, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/crypt.h"

namespace {

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Takes two digits per byte, so "1021BF0420" gives five bytes; an odd last digit is dropped.
std::vector<std::uint8_t> Hex(const std::string& h) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return out;
}

struct Vector {
  std::vector<std::uint8_t> key;
  std::vector<std::uint8_t> plain;
  std::string cipherHex;
};

TEST(RC4, PublishedTestVectorsFromTheFirstKeystreamByte) {
  const Vector vectors[] = {
      {Bytes("Key"), Bytes("Plaintext"), "BBF316E8D940AF0AD3"},
      {Bytes("Wiki"), Bytes("pedia"), "1021BF0420"},
      {Bytes("Secret"), Bytes("Attack at dawn"), "459448701A190F4FA514250A38D4"},
      // RFC 6229, 40-bit and 64-bit keys, keystream offset 0.
      {Hex("0102030405"), std::vector<std::uint8_t>(16, 0), "B2396305F03DC027CCC3524A0A1118A8"},
      {Hex("0102030405060708"), std::vector<std::uint8_t>(16, 0), "97AB8A1BF0AFB96132F2F67258DA15A8"},
  };
  for (const auto& v : vectors) {
    net::RC4 rc4;
    rc4.SetKey(v.key);
    auto data = v.plain;
    rc4.Crypt(data, 0, static_cast<int>(data.size()));
    EXPECT_EQ(data, Hex(v.cipherHex)) << v.cipherHex;
  }
}

TEST(RC4, SplitCallsContinueTheKeystreamAndSetKeyRestartsIt) {
  const auto key = Hex("3A7F1C9E5B2D8046");
  std::vector<std::uint8_t> whole(300);
  for (std::size_t i = 0; i < whole.size(); ++i) whole[i] = static_cast<std::uint8_t>(i * 7);
  auto split = whole;

  net::RC4 a, b;
  a.SetKey(key);
  a.Crypt(whole);
  b.SetKey(key);
  b.Crypt(split, 0, 4);  // a frame word, then the body
  // The third argument is a count, not an end: 300 - 4 = 296 bytes from offset 4.
  b.Crypt(split, 4, static_cast<int>(split.size()) - 4);
  EXPECT_EQ(whole, split);

  // Mid-stream re-key: the next byte meets the first keystream byte again.
  std::vector<std::uint8_t> first(1, 0), again(1, 0);
  net::RC4 c;
  c.SetKey(key);
  c.Crypt(first);
  // Moves c from keystream position 1 to 11, so only a restart can make the next byte match; what
  // split holds no longer matters.
  c.Crypt(split, 0, 10);
  c.SetKey(key);
  c.Crypt(again);
  EXPECT_EQ(first, again);
}

TEST(RC4, KeyBytesAfterThe256thHaveNoEffect) {
  std::vector<std::uint8_t> long_key(300);
  for (std::size_t i = 0; i < long_key.size(); ++i) long_key[i] = static_cast<std::uint8_t>(i * 13 + 1);
  auto other = long_key;
  // Index 280 lies past the first 256 bytes, and the XOR guarantees that the two keys differ.
  other[280] ^= 0xFF;
  std::vector<std::uint8_t> a(32, 0), b(32, 0);
  net::RC4 r1, r2;
  r1.SetKey(long_key);
  r2.SetKey(other);
  r1.Crypt(a);
  r2.Crypt(b);
  EXPECT_EQ(a, b);
}

TEST(RC4, RejectsAnEmptyKeyAndRangesOutsideTheData) {
  net::RC4 rc4;
  EXPECT_THROW(rc4.SetKey({}), std::invalid_argument);
  rc4.SetKey(Bytes("k"));
  std::vector<std::uint8_t> d(4);
  // 2 + 3 = 5 runs past the four bytes.
  EXPECT_THROW(rc4.Crypt(d, 2, 3), std::out_of_range);
  EXPECT_THROW(rc4.Crypt(d, -1, 1), std::out_of_range);
  rc4.Crypt(d, 0, 0);  // count 0 changes nothing
  // Also shows that the two refused calls left the data untouched.
  EXPECT_EQ(d, std::vector<std::uint8_t>(4, 0));
}

TEST(Crypt, EachDirectionHasItsOwnKeystreamAndEmptyDataDoesNotAdvance) {
  const auto key = Hex("0011223344556677");
  net::Crypt client, server;
  client.SetKey(key);
  server.SetKey(key);
  std::vector<std::uint8_t> nothing;
  // The server makes no matching call, so an advance here would garble the decryption below.
  client.Encrypt(nothing);
  auto msg = Bytes("a frame of bytes");
  const auto plain = msg;
  client.Encrypt(msg);
  EXPECT_NE(msg, plain);
  server.Decrpty(msg);  // the server's receiving side mirrors the client's sending side
  EXPECT_EQ(msg, plain);

  // Both keystreams start from the same key, so the first bytes agree.
  std::vector<std::uint8_t> e(8, 0), d(8, 0);
  net::Crypt fresh;
  fresh.SetKey(key);
  fresh.Encrypt(e);
  // With one shared stream, d would get bytes 9 to 16 instead.
  fresh.Decrpty(d);
  EXPECT_EQ(e, d);
}

}  // namespace
