/*
 * Makes Ed25519 key pairs, signs bytes and checks signatures through libcrypto, with keys and
 * signatures passed as text. Signing loads the PEM key and writes the 64 raw signature bytes as
 * hex; checking trims both texts, turns them back into bytes and only then builds a key. The
 * libcrypto objects sit in unique_ptrs with the deleters below, so early returns free them too.
 * Nothing is kept between calls.
 */
#include "assets/file_list_signature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <vector>

namespace assets {

namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
struct PctxFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

std::string Hex(const unsigned char* p, std::size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  s.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    // The high half goes first: 0xA7 becomes "a7".
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

// The text must hold exactly two digits per byte, so the indexing below stays in range and a short
// or long text gives nullopt. Both letter cases are read: "aF" gives 10 * 16 + 15 = 175.
std::optional<std::vector<unsigned char>> Unhex(std::string_view s, std::size_t bytes) {
  if (s.size() != bytes * 2) return std::nullopt;
  auto nib = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::vector<unsigned char> out(bytes);
  for (std::size_t i = 0; i < bytes; ++i) {
    int hi = nib(s[2 * i]), lo = nib(s[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out[i] = static_cast<unsigned char>(hi * 16 + lo);
  }
  return out;
}

std::string_view FirstLineTrimmed(std::string_view s) {
  // Without a newline, find gives npos and substr keeps the whole text. Cutting the line end
  // matters because Unhex takes an exact length: the "\n" that SignDetached adds would otherwise
  // make 129 characters.
  s = s.substr(0, s.find('\n'));
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

Pkey LoadPrivate(std::string_view pem) {
  // The BIO reads the caller's memory without copying it, so `pem` must stay alive until the key
  // is parsed.
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return nullptr;
  Pkey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  // PEM can also carry other key types, such as RSA. Turning them away here lets the callers count
  // on 32-byte public keys and 64-byte signatures.
  if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) return nullptr;
  return key;
}

std::optional<std::string> RawPublicHex(EVP_PKEY* key) {
  unsigned char raw[32];
  // Goes in as the buffer's room and comes back as the number of bytes written.
  std::size_t len = sizeof raw;
  if (EVP_PKEY_get_raw_public_key(key, raw, &len) != 1 || len != sizeof raw) return std::nullopt;
  return Hex(raw, len);
}

}  // namespace

std::optional<SigningKeyPair> GenerateSigningKeyPair() {
  std::unique_ptr<EVP_PKEY_CTX, PctxFree> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
  EVP_PKEY* raw = nullptr;
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1) return std::nullopt;
  // Keygen allocated the key through `raw`; from here the unique_ptr owns it.
  Pkey key(raw);
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  // The null cipher writes the PEM unencrypted, so LoadPrivate reads it back without a passphrase.
  if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
    return std::nullopt;
  char* data = nullptr;
  // `data` points into the BIO's own buffer, so the text has to be copied into the result before
  // `bio` is destroyed.
  long n = BIO_get_mem_data(bio.get(), &data);
  std::optional<std::string> pub = RawPublicHex(key.get());
  if (!pub || n <= 0) return std::nullopt;
  return SigningKeyPair{std::string(data, static_cast<std::size_t>(n)), *pub};
}

std::optional<std::string> PublicKeyHexOf(std::string_view privatePem) {
  Pkey key = LoadPrivate(privatePem);
  if (!key) return std::nullopt;
  return RawPublicHex(key.get());
}

std::optional<std::string> SignDetached(std::string_view privatePem, std::string_view bytes) {
  Pkey key = LoadPrivate(privatePem);
  if (!key) return std::nullopt;
  std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
  unsigned char sig[64];
  std::size_t len = sizeof sig;
  // Ed25519 does its own hashing: the digest argument must be null, and the whole message goes in
  // one call instead of through update steps.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), sig, &len, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 1 ||
      len != sizeof sig)
    return std::nullopt;
  return Hex(sig, len) + "\n";
}

const char* SignatureCheckText(SignatureCheck r) {
  switch (r) {
    case SignatureCheck::Valid: return "valid";
    case SignatureCheck::NoKey: return "no public key is configured";
    case SignatureCheck::BadKey: return "the configured public key is not 64 hexadecimal digits";
    case SignatureCheck::Malformed: return "the signature is missing or not 128 hexadecimal digits";
    case SignatureCheck::Invalid: return "the signature does not match the list";
  }
  // Reached only by a value outside the enumerators.
  return "unknown";
}

// The order of the checks picks the answer: the key text is judged before the signature text, so
// an empty key gives NoKey even when the signature is missing as well.
SignatureCheck VerifyDetached(std::string_view publicHex, std::string_view bytes, std::string_view signatureText) {
  publicHex = FirstLineTrimmed(publicHex);
  if (publicHex.empty()) return SignatureCheck::NoKey;
  std::optional<std::vector<unsigned char>> pub = Unhex(publicHex, 32);
  if (!pub) return SignatureCheck::BadKey;
  std::optional<std::vector<unsigned char>> sig = Unhex(FirstLineTrimmed(signatureText), 64);
  if (!sig) return SignatureCheck::Malformed;
  Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, pub->data(), pub->size()));
  if (!key) return SignatureCheck::BadKey;
  std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return SignatureCheck::BadKey;
  const int ok = EVP_DigestVerify(ctx.get(), sig->data(), sig->size(),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  // Only 1 means a match; libcrypto returns 0 or a negative value for a mismatch or an error, and
  // a plain truth test would take the negative ones as Valid.
  return ok == 1 ? SignatureCheck::Valid : SignatureCheck::Invalid;
}

}  // namespace assets
