#include "sdk/publisher/qnsdk_conector.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "engine/resources/resources.h"
#include "sdk/account/account_prefs.h"
#include "sdk/account/sign_in_control.h"
#include "sdk/publisher/qnsdk.h"
#include "sdk/publisher/store_order_journal.h"
#include "sdk/publisher/store_payments.h"

namespace sdk {

namespace {

constexpr const char* kTag = "[QNSDK] ";
constexpr const char* kSdkTemplate = "UIPrefab/QNSDK/QNSDK";

StoreOrderJournal& Journal() { return StoreOrderJournal::Default(); }

void OnSdkInitSuccess() {
  QNSDKConector::sdkInitSuccess = true;
  engine::Debug::Log("QNSDK init Sucessed");
}

void OnLoginResult(const std::string& userId, const std::string& token) {
  QNSDKConector::UserId = userId;
  QNSDKConector::Token = token;
  engine::Debug::Log("LoginResultSuccess");
  engine::Debug::Log("userID=" + userId);
  if (QNSDK* sdk = QNSDKConector::qnsdk()) sdk->OnAccountSignedIn();
}

void OnEnterGame() { engine::Debug::Log("进入游戏！"); }

StoreGuid TrackingIdOf(KeptStoreOrder& k) {
  if (auto g = StoreGuid::Parse(k.trackingId)) return *g;
  const StoreGuid g = StoreGuid::New();
  k.trackingId = g.ToString();
  return g;
}

}  // namespace

QNSDK* QNSDKConector::qnsdk() {
  QNSDKConector* c = Instance();
  QNSDK* own = c ? c->GetComponent<QNSDK>() : nullptr;
  return own ? own : QNSDK::Instance();
}

void QNSDKConector::Awake() {
  initListener_ = qnsdkInitSuccessEvent.AddListener(&OnSdkInitSuccess);
  loginListener_ = loginResultEvent.AddListener(&OnLoginResult);
  enterListener_ = enterGameEvent.AddListener(&OnEnterGame);
  if (!GetComponent<QNSDK>()) engine::Debug::LogError(std::string(kTag) + "the connector's object has no QNSDK");
  transform()->SetPosition({0.0f, 0.0f, 0.0f});
  instance_ = engine::Ref<QNSDKConector>(this);
  engine::Object::DontDestroyOnLoad(gameObject());
}

void QNSDKConector::Start() {
  QNInit();
  // Purchases of an earlier run that have not landed yet go on.
  for (const auto& k : Journal().orders())
    if (k.state == KeptStoreOrder::State::Fulfilled && !reportRoutine_) StartRoutine(ReportRoutine());
}

void QNSDKConector::OnDestroy() {
  qnsdkInitSuccessEvent.RemoveListener(initListener_);
  loginResultEvent.RemoveListener(loginListener_);
  enterGameEvent.RemoveListener(enterListener_);
  if (secondListener_) secondLoginEvent.RemoveListener(secondListener_);
  if (instance_.raw() == this) instance_.reset();
}

void QNSDKConector::ResetForTests() {
  qnsdkInitSuccessEvent.Clear();
  loginResultEvent.Clear();
  secondLoginEvent.Clear();
  enterGameEvent.Clear();
  UIMasking = false;
  sdkInitSuccess = false;
  storeGoodsKeys.reset();
  UserId.reset();
  Token.reset();
  instance_.reset();
}

QNSDKConector* QNSDKConector::EnsureSdkObject() {
  if (QNSDKConector* c = Instance()) return c;
  if (auto tpl = engine::Resources::LoadTemplate(kSdkTemplate)) {
    engine::GameObject* go = engine::Object::Instantiate(tpl->get());
    if (auto* c = go ? go->GetComponent<QNSDKConector>() : nullptr) return c;
  }
  engine::Debug::LogError(std::string(kTag) + "the SDK's template " + kSdkTemplate + " is missing: a bare SDK object");
  engine::GameObject* go = engine::GameObject::Create("QNSDK");
  go->AddComponent<QNSDK>();
  return go->AddComponent<QNSDKConector>();
}

void QNSDKConector::QNInit() {
  if (QNSDK* sdk = qnsdk()) sdk->InitGame();
}

SignInControl* QNSDKConector::signInPanel() const {
  engine::Transform* t = signInPanel_.get();
  return t ? t->gameObject()->GetComponent<SignInControl>() : nullptr;
}

void QNSDKConector::QNLogin() {
  if (!sdkInitSuccess) return;
  UIEventMaskBegin();
  if (TryResumeSignIn()) return;
  signInPanel_ = engine::Ref<engine::Transform>(CreatePrefab(SignInObj, uiCanvas.get(this)));
}

bool QNSDKConector::TryResumeSignIn() {
  if (AccountPrefs::IsSignInSuccess() != 1) return false;
  if (secondListener_) secondLoginEvent.RemoveListener(secondListener_);
  secondListener_ = secondLoginEvent.AddListener([this] { OnSecondLogin(); });
  signInPanel_ = engine::Ref<engine::Transform>(CreatePrefab(SignInObj, uiCanvas.get(this)));
  QNSDK::_user = AccountPrefs::User();
  QNSDK::_password = AccountPrefs::Password();
  if (SignInControl* panel = signInPanel()) panel->SignOutAsync();
  return true;
}

void QNSDKConector::OnSecondLogin() {
  if (AccountPrefs::IsSignInSuccess() != 0) return;
  secondLoginEvent.RemoveAllListeners();
  secondListener_ = 0;
  engine::Debug::Log(std::string(kTag) + "signing in again as " + QNSDK::_user.value_or(""));
  // The sign-in screen stores the account and the flag once the server
  // accepts the sign-in; a refusal leaves the stored account as it was.
  if (SignInControl* panel = signInPanel()) panel->SignInAsync(QNSDK::_user.value_or(""), QNSDK::_password.value_or(""));
}

engine::Transform* QNSDKConector::CreatePrefab(const std::string& templatePath, engine::Transform* parent) {
  auto tpl = engine::Resources::LoadTemplate(templatePath);
  if (!tpl) {
    engine::Debug::LogError(std::string(kTag) + "no screen template " + templatePath);
    return nullptr;
  }
  engine::GameObject* go = engine::Object::Instantiate(tpl->get(), parent);
  if (!go) return nullptr;
  ResetScreenLayout(go->transform(), parent);
  return go->transform();
}

void QNSDKConector::ResetScreenLayout(engine::Transform* screen, engine::Transform* parent) {
  screen->SetLocalPosition({0.0f, 0.0f, 0.0f});
  screen->SetLocalScale({1.0f, 1.0f, 1.0f});
  screen->SetLocalEulerAngles({0.0f, 0.0f, 0.0f});
  if (auto* rect = dynamic_cast<engine::RectTransform*>(screen)) {
    rect->SetPivot({0.5f, 0.5f});
    rect->SetAnchorMin({0.0f, 0.0f});
    rect->SetAnchorMax({1.0f, 1.0f});
    if (auto* p = dynamic_cast<engine::RectTransform*>(parent)) rect->SetSizeDelta(p->sizeDelta());
  }
}

void QNSDKConector::UIEventMaskBegin() {
  if (!UIMasking) UIMasking = true;
}

void QNSDKConector::UIEventMaskEnd() {
  if (UIMasking) UIMasking = false;
}

engine::GameObject* QNSDKConector::CreatePurchasePanel() {
  engine::Transform* t = CreatePrefab(purchaseObj, uiCanvas.get(this));
  return t ? t->gameObject() : nullptr;
}

void QNSDKConector::Payment(const std::string& digitalGoodsKey, const std::string& storeGoodsKey, bool openStorePay,
                            std::int32_t digitalGoodsCount, const std::optional<std::string>& comment,
                            const std::optional<std::string>& callbackId) {
  if (!storeGoodsKeys) storeGoodsKeys.emplace();
  auto [it, added] = storeGoodsKeys->emplace(digitalGoodsKey, storeGoodsKey);
  if (!added && it->second != storeGoodsKey)
    engine::Debug::LogWarning(std::string(kTag) + "the goods key " + digitalGoodsKey + " keeps its product id " +
                              it->second + "; " + storeGoodsKey + " is not taken");
  engine::GameObject* panel = CreatePurchasePanel();
  if (!panel) return;
  QNSDK::PaymentController(panel, openStorePay, digitalGoodsKey, digitalGoodsCount, comment, callbackId);
}

std::string QNSDKConector::GetStoreGoodsKey(const std::string& goodsKey) {
  const bool has = storeGoodsKeys && storeGoodsKeys->count(goodsKey);
  engine::Debug::Log(has ? "True" : "False");
  return has ? storeGoodsKeys->at(goodsKey) : std::string();
}

std::size_t QNSDKConector::PendingOrders() { return Journal().orders().size(); }

void QNSDKConector::StorePurchase(std::shared_ptr<StorePurchaseOrderInfo> order) {
  if (!order) return;
  const std::string product = GetStoreGoodsKey(order->productId.value_or(""));
  if (product.empty()) {
    engine::Debug::LogError("QNGoodsKey was not found!!");
    return;
  }
  order->storeProductId = product;
  engine::Debug::Log("QNGoodsKey::" + product);
  if (!StorePayments::isBuyEnd) return;
  // The order is kept before the store is asked: whatever happens next, the
  // purchase can be found and finished.
  KeptStoreOrder kept = KeptStoreOrder::From(*order);
  if (!Journal().Put(kept)) {
    engine::Debug::LogError(std::string(kTag) + "the order cannot be kept: it is not bought");
    Journal().Load();
    return;
  }
  try {
    StorePayments::Purchase(order);
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string(kTag) + e.what());
    Journal().Remove(kept.orderKey);
    return;
  }
  if (QNSDKConector* c = Instance()) {
    c->currentOrderKey_ = kept.orderKey;
    c->pollElapsed_ = 0;
  }
}

