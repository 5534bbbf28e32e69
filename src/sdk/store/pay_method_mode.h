#pragma once
// One pay method that the publisher's store offers for a goods key: its
// name and icon, its payment type ("S": the app store's in-app purchase,
// any other: the store's web payment page), code and country. Any text may
// be missing.
#include <optional>
#include <string>

namespace sdk {

struct PayMethodMode {
  std::optional<std::string> Name;
  std::optional<std::string> Icon;
  std::optional<std::string> PaymentType;
  std::optional<std::string> PaymentCode;
  std::optional<std::string> PaymentCountry;
};

}  // namespace sdk
