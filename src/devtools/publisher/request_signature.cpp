#include "devtools/publisher/request_signature.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <cstdint>

namespace devtools {

namespace {

std::string Base64(const unsigned char* bytes, std::size_t n) {
  std::string out(4 * ((n + 2) / 3) + 1, '\0');
  const int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes, static_cast<int>(n));
  out.resize(static_cast<std::size_t>(len));
  return out;
}

std::array<unsigned char, 16> Md5(std::string_view bytes) {
  std::array<unsigned char, 16> d{};
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), d.data(), &len, EVP_md5(), nullptr);
  return d;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Each endpoint's signed parameters, in their order.
const std::vector<std::string>* KeysOf(const std::string& path) {
  static const std::vector<std::string> init = {
      "viewwidth", "viewheight", "scalefactor", "key", "deviceid", "sdkversion", "osname",
      "osversion", "appversion", "appurl", "appplatformversion", "devicename", "devicefirmwareversion",
      "devicehardwareversion", "devicemanufacturer", "advertisingid", "tickcount", "isdebug", "region", "language",
      "_"};
  static const std::vector<std::string> account = {"account", "password", "token", "appkey", "_"};
  static const std::vector<std::string> signOut = {"token", "appkey", "_"};
  if (path == "/init") return &init;
  if (path == "/user/signin" || path == "/user/normalsignup") return &account;
  if (path == "/user/signout") return &signOut;
  return nullptr;
}

}  // namespace

std::string HmacSha1Base64(std::string_view key, std::string_view text) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
       text.size(), mac, &len);
  return Base64(mac, len);
}

bool SameSecret(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string Md5HexLower(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const auto d = Md5(bytes);
  std::string out;
  for (unsigned char c : d) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

std::string Md5Base64(std::string_view bytes) {
  const auto d = Md5(bytes);
  return Base64(d.data(), d.size());
}

std::optional<std::string> SignedTextOf(const std::string& path, const ParamReader& param) {
  if (path == "/user/isRatingReview" || path == "/user/ratingReview") {
    // The rating question signs its values after "token=", "&appkey" and
    // "&customerkey", with no "=" after the last two names.
    auto token = param("token"), appKey = param("appkey"), customer = param("customerkey");
    if (!token || !appKey || !customer) return std::nullopt;
    return "token=" + *token + "&appkey" + *appKey + "&customerkey" + *customer;
  }
  const std::vector<std::string>* keys = KeysOf(path);
  if (!keys) return std::nullopt;
  std::string text;
  for (const std::string& k : *keys) {
    auto v = param(k);
    if (!v) return std::nullopt;
    if (!text.empty()) text += '&';
    text += k;
    text += '=';
    text += *v;
  }
  return text;
}

bool CheckSignedRequest(const std::string& path, const ParamReader& param, const std::string& appKey,
                        const std::string& baseUrl, std::string* why) {
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  const auto text = SignedTextOf(path, param);
  if (!text) return fail("a signed parameter is missing");
  const auto sign = param("sign");
  if (!sign || sign->empty()) return fail("the request carries no signature");
  if (!SameSecret(*sign, HmacSha1Base64(appKey + baseUrl + path, *text))) return fail("the signature does not match");
  return true;
}

std::optional<std::string> PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

std::optional<std::vector<std::pair<std::string, std::string>>> ParseQuery(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view pair = query.substr(start, end - start);
    if (!pair.empty()) {
      const std::size_t eq = pair.find('=');
      auto name = PercentDecode(pair.substr(0, eq));
      auto value = PercentDecode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
      if (!name || !value) return std::nullopt;
      out.emplace_back(std::move(*name), std::move(*value));
    }
    start = end + 1;
  }
  return out;
}

std::string ReportText(const std::string& amount, const std::string& currency, const std::string& product,
                       const std::string& secretKey) {
  return "store|" + amount + "|" + currency + "|" + product + "|Succeeded|" + Md5HexLower(secretKey);
}

}  // namespace devtools
