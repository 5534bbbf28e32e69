#include "util/md5.h"

#include <openssl/evp.h>

#include <cstdio>
#include <new>
#include <vector>

namespace util {

namespace {

// Fetched once: a fetch per context would look the algorithm up in the
// provider tables every time.
const EVP_MD* Algorithm() {
  static EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
  return md;
}

void Start(EVP_MD_CTX* ctx) {
  if (!Algorithm() || EVP_DigestInit_ex2(ctx, Algorithm(), nullptr) != 1) throw std::bad_alloc();
}

}  // namespace

Md5::Md5() : ctx_(EVP_MD_CTX_new()) {
  if (!ctx_) throw std::bad_alloc();
  try {
    Start(ctx_);
  } catch (...) {
    EVP_MD_CTX_free(ctx_);
    throw;
  }
}

Md5::~Md5() { EVP_MD_CTX_free(ctx_); }

void Md5::Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }

void Md5::Update(const void* data, std::size_t size) {
  EVP_DigestUpdate(ctx_, data, size);
}

std::string Md5::HexDigest() {
  unsigned char d[16];
  unsigned int n = 0;
  EVP_DigestFinal_ex(ctx_, d, &n);
  Start(ctx_);
  static const char* k = "0123456789abcdef";
  std::string s(2 * sizeof d, '0');
  for (std::size_t i = 0; i < sizeof d; ++i) {
    s[2 * i] = k[d[i] >> 4];
    s[2 * i + 1] = k[d[i] & 15];
  }
  return s;
}

std::string Md5Hex(std::string_view bytes) {
  Md5 m;
  m.Update(bytes);
  return m.HexDigest();
}

std::optional<std::string> Md5OfFile(const std::filesystem::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  Md5 m;
  std::vector<std::uint8_t> buf(1 << 20);
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) m.Update(buf.data(), n);
  const bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (bad) return std::nullopt;
  return m.HexDigest();
}

}  // namespace util
