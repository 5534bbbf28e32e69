#pragma once
// The order of one app store purchase as the publisher's order reply gives
// it, with what the purchase adds: the store's product id registered for
// the goods key (the goods key itself stays in productId) and the count the
// payment asked for. Every text may be missing. The secret key is never
// logged or sent; the purchase report carries only its MD5 digest.
#include <cstdint>
#include <optional>
#include <string>

namespace sdk {

struct StorePurchaseOrderInfo {
  std::optional<std::string> productId;  // the publisher's goods key
  std::optional<std::string> orderKey;
  std::optional<std::string> amount;
  std::optional<std::string> currencyCode;
  std::optional<std::string> description;
  std::optional<std::string> notifyUrl;
  std::optional<std::string> returnUrl;
  std::optional<std::string> secretKey;
  // The app store's product id for productId (set before the purchase).
  std::optional<std::string> storeProductId;
  // The number of goods the payment asked for.
  std::int32_t goodsCount = 1;
};

}  // namespace sdk
