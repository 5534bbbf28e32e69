/*
 * Turns bytes or text into an MD5 digest. GetHash starts from the initial state, feeds the whole
 * 64-byte blocks to ProcessBlock in order and hands the rest, which may be empty, to FinishDigest
 * for padding. Text in a named encoding first goes through iconv, and the string forms pass the
 * finished digest to ToHexText. Nothing is kept between calls: the chaining words live in the
 * caller's Md5State, so blocks must go in by message order and the tail last.
 */
#include "sdk/publisher/md5_digest.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace sdk {

namespace {

constexpr const char* kNullInput = "Unable to calculate hash over null input data";
// The two encoding messages differ in the overload they recommend, so each checked entry point has
// to throw its own.
constexpr const char* kNullEncodingHash =
    "Unable to calculate hash over a string without a default encoding. Consider using the GetHash(string) "
    "overload to use UTF8 Encoding";
constexpr const char* kNullEncodingText =
    "Unable to calculate hash over a string without a default encoding. Consider using the GetHashString(string) "
    "overload to use UTF8 Encoding";

// n must stay between 1 and 31, since a shift by 32 is undefined for a 32-bit word; the rounds
// pass 4 to 23.
inline std::uint32_t RotateLeft(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// One step of each round: the new value of the word the step replaces.
inline std::uint32_t Round1(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x,
                            int s, std::uint32_t t) {
  // Bit by bit, b chooses: c where b is 1, d where it is 0. The sums wrap modulo 2^32, as MD5
  // requires.
  return b + RotateLeft(a + ((b & c) | (~b & d)) + x + t, s);
}
inline std::uint32_t Round2(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x,
                            int s, std::uint32_t t) {
  // Here d chooses: b where d is 1, c where it is 0.
  return b + RotateLeft(a + ((b & d) | (c & ~d)) + x + t, s);
}
inline std::uint32_t Round3(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x,
                            int s, std::uint32_t t) {
  return b + RotateLeft(a + (b ^ c ^ d) + x + t, s);
}
inline std::uint32_t Round4(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x,
                            int s, std::uint32_t t) {
  return b + RotateLeft(a + (c ^ (b | ~d)) + x + t, s);
}

// The span only borrows the text, so the text must outlive it.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The text in the named encoding.
std::string Encode(std::string_view utf8, std::string_view encoding) {
  const std::string to(encoding);
  iconv_t cd = iconv_open(to.c_str(), "UTF-8");
  // iconv_open reports failure as -1 cast to iconv_t, not as null.
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::invalid_argument("unknown text encoding '" + to + "'");
  // Four bytes for each input byte, plus 16 for a byte order mark or a closing shift sequence.
  // Should that ever be too small, iconv fails and the text is refused, not cut short.
  std::string out(utf8.size() * 4 + 16, '\0');
  // iconv's signature wants a non-const pointer, but it moves the pointer and does not write to
  // the text.
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* dst = out.data();
  std::size_t outLeft = out.size();
  std::size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
  // A stateful encoding (UTF-7, ISO-2022-JP) holds back its last bits or its
  // shift back to the initial state until it is told the text has ended.
  if (r != static_cast<std::size_t>(-1)) r = iconv(cd, nullptr, nullptr, &dst, &outLeft);
  // Saved before iconv_close, which may overwrite errno.
  const int err = errno;
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1))
    throw std::invalid_argument("the text cannot be encoded as " + to + ": " + std::strerror(err));
  // outLeft is the unused room, so this keeps just the bytes written, zero bytes included
  // (UTF-16LE gives 41 00 for "A").
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace

std::array<std::uint32_t, 16> Md5Digest::LoadBlockWords(std::span<const std::uint8_t> input, std::int32_t offset) {
  // The size is tested before the subtraction because size() - 64 is unsigned and would wrap for a
  // short input. With 70 bytes, offsets 0 to 6 pass.
  if (offset < 0 || input.size() < 64 || static_cast<std::size_t>(offset) > input.size() - 64)
    throw std::out_of_range("Md5Digest: fewer than 64 bytes from offset " + std::to_string(offset));
  std::array<std::uint32_t, 16> w{};
  const std::uint8_t* p = input.data() + offset;
  // Words are built low byte first, whatever the host's byte order or the data's alignment: 01 02
  // 03 04 becomes 0x04030201.
  for (int i = 0; i < 16; ++i, p += 4)
    w[i] = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  return w;
}

void Md5Digest::ProcessBlock(std::span<const std::uint8_t> input, Md5State& state, std::int32_t offset) {
  const std::array<std::uint32_t, 16> x = LoadBlockWords(input, offset);
  // The steps work on copies because the old state is needed again for the sums at the end.
  std::uint32_t a = state.A, b = state.B, c = state.C, d = state.D;

  // The roles of the four words rotate with each step (a, d, c, b), so each step reads the word
  // just replaced as its second argument. This makes the order of the calls part of the algorithm.
  // Round one takes the message words in order.
  a = Round1(a, b, c, d, x[0], 7, 0xd76aa478);
  d = Round1(d, a, b, c, x[1], 12, 0xe8c7b756);
  c = Round1(c, d, a, b, x[2], 17, 0x242070db);
  b = Round1(b, c, d, a, x[3], 22, 0xc1bdceee);
  a = Round1(a, b, c, d, x[4], 7, 0xf57c0faf);
  d = Round1(d, a, b, c, x[5], 12, 0x4787c62a);
  c = Round1(c, d, a, b, x[6], 17, 0xa8304613);
  b = Round1(b, c, d, a, x[7], 22, 0xfd469501);
  a = Round1(a, b, c, d, x[8], 7, 0x698098d8);
  d = Round1(d, a, b, c, x[9], 12, 0x8b44f7af);
  c = Round1(c, d, a, b, x[10], 17, 0xffff5bb1);
  b = Round1(b, c, d, a, x[11], 22, 0x895cd7be);
  a = Round1(a, b, c, d, x[12], 7, 0x6b901122);
  d = Round1(d, a, b, c, x[13], 12, 0xfd987193);
  c = Round1(c, d, a, b, x[14], 17, 0xa679438e);
  b = Round1(b, c, d, a, x[15], 22, 0x49b40821);

  // Round two steps through the words by 5 from word 1, modulo 16: 1, 6, 11, 0, 5 and so on.
  a = Round2(a, b, c, d, x[1], 5, 0xf61e2562);
  d = Round2(d, a, b, c, x[6], 9, 0xc040b340);
  c = Round2(c, d, a, b, x[11], 14, 0x265e5a51);
  b = Round2(b, c, d, a, x[0], 20, 0xe9b6c7aa);
  a = Round2(a, b, c, d, x[5], 5, 0xd62f105d);
  d = Round2(d, a, b, c, x[10], 9, 0x02441453);
  c = Round2(c, d, a, b, x[15], 14, 0xd8a1e681);
  b = Round2(b, c, d, a, x[4], 20, 0xe7d3fbc8);
  a = Round2(a, b, c, d, x[9], 5, 0x21e1cde6);
  d = Round2(d, a, b, c, x[14], 9, 0xc33707d6);
  c = Round2(c, d, a, b, x[3], 14, 0xf4d50d87);
  b = Round2(b, c, d, a, x[8], 20, 0x455a14ed);
  a = Round2(a, b, c, d, x[13], 5, 0xa9e3e905);
  d = Round2(d, a, b, c, x[2], 9, 0xfcefa3f8);
  c = Round2(c, d, a, b, x[7], 14, 0x676f02d9);
  b = Round2(b, c, d, a, x[12], 20, 0x8d2a4c8a);

  // Round three steps by 3 from word 5: 5, 8, 11, 14, 1 and so on.
  a = Round3(a, b, c, d, x[5], 4, 0xfffa3942);
  d = Round3(d, a, b, c, x[8], 11, 0x8771f681);
  c = Round3(c, d, a, b, x[11], 16, 0x6d9d6122);
  b = Round3(b, c, d, a, x[14], 23, 0xfde5380c);
  a = Round3(a, b, c, d, x[1], 4, 0xa4beea44);
  d = Round3(d, a, b, c, x[4], 11, 0x4bdecfa9);
  c = Round3(c, d, a, b, x[7], 16, 0xf6bb4b60);
  b = Round3(b, c, d, a, x[10], 23, 0xbebfbc70);
  a = Round3(a, b, c, d, x[13], 4, 0x289b7ec6);
  d = Round3(d, a, b, c, x[0], 11, 0xeaa127fa);
  c = Round3(c, d, a, b, x[3], 16, 0xd4ef3085);
  b = Round3(b, c, d, a, x[6], 23, 0x04881d05);
  a = Round3(a, b, c, d, x[9], 4, 0xd9d4d039);
  d = Round3(d, a, b, c, x[12], 11, 0xe6db99e5);
  c = Round3(c, d, a, b, x[15], 16, 0x1fa27cf8);
  b = Round3(b, c, d, a, x[2], 23, 0xc4ac5665);

  // Round four steps by 7 from word 0: 0, 7, 14, 5, 12 and so on.
  a = Round4(a, b, c, d, x[0], 6, 0xf4292244);
  d = Round4(d, a, b, c, x[7], 10, 0x432aff97);
  c = Round4(c, d, a, b, x[14], 15, 0xab9423a7);
  b = Round4(b, c, d, a, x[5], 21, 0xfc93a039);
  a = Round4(a, b, c, d, x[12], 6, 0x655b59c3);
  d = Round4(d, a, b, c, x[3], 10, 0x8f0ccc92);
  c = Round4(c, d, a, b, x[10], 15, 0xffeff47d);
  b = Round4(b, c, d, a, x[1], 21, 0x85845dd1);
  a = Round4(a, b, c, d, x[8], 6, 0x6fa87e4f);
  d = Round4(d, a, b, c, x[15], 10, 0xfe2ce6e0);
  c = Round4(c, d, a, b, x[6], 15, 0xa3014314);
  b = Round4(b, c, d, a, x[13], 21, 0x4e0811a1);
  a = Round4(a, b, c, d, x[4], 6, 0xf7537e82);
  d = Round4(d, a, b, c, x[11], 10, 0xbd3af235);
  c = Round4(c, d, a, b, x[2], 15, 0x2ad7d2bb);
  b = Round4(b, c, d, a, x[9], 21, 0xeb86d391);

  // Adding the result to the old state, modulo 2^32, chains this block to the ones before it.
  state.A += a;
  state.B += b;
  state.C += c;
  state.D += d;
}

Md5Bytes Md5Digest::FinishDigest(std::span<const std::uint8_t> input, std::int32_t offset, std::int32_t count,
                                 Md5State state, std::int64_t bitLength) {
  // At most 63 bytes, so that the 0x80 marker still fits into the block.
  if (count < 0 || count >= 64) throw std::invalid_argument("Md5Digest: a tail of " + std::to_string(count) + " bytes");
  if (offset < 0 || static_cast<std::size_t>(offset) + static_cast<std::size_t>(count) > input.size())
    throw std::out_of_range("Md5Digest: the tail runs past the input");
  std::array<std::uint8_t, 64> block{};
  std::array<std::uint8_t, 8> length{};
  // The bit length goes low byte first: a 3-byte message has 24 bits, stored as 18 00 00 00 00 00
  // 00 00.
  for (int i = 0; i < 8; ++i) length[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(bitLength) >> (8 * i));
  // An empty tail skips the copy, as its data pointer may be null.
  if (count > 0) std::memcpy(block.data(), input.data() + offset, static_cast<std::size_t>(count));
  block[count] = 0x80;
  // The marker takes one byte and the length the last 8, so 55 is the longest tail that fits in
  // one block: marker at index 55, length from 56. With 56 bytes the marker would sit where the
  // length belongs, and a second block is needed.
  if (count <= 55) {
    std::memcpy(block.data() + 56, length.data(), 8);
    ProcessBlock(block, state, 0);
  } else {
    ProcessBlock(block, state, 0);
    // The marker went into the block before, so this one holds zeros and the length alone.
    std::array<std::uint8_t, 64> last{};
    std::memcpy(last.data() + 56, length.data(), 8);
    ProcessBlock(last, state, 0);
  }
  Md5Bytes out{};
  const std::uint32_t words[4] = {state.A, state.B, state.C, state.D};
  // Each word is written low byte first: 0x67452301 would give 01 23 45 67.
  for (int w = 0; w < 4; ++w)
    for (int i = 0; i < 4; ++i) out[4 * w + i] = static_cast<std::uint8_t>(words[w] >> (8 * i));
  return out;
}

Md5Bytes Md5Digest::GetHash(std::span<const std::uint8_t> input) {
  Md5State state = Md5State::Initial();
  std::int32_t offset = 0;
  const auto size = static_cast<std::int64_t>(input.size());
  // size is signed, so an input below 64 bytes makes the right side negative and the loop is
  // skipped.
  while (offset <= size - 64) {
    ProcessBlock(input, state, offset);
    offset += 64;
  }
  // For 130 bytes, two blocks leave offset 128, a tail of 2 and a length of 1040 bits. For exactly
  // 64 bytes the tail is 0, and the padding fills a block of its own.
  return FinishDigest(input, offset, static_cast<std::int32_t>(size - offset), state, size * 8);
}

Md5Bytes Md5Digest::GetHash(std::string_view input) { return GetHash(Bytes(input)); }

Md5Bytes Md5Digest::GetHash(std::string_view input, std::string_view encoding) {
  // A named string, because GetHash reads it through a borrowed span.
  const std::string bytes = Encode(input, encoding);
  return GetHash(Bytes(bytes));
}

std::string Md5Digest::ToHexText(const Md5Bytes& digest) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s(32, '0');
  // High half first: the byte 0xAF becomes "AF".
  for (std::size_t i = 0; i < digest.size(); ++i) {
    s[2 * i] = kDigits[digest[i] >> 4];
    s[2 * i + 1] = kDigits[digest[i] & 15];
  }
  return s;
}

std::string Md5Digest::GetHashString(std::span<const std::uint8_t> input) { return ToHexText(GetHash(input)); }
std::string Md5Digest::GetHashString(std::string_view input) { return ToHexText(GetHash(input)); }
std::string Md5Digest::GetHashString(std::string_view input, std::string_view encoding) {
  return ToHexText(GetHash(input, encoding));
}

Md5Bytes Md5Digest::CheckedGetHash(const std::optional<std::string>& input,
                                   const std::optional<std::string>& encoding) {
  // The input is tested first, so when both are missing the error names "input".
  if (!input) throw ArgumentNullError("input", kNullInput);
  if (!encoding) throw ArgumentNullError("encoding", kNullEncodingHash);
  return GetHash(std::string_view(*input), std::string_view(*encoding));
}

std::string Md5Digest::CheckedGetHashString(const std::optional<std::string>& input,
                                            const std::optional<std::string>& encoding) {
  if (!input) throw ArgumentNullError("input", kNullInput);
  if (!encoding) throw ArgumentNullError("encoding", kNullEncodingText);
  return GetHashString(std::string_view(*input), std::string_view(*encoding));
}

}  // namespace sdk
