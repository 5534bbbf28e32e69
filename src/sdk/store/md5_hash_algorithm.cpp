/*
 * Carries MD5's running state across calls: the chaining state, an unfinished block and the count
 * of bytes seen. HashCore keeps fewer than 64 bytes waiting between calls, and HashFinal turns the
 * byte count into the bit length that the padding needs.
 */
#include "sdk/store/md5_hash_algorithm.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace sdk {

void Md5HashAlgorithm::Initialize() {
  blockBuffer_.fill(0);
  totalBytes_ = 0;
  bufferedBytes_ = 0;
  hashState_ = Md5State::Initial();
}

void Md5HashAlgorithm::HashCore(std::span<const std::uint8_t> data, std::int32_t offset, std::int32_t count) {
  // With 50 bytes waiting and 100 arriving, total is 150: 14 bytes complete the waiting block, one
  // block is then read straight from data, and the last 22 are kept for the next call.
  const std::int32_t total = bufferedBytes_ + count;
  if (total < 64) {
    // An empty span may have a null data pointer, which memcpy must not be handed even for zero
    // bytes.
    if (count > 0) std::memcpy(blockBuffer_.data() + bufferedBytes_, data.data() + offset, static_cast<std::size_t>(count));
    bufferedBytes_ = total;
  } else {
    const std::int32_t fill = 64 - bufferedBytes_;
    std::memcpy(blockBuffer_.data() + bufferedBytes_, data.data() + offset, static_cast<std::size_t>(fill));
    Md5Digest::ProcessBlock(blockBuffer_, hashState_, 0);
    std::int32_t position = offset + fill;
    std::int32_t rest = total - 64;
    while (rest >= 64) {
      Md5Digest::ProcessBlock(data, hashState_, position);
      position += 64;
      rest -= 64;
    }
    if (rest > 0) std::memcpy(blockBuffer_.data(), data.data() + position, static_cast<std::size_t>(rest));
    bufferedBytes_ = rest;
  }
  totalBytes_ += count;
}

Md5Bytes Md5HashAlgorithm::HashFinal() {
  // Multiplying as unsigned wraps modulo 2^64, as MD5's length field does, where a signed product
  // would be undefined on overflow. Three bytes give 24 bits.
  const auto bits = static_cast<std::int64_t>(static_cast<std::uint64_t>(totalBytes_) * 8u);
  hash_ = Md5Digest::FinishDigest(blockBuffer_, 0, bufferedBytes_, hashState_, bits);
  return hash_;
}

Md5Bytes Md5HashAlgorithm::ComputeHash(std::span<const std::uint8_t> data, std::int32_t offset, std::int32_t count) {
  if (disposed_) throw std::logic_error("Md5HashAlgorithm: the object has been cleared");
  // The signs are tested first because a negative value would convert to a huge size. Adding as
  // size_t keeps the sum of two large 32-bit values from overflowing.
  if (offset < 0 || count < 0 || static_cast<std::size_t>(offset) + static_cast<std::size_t>(count) > data.size())
    throw std::out_of_range("Md5HashAlgorithm: the range " + std::to_string(offset) + "+" + std::to_string(count) +
                            " runs outside the " + std::to_string(data.size()) + " bytes");
  HashCore(data, offset, count);
  const Md5Bytes digest = HashFinal();
  // Initialize leaves hash_ alone, so Hash() still returns this digest after the reset.
  Initialize();
  return digest;
}

Md5Bytes Md5HashAlgorithm::ComputeHash(std::span<const std::uint8_t> data) {
  if (data.size() > 0x7fffffffu) throw std::out_of_range("Md5HashAlgorithm: more than 2^31 bytes in one call");
  return ComputeHash(data, 0, static_cast<std::int32_t>(data.size()));
}

Md5Bytes Md5HashAlgorithm::ComputeHash(std::string_view bytes) {
  return ComputeHash(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace sdk
