#pragma once
// The pay methods that the publisher's store offers for one goods key: the
// goods-pay request's address and the reading of its reply (the price text,
// the pay methods in reply order, and the entry that folds surplus methods
// into one button). The request itself runs on the pay-method screen.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/store/pay_method_mode.h"

namespace sdk {

struct OtherPayMethodMode {
  std::optional<std::string> Name;
  std::optional<std::string> Icon;
  std::int32_t Num = 6;
};

class PayChannel {
 public:
  std::string goodsId;
  std::string goodsKey;
  std::string goodPrice;
  std::vector<PayMethodMode> Paymethods;
  std::optional<OtherPayMethodMode> OtherPayMethod;

  // The most pay methods a reply gives: the chooser makes a button and an
  // icon download for each, and a reply within its size limit could list
  // thousands. Those past it are left out, with an error line.
  static constexpr std::size_t kMaxPayMethods = 64;

  // The store's goods-pay address for the goods key under the SDK token.
  static std::string RequestUrl(const std::string& goodsKey);
  // Reads a goods-pay reply; one that is not such a document is an
  // std::runtime_error.
  static PayChannel Parse(const std::string& reply);
};

}  // namespace sdk