void QNSDKConector::Update() {
  try {
    PollStoreResults();
  } catch (const std::exception& e) {
    // The plug-in cannot be reached: the purchase stays kept for later.
    engine::Debug::LogError(std::string(kTag) + e.what());
    StorePayments::waitPurchaseResult = false;
    StorePayments::waitReportResult = false;
    EndPurchase();
    fulfilmentWait_ = maxRetryWait;
  }
}

void QNSDKConector::PollStoreResults() {
  if (!StorePayments::timeBegin) {
    ResumeKeptFulfilment();
    return;
  }
  pollElapsed_ += engine::Time::unscaledDeltaTime();
  if (pollElapsed_ < timeCold) return;
  pollElapsed_ = 0;
  if (StorePayments::waitPurchaseResult) {
    const std::string text = StorePayments::GetPurchaseResult().value_or("");
    engine::Debug::Log("payResult_Step_1:>>" + text);
    if (!text.empty()) {
      StorePayments::ResetPurchaseResult();
      StorePayments::waitPurchaseResult = false;
      OnPurchaseResult(text);
    }
  }
  if (!StorePayments::waitReportResult) return;
  const std::string text = StorePayments::GetReportResult().value_or("");
  engine::Debug::Log("ReportResult_Step_2:>>" + text);
  if (text.empty()) return;
  OnReportResult(text);
}

