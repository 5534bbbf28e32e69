/*
 * Percent-encodes text byte by byte, with Encode as a wrapper that sizes a fresh string for
 * AppendEncoded.
 */
#include "sdk/publisher/url_encoder.h"

namespace sdk {

namespace {

constexpr bool Plain(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

void URLEncoder::AppendEncoded(std::string& out, std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (char ch : text) {
    // Unsigned, since a negative char would index kDigits out of range below.
    const auto c = static_cast<unsigned char>(ch);
    if (Plain(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kDigits[c >> 4]);
      out.push_back(kDigits[c & 15]);
    }
  }
}

std::string URLEncoder::Encode(std::string_view text) {
  std::string out;
  // Worst case: each byte becomes three characters.
  out.reserve(text.size() * 3);
  AppendEncoded(out, text);
  return out;
}

}  // namespace sdk
