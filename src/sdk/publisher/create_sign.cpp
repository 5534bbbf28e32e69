#include "sdk/publisher/create_sign.h"

#include <nettle/hmac.h>

#include <cstdint>

#include "assets/zip_helper.h"

namespace sdk {

std::optional<std::string> CreateSign::TrySign(const std::optional<std::string>& data,
                                               const std::optional<std::string>& key) {
  if (!data || !key) return std::nullopt;
  try {
    hmac_sha1_ctx ctx;
    hmac_sha1_set_key(&ctx, key->size(), reinterpret_cast<const std::uint8_t*>(key->data()));
    hmac_sha1_update(&ctx, data->size(), reinterpret_cast<const std::uint8_t*>(data->data()));
    std::uint8_t mac[SHA1_DIGEST_SIZE];
    hmac_sha1_digest(&ctx, sizeof mac, mac);
    return assets::ZipHelper::Base64Encode(std::string_view(reinterpret_cast<const char*>(mac), sizeof mac));
  } catch (...) {
    return std::nullopt;
  }
}

std::string CreateSign::Sign(const std::optional<std::string>& data, const std::optional<std::string>& key) {
  auto sign = TrySign(data, key);
  return sign ? std::move(*sign) : std::string(kFailed);
}

}  // namespace sdk