void QNSDKConector::ReportFulfilment(KeptStoreOrder& kept) {
  const StoreGuid id = TrackingIdOf(kept);
  kept.state = KeptStoreOrder::State::Paid;
  Journal().Put(kept);
  currentOrderKey_ = kept.orderKey;
  StorePayments::ReportConsumableFulfillment(kept.storeProductId, static_cast<std::uint32_t>(kept.count), id);
  StorePayments::waitReportResult = true;
}

void QNSDKConector::OnPurchaseResult(const std::string& text) {
  KeptStoreOrder* kept = Journal().Find(currentOrderKey_);
  if (!kept && StorePayments::storeOrderInfo) {
    Journal().Put(KeptStoreOrder::From(*StorePayments::storeOrderInfo));
    kept = Journal().Find(StorePayments::storeOrderInfo->orderKey.value_or(""));
  }
  if (!kept) {
    engine::Debug::LogError(std::string(kTag) + "a purchase result without an order");
    EndPurchase();
    return;
  }
  if (text == "Succeeded") {
    engine::Debug::Log("Step_1:支付成功");
    ReportFulfilment(*kept);
    return;
  }
  if (text == "AlreadyPurchased") {
    engine::Debug::Log("Step_1:已经支付过，支付成功");
    engine::Debug::LogError("Step_1:已经购买过，无法继续购买");
    // The store holds an item bought before and not yet fulfilled: it is the
    // earlier order's, which is finished; the new order was not paid.
    const std::string current = kept->orderKey, returnUrl = kept->returnUrl;
    KeptStoreOrder* earlier = Journal().FindByProduct(kept->storeProductId, current);
    OnStorePurchaseFailed(current, returnUrl);
    if (!earlier) {
      engine::Debug::LogError(std::string(kTag) +
                              "the store holds an earlier purchase that no kept order names: nothing is credited");
      EndPurchase();
      return;
    }
    engine::Debug::Log(std::string(kTag) + "the item belongs to the kept order " + earlier->orderKey);
    ReportFulfilment(*earlier);
    return;
  }
  if (text == "NotPurchased") engine::Debug::LogError("Step_1:没有购买");
  else if (text == "NetworkError") engine::Debug::LogError("Step_1:网络错误");
  else if (text == "ServerError") engine::Debug::LogError("Step_1:应用商店支付服务错误");
  else engine::Debug::LogError("Step_1:应用商店支付未知错误:" + text);
  OnStorePurchaseFailed(kept->orderKey, kept->returnUrl);
  EndPurchase();
  engine::Debug::Log("User Cancel Pay");
}

