#pragma once
// The session's stream cipher: RC4 exactly as published (no keystream bytes
// dropped after keying), one keystream per direction.
// The low-level RC4 of libcrypto: its assembly keystream runs about twice as
// fast as a portable one, and the receive path deciphers every frame.
#ifndef OPENSSL_SUPPRESS_DEPRECATED
#define OPENSSL_SUPPRESS_DEPRECATED
#endif
#include <openssl/rc4.h>

#include <cstdint>
#include <span>

namespace net {

class RC4 {
 public:
  RC4();
  // Runs the key schedule and restarts the keystream. Throws
  // std::invalid_argument on an empty key; bytes after the 256th have no
  // effect, as in the published schedule.
  void SetKey(std::span<const std::uint8_t> key);
  // Combines count bytes of data from offset on, in place, with the next
  // count keystream bytes. Throws std::out_of_range for a range outside data.
  void Crypt(std::span<std::uint8_t> data, int offset, int count);
  void Crypt(std::span<std::uint8_t> data) { Crypt(data, 0, static_cast<int>(data.size())); }
  void Crypt(std::uint8_t* data, std::size_t n);

 private:
  RC4_KEY ctx_;
};

// The TCP client's cipher pair: Encrypt advances the sending keystream,
// Decrpty the receiving one; both start from the same key.
class Crypt {
 public:
  void SetKey(std::span<const std::uint8_t> key);
  void Encrypt(std::span<std::uint8_t> data) { encrypt_.Crypt(data.data(), data.size()); }
  void Decrpty(std::span<std::uint8_t> data) { decrypt_.Crypt(data.data(), data.size()); }

 private:
  RC4 encrypt_;
  RC4 decrypt_;
};

}  // namespace net
