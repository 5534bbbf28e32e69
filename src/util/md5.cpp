#include "util/md5.h"

#include <cstdio>
#include <vector>

namespace util {

Md5::Md5() { md5_init(&ctx_); }

void Md5::Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }

void Md5::Update(const void* data, std::size_t size) {
  md5_update(&ctx_, size, static_cast<const std::uint8_t*>(data));
}

std::string Md5::HexDigest() {
  std::uint8_t d[MD5_DIGEST_SIZE];
  md5_digest(&ctx_, sizeof d, d);  // also resets the context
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