// By value: the kept record the texts come from goes with Remove.
void QNSDKConector::OnStorePurchaseFailed(std::string orderKey, std::string returnUrl) {
  Journal().Remove(orderKey);
  if (QNSDK* sdk = qnsdk(); sdk && !returnUrl.empty()) StartRoutine(sdk->StorePaymentCanle(std::move(returnUrl)));
}

void QNSDKConector::OnReportResult(const std::string& text) {
  KeptStoreOrder* kept = Journal().Find(currentOrderKey_);
  if (text == "Succeeded") {
    engine::Debug::Log("Step_2:支付完成,可以开始下次支付");
    fulfilmentBackoff_ = 0;
    if (kept) OnStoreReportSucceeded(*kept);
  } else if (text == "InsufficentQuantity") {
    // The store has nothing of this purchase to fulfil: nothing was bought.
    engine::Debug::LogError("Step_2:商店剩余数量不足，报告失败");
    if (kept) Journal().Remove(kept->orderKey);
  } else {
    if (text == "NetworkError") engine::Debug::LogError("Step_2:网络错误");
    else if (text == "ServerError") engine::Debug::LogError("Step_2:应用商店支付服务错误");
    else engine::Debug::LogError("Step_2:应用商店支付未知错误:" + text);
    // The order stays paid: its fulfilment is reported again later.
    fulfilmentWait_ = NextWait(fulfilmentBackoff_);
  }
  StorePayments::ResetReportResult();
  StorePayments::waitReportResult = false;
  EndPurchase();
}

void QNSDKConector::OnStoreReportSucceeded(const KeptStoreOrder& kept) {
  KeptStoreOrder k = kept;
  k.state = KeptStoreOrder::State::Fulfilled;
  Journal().Put(k);
  if (!reportRoutine_) StartRoutine(ReportRoutine());
}

void QNSDKConector::EndPurchase() {
  StorePayments::timeBegin = false;
  StorePayments::isBuyEnd = true;
  currentOrderKey_.clear();
}

void QNSDKConector::ResumeKeptFulfilment() {
  if (!StorePayments::isBuyEnd) return;
  if (fulfilmentWait_ > 0) {
    fulfilmentWait_ -= engine::Time::unscaledDeltaTime();
    return;
  }
  for (const auto& k : Journal().orders()) {
    if (k.state != KeptStoreOrder::State::Paid) continue;
    KeptStoreOrder* kept = Journal().Find(k.orderKey);
    engine::Debug::Log(std::string(kTag) + "reporting the fulfilment of the kept order " + kept->orderKey + " again");
    StorePayments::timeBegin = true;
    StorePayments::isBuyEnd = false;
    pollElapsed_ = 0;
    ReportFulfilment(*kept);
    return;
  }
}

float QNSDKConector::NextWait(float& wait) const {
  wait = wait <= 0 ? timeCold : std::min(wait * 2, maxRetryWait);
  return wait;
}

engine::Routine QNSDKConector::ReportRoutine() {
  reportRoutine_ = true;
  float backoff = 0;
  for (;;) {
    const KeptStoreOrder* next = nullptr;
    for (const auto& k : Journal().orders())
      if (k.state == KeptStoreOrder::State::Fulfilled) {
        next = &k;
        break;
      }
    QNSDK* sdk = qnsdk();
    if (!next || !sdk) break;
    const KeptStoreOrder order = *next;
    bool landed = false;
    co_await sdk->StorePurchaseSendReport(order, &landed);
    if (landed) {
      Journal().Remove(order.orderKey);
      engine::Debug::Log("PayResultSuccess");
      backoff = 0;
      continue;
    }
    const float wait = NextWait(backoff);
    engine::Debug::LogWarning(std::string(kTag) + "the purchase report of order " + order.orderKey +
                              " did not land; it is sent again in " + std::to_string(static_cast<int>(wait)) + " s");
    co_await engine::WaitForSecondsRealtime{wait};
  }
  reportRoutine_ = false;
}

}  // namespace sdk
