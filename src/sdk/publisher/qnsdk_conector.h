#pragma once
// The connector between the game and the publisher SDK: the behaviour on
// the SDK's object (beside QNSDK, kept across scene loads) that starts the
// SDK, holds its four events (initialised, signed in, signed out for a
// second sign-in, entering the game), opens the sign-in and pay-method
// screens on its canvas, maps goods keys to the app store's product ids and
// carries an app store purchase to its end:
//
//   StorePurchase      the order is kept (StoreOrderJournal), then bought
//   the poll           every timeCold seconds while a purchase is in flight:
//                      the store's purchase result, then its fulfilment result
//   the report routine sends the purchase report of every fulfilled order
//                      until the publisher acknowledges it
//
// A payment is reported only after the store confirmed both the purchase
// and the fulfilment; a fulfilment or report that fails is kept and tried
// again (with waits growing to a minute), also after a restart, and the
// publisher credits each order once. An order that a stopped client left
// while the store was buying it is settled at the next start: the store is
// asked whether it was bought (its fulfilment), and the order goes on to
// its report or is closed as not paid; the player is told which, once. Main thread. The screens, the
// purchase and the kept orders' retries are each in a file of their own
// (qnsdk_conector_screens.cpp, _purchase.cpp, _retries.cpp).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/gameobject.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event.h"
#include "sdk/publisher/store_payments.h"
#include "sdk/publisher/store_purchase_order_info.h"
#include "sdk/store/sign_in_delegates.h"

namespace sdk {

class QNSDK;
class SignInControl;
struct KeptStoreOrder;

class QNSDKConector : public engine::Behaviour {
 public:
  // ---- the SDK's events ----
  static inline engine::Event<> qnsdkInitSuccessEvent;
  // (user id, account token) after a sign-in the server accepted.
  static inline engine::Event<const std::string&, const std::string&> loginResultEvent;
  static inline SecondLoginDele secondLoginEvent;
  static inline EnterGameDele enterGameEvent;

  // ---- class-wide state ----
  static inline bool UIMasking = false;      // an SDK screen covers the game's UI
  static inline bool sdkInitSuccess = false;  // the SDK's init request succeeded
  static QNSDKConector* Instance() { return instance_.get(); }
  static QNSDK* qnsdk();
  // Publisher goods key -> app store product id; absent until the first Payment.
  static inline std::optional<std::map<std::string, std::string>> storeGoodsKeys;
  static inline std::optional<std::string> UserId;  // of the last sign-in
  static inline std::optional<std::string> Token;   // the account token of the last sign-in

  // ---- set in the SDK object's template ----
  engine::UiRef<engine::Transform> uiCanvas;  // the canvas the SDK screens stand on
  std::string SignInObj = "UIPrefab/QNSDK/SignIn";     // the sign-in screen's template
  std::string purchaseObj = "UIPrefab/QNSDK/Purchase";  // the pay-method screen's template
  float timeCold = 3;                                   // seconds between two polls of the store
  // Longest wait between two tries of a kept fulfilment or report.
  float maxRetryWait = 60;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void QNInit();
  // Opens the sign-in; before the SDK's initialisation nothing happens.
  void QNLogin();
  void Payment(const std::string& digitalGoodsKey, const std::string& storeGoodsKey, bool openStorePay,
               std::int32_t digitalGoodsCount, const std::optional<std::string>& comment,
               const std::optional<std::string>& callbackId);
  // Keeps the order and starts its app store purchase (the order's goods key
  // must have a registered product id).
  static void StorePurchase(std::shared_ptr<StorePurchaseOrderInfo> order);
  // A script's own order handed to the store bridge past StorePurchase
  // (StorePayments.Purchase): refused (none, logged) when the order journal
  // could not keep it once its result comes; else the bridge's purchase.
  static std::optional<std::string> BridgePurchase(std::shared_ptr<StorePurchaseOrderInfo> order);
  // The app store's product id registered for the goods key, or "".
  static std::string GetStoreGoodsKey(const std::string& goodsKey);
  // A new screen from the template (a resource path) under the parent, laid
  // out over the parent's whole rectangle; null when the template is missing.
  static engine::Transform* CreatePrefab(const std::string& templatePath, engine::Transform* parent);
  static void UIEventMaskBegin();
  static void UIEventMaskEnd();

  // The sign-in screen created last, or null.
  SignInControl* signInPanel() const;
  // Kept orders whose purchase has not landed at the publisher.
  static std::size_t PendingOrders();

  // The SDK's object from its template (else a bare one), unless one stands.
  static QNSDKConector* EnsureSdkObject();
  static void ResetForTests();

 private:
  bool TryResumeSignIn();
  // Makes the sign-in screen; false (the mask ended) when none carries its control.
  bool OpenSignInPanel();
  void OnSecondLogin();
  engine::GameObject* CreatePurchasePanel();
  static void ResetScreenLayout(engine::Transform* screen, engine::Transform* parent);
  void PollStoreResults();
  void OnPurchaseResult(const std::string& text);
  void OnReportResult(const std::string& text);
  void ReportFulfilment(KeptStoreOrder& kept);
  void OnStoreReportSucceeded(const KeptStoreOrder& kept);
  void OnStorePurchaseFailed(std::string orderKey, std::string returnUrl);
  void EndPurchase();
  // At start: the kept orders of an earlier run go on, and those left
  // while the store was buying them are to be settled.
  void ResumeKeptOrders();
  // Asks the store whether the kept order's purchase went through.
  void AskStoreOfKeptPurchase(KeptStoreOrder& kept);
  // The outcome of a settled order, told to the player once.
  void TellSettled(const KeptStoreOrder& kept, bool paid);
  // Retries the fulfilment of a kept paid order while the store is idle.
  void ResumeKeptFulfilment();
  engine::Routine ReportRoutine();
  float NextWait(float& wait) const;
  // The first retry wait when timeCold is no wait: the shipped interval.
  static constexpr float kRetryFirstWait = 3;
  // The order's fulfilment tracking id, made (and set) on first use.
  static StoreGuid TrackingIdOf(KeptStoreOrder& kept);

  static inline engine::Ref<QNSDKConector> instance_;
  engine::Ref<engine::Transform> signInPanel_;
  float pollElapsed_ = 0;
  std::string currentOrderKey_;  // the kept order whose results the poll awaits
  bool reportRoutine_ = false;
  std::vector<std::string> settling_;  // kept orders a stopped client left at purchasing
  bool settlingCurrent_ = false;       // the report awaited settles such an order
  float fulfilmentWait_ = 0;     // until the next try of a kept fulfilment
  float fulfilmentBackoff_ = 0;
  engine::ListenerId initListener_ = 0, loginListener_ = 0, enterListener_ = 0, secondListener_ = 0;
};

}  // namespace sdk
