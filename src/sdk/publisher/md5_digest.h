#pragma once
// The MD5 digest of RFC 1321, in the publisher SDK's own form: one-shot
// digests of bytes or of a text (UTF-8, or another encoding by name) with
// an upper-case text form, and the two building blocks of a digest that
// arrives in pieces (ProcessBlock for each whole 64-byte block, then
// FinishDigest for the tail), which Md5HashAlgorithm drives. The lower-case
// digests that the download lists compare are util::Md5's.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sdk {

// A missing argument: the parameter's name and a fixed message.
class ArgumentNullError : public std::invalid_argument {
 public:
  ArgumentNullError(std::string param, const std::string& message)
      : std::invalid_argument(message + " (Parameter '" + param + "')"), param_(std::move(param)) {}
  const std::string& paramName() const { return param_; }

 private:
  std::string param_;
};

// The four chaining words of a running digest, copied on assignment.
struct Md5State {
  std::uint32_t A = 0;
  std::uint32_t B = 0;
  std::uint32_t C = 0;
  std::uint32_t D = 0;
  // The initial values of RFC 1321's MD buffer.
  static constexpr Md5State Initial() { return {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u}; }
  friend bool operator==(const Md5State&, const Md5State&) = default;
};

using Md5Bytes = std::array<std::uint8_t, 16>;

class Md5Digest {
 public:
  Md5Digest() = delete;

  static Md5Bytes GetHash(std::span<const std::uint8_t> input);
  static Md5Bytes GetHash(std::string_view input);  // its UTF-8 bytes
  // The bytes that the named encoding gives for the UTF-8 text (iconv's names:
  // "UTF-8", "ASCII", "UTF-16LE", "GB18030" ...); an unknown name or a text
  // it cannot encode is an std::invalid_argument.
  static Md5Bytes GetHash(std::string_view input, std::string_view encoding);

  // 32 upper-case hexadecimal digits of the digest, nothing between them.
  static std::string GetHashString(std::span<const std::uint8_t> input);
  static std::string GetHashString(std::string_view input);
  static std::string GetHashString(std::string_view input, std::string_view encoding);
  // The two-argument forms where either argument may be missing (as scripts
  // pass them): a missing input, then a missing encoding, is an
  // ArgumentNullError.
  static Md5Bytes CheckedGetHash(const std::optional<std::string>& input,
                                 const std::optional<std::string>& encoding);
  static std::string CheckedGetHashString(const std::optional<std::string>& input,
                                          const std::optional<std::string>& encoding);

  // Adds the 64-byte block at `offset` of input into state. Fewer than 64
  // bytes from offset is an std::out_of_range before the state is touched.
  static void ProcessBlock(std::span<const std::uint8_t> input, Md5State& state, std::int32_t offset);
  // The digest of a message whose whole blocks went into state and whose
  // last `count` bytes (below 64) stand at offset, `bitLength` bits in all.
  // The caller's state is not changed.
  static Md5Bytes FinishDigest(std::span<const std::uint8_t> input, std::int32_t offset, std::int32_t count,
                               Md5State state, std::int64_t bitLength);

  // Upper-case hexadecimal text of digest bytes.
  static std::string ToHexText(const Md5Bytes& digest);

 private:
  static std::array<std::uint32_t, 16> LoadBlockWords(std::span<const std::uint8_t> input, std::int32_t offset);
};

}  // namespace sdk
