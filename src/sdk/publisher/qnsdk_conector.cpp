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
#include "sdk/store/purchase_control.h"
#include "util/strings.h"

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
  // The id comes from the account server: it stays on its entry's line.
  engine::Debug::Log("userID=" + util::OneLineText(userId));
  if (QNSDK* sdk = QNSDKConector::qnsdk()) sdk->OnAccountSignedIn();
}

void OnEnterGame() { engine::Debug::Log("进入游戏！"); }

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
  ResumeKeptOrders();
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
  // A sign-in under way has its screen standing (and a stored account's
  // sign-out and sign-in out): a second screen would sign out and in again
  // over it, and the one left below would stand over the game.
  if (engine::Transform* standing = signInPanel_.get(); standing && !standing->gameObject()->destroyQueued()) {
    engine::Debug::Log(std::string(kTag) + "a sign-in is under way: its screen stands");
    return;
  }
  UIEventMaskBegin();
  if (TryResumeSignIn()) return;
  OpenSignInPanel();
}

// The sign-in screen closes itself and ends the input mask. One that did not
// come, or came without its sign-in control (a damaged template), has nothing
// that signs in or closes it: it goes at once, and the mask with it.
bool QNSDKConector::OpenSignInPanel() {
  engine::Transform* screen = CreatePrefab(SignInObj, uiCanvas.get(this));
  signInPanel_ = engine::Ref<engine::Transform>(screen);
  if (signInPanel()) return true;
  if (screen) {
    engine::Debug::LogError(std::string(kTag) + "the sign-in screen " + SignInObj +
                            " carries no sign-in control; it is closed");
    engine::Object::Destroy(screen->gameObject());
  }
  signInPanel_.reset();
  UIEventMaskEnd();
  return false;
}

bool QNSDKConector::TryResumeSignIn() {
  if (AccountPrefs::IsSignInSuccess() != 1) return false;
  if (secondListener_) secondLoginEvent.RemoveListener(secondListener_);
  secondListener_ = secondLoginEvent.AddListener([this] { OnSecondLogin(); });
  if (!OpenSignInPanel()) {
    secondLoginEvent.RemoveListener(secondListener_);
    secondListener_ = 0;
    return true;
  }
  QNSDK::_user = AccountPrefs::User();
  QNSDK::_password = AccountPrefs::Password();
  if (SignInControl* panel = signInPanel()) panel->SignOutAsync();
  return true;
}

void QNSDKConector::OnSecondLogin() {
  if (AccountPrefs::IsSignInSuccess() != 0) return;
  secondLoginEvent.RemoveAllListeners();
  secondListener_ = 0;
  engine::Debug::Log(std::string(kTag) + "signing in again as " + util::OneLineText(QNSDK::_user.value_or("")));
  // The sign-in screen stores the account and the flag once the server
  // accepts the sign-in; a refusal leaves the stored account as it was.
  if (SignInControl* panel = signInPanel()) panel->SignInAsync(QNSDK::_user.value_or(""), QNSDK::_password.value_or(""));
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
  if (!panel->GetComponent<PurchaseControl>()) {
    // A damaged template: a screen that carries no chooser has nothing to
    // press and nothing that closes it, and would stand over the game (one
    // more with every payment) with the input mask set.
    engine::Debug::LogError(std::string(kTag) + "the pay-method screen " + purchaseObj +
                            " carries no pay-method chooser; it is closed");
    engine::Object::Destroy(panel);
    return;
  }
  QNSDK::PaymentController(panel, openStorePay, digitalGoodsKey, digitalGoodsCount, comment, callbackId);
}

std::string QNSDKConector::GetStoreGoodsKey(const std::string& goodsKey) {
  const bool has = storeGoodsKeys && storeGoodsKeys->count(goodsKey);
  engine::Debug::Log(has ? "True" : "False");
  return has ? storeGoodsKeys->at(goodsKey) : std::string();
}

std::size_t QNSDKConector::PendingOrders() { return Journal().orders().size(); }

}  // namespace sdk
