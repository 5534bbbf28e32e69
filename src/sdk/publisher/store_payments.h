#pragma once
// The bridge to the phone's store plug-in "CL": each operation calls the
// plug-in's entry point of the same name, bound by name on first use
// (dlopen of the settings' module, else the one this build makes). Texts go
// as UTF-8 C strings (a missing text as a null pointer); a returned text is
// the plug-in's malloc'd buffer, copied and freed here. The class-wide
// flags are the state of the one store purchase that may be in flight,
// which Purchase starts and the connector's poll ends. A plug-in or an
// entry point that cannot be bound is an std::runtime_error naming it, on
// every call until it binds. Main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "sdk/publisher/store_purchase_order_info.h"

namespace sdk {

// A 16-byte GUID, passed to the plug-in by value.
struct StoreGuid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::uint8_t data4[8] = {};
  // A new random (version 4) GUID.
  static StoreGuid New();
  // "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"; none for any other text.
  static std::optional<StoreGuid> Parse(const std::string& text);
  std::string ToString() const;
};

class StorePayments {
 public:
  // ---- the purchase in flight ----
  static inline bool waitPurchaseResult = false;  // a purchase result is awaited
  static inline bool waitReportResult = false;    // a fulfilment-report result is awaited
  static inline bool isBuyEnd = true;             // no purchase is in flight
  static inline bool timeBegin = false;           // the connector polls the plug-in
  static inline std::shared_ptr<StorePurchaseOrderInfo> storeOrderInfo;

  // Starts the purchase of the order's store product: none (and nothing
  // changes) while a purchase is in flight, else the empty text.
  static std::optional<std::string> Purchase(std::shared_ptr<StorePurchaseOrderInfo> order);

  // ---- the plug-in's entry points ----
  static std::optional<std::string> PurchaseConsumable(const std::optional<std::string>& productId,
                                                       const std::optional<std::string>& description,
                                                       const std::optional<std::string>& extra);
  static std::optional<std::string> GetPurchaseResult();
  static void ResetPurchaseResult();
  static void ReportConsumableFulfillment(const std::optional<std::string>& productStoreId, std::uint32_t quantity,
                                          const StoreGuid& trackingId);
  static std::optional<std::string> GetReportResult();
  static void ResetReportResult();
  static void ShowRatingReview();
  static std::optional<std::string> GetRatingResult();

  // The stand-in plug-in's script of outcomes (its CL_LoadScript entry);
  // false when the plug-in has no such entry.
  static bool LoadStandInScript(const std::string& path);

  // The module in use: the settings' storePlugin, else this build's.
  static std::string ModulePath();
  // Back to the first use: flags reset, the plug-in bound again later.
  static void ResetForTests();
};

}  // namespace sdk
