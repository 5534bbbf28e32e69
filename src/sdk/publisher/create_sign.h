#pragma once
// The signature of the publisher's signed requests: HMAC-SHA1 of the UTF-8
// data under the UTF-8 key, in standard Base64 (28 characters ending in
// "="). The key is the application's signing key followed by the endpoint's
// address without its query; the data is the request's parameters with
// their raw values, in the request's order. The signing key is a setting,
// never a request parameter; nothing here logs.
#include <optional>
#include <string>
#include <string_view>

namespace sdk {

class CreateSign {
 public:
  // What Sign gives when it cannot sign: a caller never sends it.
  static constexpr std::string_view kFailed = "_";

  // The signature of data under key, or "_" when either is missing or the
  // hashing fails. It never throws.
  static std::string Sign(const std::optional<std::string>& data, const std::optional<std::string>& key);
  // The same, with none in place of "_": the form a request builder uses.
  static std::optional<std::string> TrySign(const std::optional<std::string>& data,
                                            const std::optional<std::string>& key);
};

}  // namespace sdk
