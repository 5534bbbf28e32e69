/*
 * Makes and checks the two kinds of credential. Sign turns a token's fields into one text and
 * gives its HMAC as hex, and Verify signs again and compares. Passwords go through Sha256 with a
 * random salt, which Matches uses again. A failure in OpenSSL throws, so no half-made signature or
 * digest is returned.
 */
#include "devtools/gameserver/token_signer.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <span>
#include <stdexcept>

namespace devtools {

namespace {

// The signed text: the numbers in decimal, one per line, the free-form name
// last so that no name can shift the other fields.
std::string SignedText(const Packet::Token& t) {
  // Accid 7, zone 1, platform 2, expiry 900 and name bob give "zq-token-1\n7\n1\n2\n900\nbob". Any
  // change to this layout makes Verify refuse the tokens already issued.
  return "zq-token-1\n" + std::to_string(t.accid()) + "\n" + std::to_string(t.zone()) + "\n" +
         std::to_string(t.platform()) + "\n" + std::to_string(t.expirytime()) + "\n" + t.accname();
}

std::array<std::uint8_t, 32> Sha256(std::span<const std::uint8_t> a, std::string_view b) {
  std::array<std::uint8_t, 32> out{};
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  unsigned int n = 0;
  const bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1 &&
                  EVP_DigestUpdate(ctx, a.data(), a.size()) == 1 && EVP_DigestUpdate(ctx, b.data(), b.size()) == 1 &&
                  EVP_DigestFinal_ex(ctx, out.data(), &n) == 1;
  // Freed before the throw below, so a failure leaks nothing; a null context is accepted.
  EVP_MD_CTX_free(ctx);
  if (!ok || n != out.size()) throw std::runtime_error("SHA-256 failed");
  return out;
}

}  // namespace

std::string TokenSigner::Sign(const Packet::Token& token) const {
  const std::string text = SignedText(token);
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!HMAC(EVP_sha256(), secret_.data(), static_cast<int>(secret_.size()),
            reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac, &len))
    throw std::runtime_error("HMAC-SHA256 failed");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) {
    // High half first: the byte 0xA7 becomes "a7".
    hex.push_back(kHex[mac[i] >> 4]);
    hex.push_back(kHex[mac[i] & 15]);
  }
  return hex;
}

bool TokenSigner::Verify(const Packet::Token& token) const {
  const std::string expected = Sign(token);
  const std::string& given = token.signature();
  // The sizes are compared first because CRYPTO_memcmp reads expected.size() bytes from both
  // sides.
  return given.size() == expected.size() && CRYPTO_memcmp(given.data(), expected.data(), expected.size()) == 0;
}

PasswordDigest PasswordDigest::Of(std::string_view password) {
  PasswordDigest d;
  if (RAND_bytes(d.salt_.data(), static_cast<int>(d.salt_.size())) != 1) throw std::runtime_error("no random salt");
  // The salt must be drawn before this; it makes two digests of one password differ.
  d.hash_ = Sha256(d.salt_, password);
  return d;
}

bool PasswordDigest::Matches(std::string_view password) const {
  const auto h = Sha256(salt_, password);
  return CRYPTO_memcmp(h.data(), hash_.data(), h.size()) == 0;
}

}  // namespace devtools
