#pragma once
// The login server's credentials: tokens signed with HMAC-SHA256 under the
// server's secret, and passwords kept only as salted digests. Neither the
// secret, a signature nor a password is ever logged.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "login.pb.h"

namespace devtools {

class TokenSigner {
 public:
  explicit TokenSigner(std::string secret) : secret_(std::move(secret)) {}

  // 64 lowercase hex digits over accid, zone, platform, expirytime and
  // accname (the token's other fields); the signature field is not read.
  std::string Sign(const Packet::Token& token) const;
  // Whether the signature is the one Sign gives, compared in constant time.
  bool Verify(const Packet::Token& token) const;

 private:
  std::string secret_;
};

// A salted SHA-256 digest of a password.
class PasswordDigest {
 public:
  static PasswordDigest Of(std::string_view password);
  bool Matches(std::string_view password) const;

 private:
  std::array<std::uint8_t, 16> salt_{};
  std::array<std::uint8_t, 32> hash_{};
};

}  // namespace devtools
