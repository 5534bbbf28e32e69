/*
 * Runs libcrypto's RC4 over the caller's bytes in place; each call continues the keystream where
 * the last stopped, so both ends must process the same bytes in order.
 */
#include "net/crypt.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace net {

RC4::RC4() { std::memset(&ctx_, 0, sizeof ctx_); }

void RC4::SetKey(std::span<const std::uint8_t> key) {
  if (key.empty()) throw std::invalid_argument("RC4 key must hold at least one byte");
  // The schedule reads key[n mod length] for n < 256 only.
  const std::size_t n = std::min<std::size_t>(key.size(), 256);
  RC4_set_key(&ctx_, static_cast<int>(n), key.data());
}

void RC4::Crypt(std::span<std::uint8_t> data, int offset, int count) {
  if (count <= 0) return;
  // The sign test comes before the casts, so the sum cannot wrap; offset 4 with count 4 needs 8
  // bytes.
  if (offset < 0 || static_cast<std::size_t>(offset) + static_cast<std::size_t>(count) > data.size())
    throw std::out_of_range("RC4 range outside the data");
  Crypt(data.data() + offset, static_cast<std::size_t>(count));
}

void RC4::Crypt(std::uint8_t* data, std::size_t n) {
  if (n == 0) return;
  ::RC4(&ctx_, n, data, data);
}

// An empty key throws at the first call, leaving both keystreams as they were.
void Crypt::SetKey(std::span<const std::uint8_t> key) {
  encrypt_.SetKey(key);
  decrypt_.SetKey(key);
}

}  // namespace net
