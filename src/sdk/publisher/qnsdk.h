#pragma once
// The publisher SDK's core: the component on the SDK's object (beside its
// connector) that initialises the SDK with one signed request, keeps the
// values the other requests carry (the SDK token, the init request's
// signature, the sign-in flag), builds the store's address for a store
// command and a pay method, turns the store's order reply into an order and
// hands it to the connector, sends the signed purchase report and the
// cancellation, and asks and answers the store's rating review.
//
// Every request runs as a routine of this component on a PageRequest
// stepped once per frame, so nothing here waits for the network. The
// signing key, the SDK token, the init reply, the store address (it carries
// the token) and an order's secret key never reach the log. Main thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/gameobject.h"
#include "sdk/publisher/page_request.h"
#include "sdk/publisher/store_navigation_command.h"
#include "sdk/publisher/store_order_journal.h"
#include "sdk/publisher/store_purchase_order_info.h"
#include "sdk/store/pay_method_mode.h"

namespace sdk {

class QNSDK : public engine::Behaviour {
 public:
  // ---- class-wide values ----
  // The SDK component (null before the SDK's object exists).
  static QNSDK* Instance() { return instance_.get(); }
  static inline std::optional<std::string> storeUri;  // the store's address, from the init reply
  static inline std::optional<std::string> Token;     // the SDK token, from the init reply
  static inline std::optional<std::string> iAppKey;   // the signing key the requests use (never sent)
  static inline std::optional<std::string> iAppId;    // the application's id the requests send
  // The stored account while the connector signs it out and in again.
  static inline std::optional<std::string> _user;
  static inline std::optional<std::string> _password;
  // An order request is under way (no second purchase starts meanwhile).
  static inline bool orderRequestInFlight = false;

  // ---- the SDK's values (the settings and the device fill them at InitGame) ----
  std::optional<std::string> initReply;
  std::string appKey;
  std::string appId;
  std::string deviceName;
  std::string deviceFirmwareVersion;
  std::string deviceHardwareVersion;
  std::string deviceManufacturer;
  std::string region;
  std::string viewWidth;
  std::string viewHeight;
  std::string scaleFactor;
  std::string deviceId;
  std::string osName;
  std::string osVersion;
  std::string appVersion;
  std::string appUrl;
  std::string appPlatformVersion;
  std::string language;
  std::string initRequestUrl;
  std::int32_t IsSignInSuccess = 0;
  std::optional<std::string> sign;  // the init request's signature

  void Awake() override;
  void OnDestroy() override;

  // Builds and signs the init request and starts it. Without a base address
  // or a signing key nothing is sent (one log line says which).
  void InitGame();
  // Sends the init request, signed afresh for each try, until the publisher
  // answers: a refusal (a 4xx status) is final; no reply and a broken one (a
  // server error, a body over its limit, a body that is no init reply) are
  // tried again after waits of 1, 2, 4 and 8 s, five tries in all.
  engine::Routine InitRequestRoutine();
  // Reads the store's address and the SDK token from the init reply; a reply
  // that is not such a document is an std::runtime_error (a value read
  // before the failing step keeps its new value).
  void ParseInitialize(const std::string& text);

  // The store entry of the pay screens: a missing command or pay method is
  // an std::invalid_argument; before the SDK is initialised nothing happens;
  // the web payment page opens in the browser, an app store purchase fetches
  // its order (while no purchase or order request is under way; else it is
  // not asked for, with a warning).
  void OpenStore(const StoreNavigationCommand* command, const PayMethodMode* mode);
  // The command and pay method make an app store purchase (else they open
  // the store's web payment page).
  static bool ToAppStore(const StoreNavigationCommand& command, const PayMethodMode& mode);
  // The app store takes one purchase at a time: a purchase or an order
  // request is under way, and an app store purchase now is not asked for.
  static bool AppStoreBusy();
  // The store's address for the command and pay method; every query value
  // escaped. A text that is no absolute address is an std::invalid_argument.
  static std::string AppendCommand(const std::string& base, const StoreNavigationCommand& command,
                                   const PayMethodMode& mode);
  // Fetches the order of an app store purchase of `count` goods.
  engine::Routine GetStoreOrderResult(std::string url, std::int32_t count);
  // Reads an order reply; a complete order with a secret key goes to the
  // connector's store purchase. A reply that is not an order document is an
  // std::runtime_error.
  void OnOrderReply(const std::string& text, std::int32_t count);

  // The signed address of the purchase report of a fulfilled order.
  static std::string ReportUrl(const KeptStoreOrder& order);
  // The longest report address sent: the request line HTTP servers commonly
  // take (8 KiB). An order whose report would be longer is not bought.
  static constexpr std::size_t kMaxReportAddress = 8192;
  // Sends the purchase report; `landed` says whether the publisher
  // acknowledged it (a failed or refused report is kept by the caller).
  engine::Routine StorePurchaseSendReport(KeptStoreOrder order, bool* landed);
  // Tells the publisher that the order's purchase failed.
  engine::Routine StorePaymentCanle(std::string returnUrl);

  // Shows or hides the pay-method screen and hands it the payment.
  static void PaymentController(engine::GameObject* screen, bool openStorePay, const std::optional<std::string>& goodsKey,
                                std::int32_t count, const std::optional<std::string>& comment,
                                const std::optional<std::string>& callbackId);

  // Asks the account API whether to prompt for a rating; false (nothing
  // sent) without an SDK token or when the request cannot be signed. The
  // question names the signed-in account: before a sign-in it waits for one.
  bool IsRatingReview();
  // Shows the store's rating dialog and reports a given rating (once signed in).
  void ShowRatingReview();
  engine::Routine RequestRating(std::string url);
  // The account has signed in: the rating requests that waited for it go out.
  void OnAccountSignedIn();
  // Rating requests waiting for a sign-in.
  std::size_t WaitingRatingRequests() const { return waitingRating_.size(); }
  // The signed rating request for a path below the base ("/user/isRatingReview",
  // "/user/ratingReview"); none (logged) when it cannot be signed.
  static std::optional<std::string> RatingRequestUrl(const char* path);

  // Requests the address and hands the outcome to `done` (scripts' GetPage).
  void GetPage(const std::string& url, std::function<void(const PageReply&)> done);

  // Lower-case hexadecimal digits of the bytes.
  static std::string byteToHexStr(std::span<const std::uint8_t> bytes);

  // The class-wide values back to their start (tests).
  static void ResetForTests();

  // An account has signed in this run: the flag is set and its login result
  // (id and token) has come.
  static bool AccountSignedIn();

 private:
  // Sends the rating request of the path now when an account is signed in,
  // else once one is (one request of a path waits at most).
  bool SendRatingRequest(const char* path);

  // Signs the init request with the current time stamp (initRequestUrl and
  // sign); false when it cannot be signed.
  bool SignInitRequest();

  static inline engine::Ref<QNSDK> instance_;
  std::vector<const char*> waitingRating_;
};

}  // namespace sdk
