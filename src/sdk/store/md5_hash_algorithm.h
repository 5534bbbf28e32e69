#pragma once
// The streaming MD5 object: bytes arrive in pieces of any size (HashCore),
// whole 64-byte blocks go to Md5Digest::ProcessBlock as soon as they are
// complete, and HashFinal pads the tail with Md5Digest::FinishDigest.
// ComputeHash runs the three steps over one array and starts afresh, so one
// object computes several digests in turn. The account screens digest
// passwords with it, the store's purchase report signs with it.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "sdk/publisher/md5_digest.h"

namespace sdk {

class Md5HashAlgorithm {
 public:
  Md5HashAlgorithm() { Initialize(); }

  // The digest of data[offset, offset + count), then Initialize. A negative
  // offset or count, or a range past the end, is an std::out_of_range; an
  // object that was cleared is an std::logic_error. Nothing is absorbed then.
  Md5Bytes ComputeHash(std::span<const std::uint8_t> data, std::int32_t offset, std::int32_t count);
  Md5Bytes ComputeHash(std::span<const std::uint8_t> data);
  Md5Bytes ComputeHash(std::string_view bytes);

  // Starts a new digest: empty buffer, no bytes counted, the initial state.
  void Initialize();
  // Absorbs count bytes of data from offset (unchecked: the range is the caller's).
  void HashCore(std::span<const std::uint8_t> data, std::int32_t offset, std::int32_t count);
  // The digest of what was absorbed since Initialize, kept as Hash(); the
  // buffer, state and counters stay as they are.
  Md5Bytes HashFinal();

  static constexpr int HashSize = 128;
  // The last digest HashFinal produced.
  const Md5Bytes& Hash() const { return hash_; }
  // Ends the object's use: ComputeHash refuses it afterwards.
  void Clear() { disposed_ = true; }

  // Read-only views for tests and diagnostics.
  const Md5State& hashState() const { return hashState_; }
  std::int64_t totalBytes() const { return totalBytes_; }
  std::int32_t bufferedBytes() const { return bufferedBytes_; }

 private:
  std::array<std::uint8_t, 64> blockBuffer_{};
  Md5State hashState_;
  std::int64_t totalBytes_ = 0;
  std::int32_t bufferedBytes_ = 0;
  Md5Bytes hash_{};
  bool disposed_ = false;
};

}  // namespace sdk
