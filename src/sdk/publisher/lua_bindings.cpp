#include "sdk/publisher/lua_bindings.h"

#include <functional>
#include <optional>
#include <string>

#include "lua/bind.h"
#include "lua/state.h"
#include "sdk/account/account_prefs.h"
#include "sdk/account/bind_email.h"
#include "sdk/account/guest_control.h"
#include "sdk/account/lauange_change.h"
#include "sdk/account/register.h"
#include "sdk/account/sign_in_control.h"
#include "sdk/publisher/create_sign.h"
#include "sdk/publisher/md5_digest.h"
#include "sdk/publisher/publisher_settings.h"
#include "sdk/publisher/qnsdk.h"
#include "sdk/publisher/qnsdk_conector.h"
#include "sdk/publisher/sdk_api_url_table.h"
#include "sdk/publisher/store_navigation_command.h"
#include "sdk/publisher/store_payments.h"
#include "sdk/publisher/store_purchase_order_info.h"
#include "sdk/publisher/url_encoder.h"
#include "sdk/store/md5_hash_algorithm.h"
#include "sdk/store/pay_method_mode.h"
#include "sdk/store/purchase_control.h"

namespace sdk {

namespace {

std::string AsText(const Md5Bytes& d) { return std::string(reinterpret_cast<const char*>(d.data()), d.size()); }
std::span<const std::uint8_t> AsBytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
const std::string& Required(const std::optional<std::string>& v, const char* param) {
  if (!v) throw ArgumentNullError(param, "Unable to calculate hash over null input data");
  return *v;
}

void BindDigestsAndSigning(lua::State& s) {
  s.BindClass<CreateSign>("CreateSign").Static("Sign", [](std::optional<std::string> data,
                                                          std::optional<std::string> key) {
    return CreateSign::Sign(data, key);
  });
  s.BindClass<URLEncoder>("URLEncoder").Static("Encode", [](const std::string& t) { return URLEncoder::Encode(t); });
  s.BindClass<Md5State>("Md5State")
      .Constructor<>()
      .Static("Initial", [] { return Md5State::Initial(); })
      .Property("A", &Md5State::A)
      .Property("B", &Md5State::B)
      .Property("C", &Md5State::C)
      .Property("D", &Md5State::D);
  // Byte arrays travel as Lua strings. The forms are told apart by the
  // number of arguments: one is UTF-8, two pass the encoding on as given,
  // so an explicit nil is the missing-encoding error.
  s.BindClass<Md5Digest>("Md5Digest")
      .Static("GetHash", [](std::optional<std::string> in) {
        return AsText(Md5Digest::GetHash(std::string_view(Required(in, "input"))));
      })
      .Static("GetHash", [](std::optional<std::string> in, std::nullptr_t) {
        return AsText(Md5Digest::CheckedGetHash(in, std::nullopt));
      })
      .Static("GetHash", [](std::optional<std::string> in, const std::string& enc) {
        return AsText(Md5Digest::CheckedGetHash(in, enc));
      })
      .Static("GetHashString", [](std::optional<std::string> in) {
        return Md5Digest::GetHashString(std::string_view(Required(in, "input")));
      })
      .Static("GetHashString", [](std::optional<std::string> in, std::nullptr_t) {
        return Md5Digest::CheckedGetHashString(in, std::nullopt);
      })
      .Static("GetHashString", [](std::optional<std::string> in, const std::string& enc) {
        return Md5Digest::CheckedGetHashString(in, enc);
      })
      .Static("ProcessBlock", [](const std::string& input, Md5State& state, std::int32_t offset) {
        Md5Digest::ProcessBlock(AsBytes(input), state, offset);
      })
      // The bit length as a 64-bit count: a number past it is held to its ends.
      .Static("FinishDigest", [](const std::string& input, std::int32_t offset, std::int32_t count,
                                 const Md5State& state, std::int64_t bitLength) {
        return AsText(Md5Digest::FinishDigest(AsBytes(input), offset, count, state, bitLength));
      });
  s.BindClass<Md5HashAlgorithm>("Md5HashAlgorithm")
      .Constructor<>()
      .StaticProperty("HashSize", [] { return Md5HashAlgorithm::HashSize; })
      .Method("ComputeHash", [](Md5HashAlgorithm& h, const std::string& data) { return AsText(h.ComputeHash(data)); })
      .Method("ComputeHash", [](Md5HashAlgorithm& h, const std::string& data, std::int32_t offset, std::int32_t count) {
        return AsText(h.ComputeHash(AsBytes(data), offset, count));
      })
      .Method("Initialize", &Md5HashAlgorithm::Initialize)
      .Method("HashCore", [](Md5HashAlgorithm& h, const std::string& data, std::int32_t offset, std::int32_t count) {
        if (offset < 0 || count < 0 || static_cast<std::size_t>(offset) + static_cast<std::size_t>(count) > data.size())
          throw std::out_of_range("Md5HashAlgorithm.HashCore: the range runs outside the data");
        h.HashCore(AsBytes(data), offset, count);
      })
      .Method("HashFinal", [](Md5HashAlgorithm& h) { return AsText(h.HashFinal()); })
      .Property("Hash", [](Md5HashAlgorithm& h) { return AsText(h.Hash()); })
      .Method("Clear", &Md5HashAlgorithm::Clear);
}

void BindRecords(lua::State& s) {
  using O = StorePurchaseOrderInfo;
  s.BindClass<O>("StorePurchaseOrderInfo")
      .Constructor<>()
      .Property("productId", &O::productId)
      .Property("orderKey", &O::orderKey)
      .Property("amount", &O::amount)
      .Property("currencyCode", &O::currencyCode)
      .Property("description", &O::description)
      .Property("notifyUrl", &O::notifyUrl)
      .Property("returnUrl", &O::returnUrl)
      // The secret key is set by the order reply; scripts may set it, never read it.
      .WriteOnlyProperty("secretKey", [](O& o, std::optional<std::string> v) { o.secretKey = std::move(v); })
      .Property("storeProductId", &O::storeProductId)
      .Property("goodsCount", &O::goodsCount);
  using C = StoreNavigationCommand;
  s.BindClass<C>("StoreNavigationCommand")
      .Constructor<>()
      .Property("DigitalGoodsCount", [](C& c) { return c.DigitalGoodsCount(); },
                [](C& c, std::int32_t n) { c.SetDigitalGoodsCount(n); })
      .Property("DigitalGoodsKey", [](C& c) { return c.DigitalGoodsKey(); },
                [](C& c, std::optional<std::string> v) { c.SetDigitalGoodsKey(std::move(v)); })
      .Property("Comment", [](C& c) { return c.Comment(); },
                [](C& c, std::optional<std::string> v) { c.SetComment(std::move(v)); })
      .Property("CallbackId", [](C& c) { return c.CallbackId(); },
                [](C& c, std::optional<std::string> v) { c.SetCallbackId(std::move(v)); })
      .Property("OpenStorePay", [](C& c) { return c.OpenStorePay(); }, [](C& c, bool on) { c.SetOpenStorePay(on); })
      .Property("CanHandleBackRequest", [](C& c) { return c.CanHandleBackRequest(); },
                [](C& c, bool on) { c.SetCanHandleBackRequest(on); })
      .Property("ParentContainer", [](C& c) { return c.ParentContainer(); },
                [](C& c, engine::Object* o) { c.SetParentContainer(o); });
  using P = PayMethodMode;
  s.BindClass<P>("PayMethodMode")
      .Constructor<>()
      .Property("Name", &P::Name)
      .Property("Icon", &P::Icon)
      .Property("PaymentType", &P::PaymentType)
      .Property("PaymentCode", &P::PaymentCode)
      .Property("PaymentCountry", &P::PaymentCountry);
}

void BindStore(lua::State& s) {
  using SP = StorePayments;
  s.BindClass<SP>("StorePayments")
      .StaticProperty("waitPurchaseResult", &SP::waitPurchaseResult)
      .StaticProperty("waitReportResult", &SP::waitReportResult)
      .StaticProperty("isBuyEnd", &SP::isBuyEnd)
      .StaticProperty("timeBegin", &SP::timeBegin)
      // The order in flight is the caller's own record, shared with the script.
      .StaticProperty("storeOrderInfo", [] { return SP::storeOrderInfo; })
      // A script's own order: refused when the order journal could not keep it.
      .Static("Purchase", [](std::shared_ptr<StorePurchaseOrderInfo> order) {
        return QNSDKConector::BridgePurchase(std::move(order));
      })
      .Static("PurchaseConsumable", &SP::PurchaseConsumable)
      .Static("GetPurchaseResult", &SP::GetPurchaseResult)
      .Static("ResetPurchaseResult", &SP::ResetPurchaseResult)
      .Static("ReportConsumableFulfillment",
              [](std::optional<std::string> product, std::uint32_t quantity, std::optional<std::string> trackingId) {
                const auto id = trackingId ? StoreGuid::Parse(*trackingId) : std::optional<StoreGuid>(StoreGuid::New());
                if (!id) throw std::invalid_argument("StorePayments.ReportConsumableFulfillment: not a GUID");
                SP::ReportConsumableFulfillment(product, quantity, *id);
              })
      .Static("GetReportResult", &SP::GetReportResult)
      .Static("ResetReportResult", &SP::ResetReportResult)
      .Static("ShowRatingReview", &SP::ShowRatingReview)
      .Static("GetRatingResult", &SP::GetRatingResult)
      // Orders bought and not yet acknowledged by the publisher.
      .StaticProperty("PendingOrders", [] { return static_cast<int>(QNSDKConector::PendingOrders()); });

  s.BindClass<PurchaseControl>("PurchaseControl")
      .Base<engine::Behaviour>()
      .Method("initPurchase", [](PurchaseControl& p, bool store, std::optional<std::string> key, std::int32_t count,
                                 std::optional<std::string> comment, std::optional<std::string> callback) {
        p.initPurchase(store, key, count, comment, callback);
      })
      .Method("PurchaseClick", [](PurchaseControl& p, const std::string& name) { p.PurchaseClick(name); })
      .Method("QN_Purchase_Control", [](PurchaseControl& p, const PayMethodMode& m) { p.QN_Purchase_Control(m); })
      .Method("StartStorePurchase", &PurchaseControl::StartStorePurchase)
      .Method("Exit", &PurchaseControl::Exit)
      .Property("lookupDone", [](PurchaseControl& p) { return p.lookupDone(); })
      .Property("priceText", [](PurchaseControl& p) { return p.priceText; })
      .Property("payMethodCount", [](PurchaseControl& p) { return static_cast<int>(p.payMethods.size()); });
}

void BindSdkCore(lua::State& s) {
  s.BindClass<SdkApiUrlTable>("SdkApiUrlTable")
      .StaticProperty("ApiBaseUrl", [] { return SdkApiUrlTable::ApiBaseUrl(); })
      .StaticProperty("InitUrl", [] { return SdkApiUrlTable::InitUrl(); })
      .StaticProperty("UserSignInUrl", [] { return SdkApiUrlTable::UserSignInUrl(); })
      .StaticProperty("UserSignOutUrl", [] { return SdkApiUrlTable::UserSignOutUrl(); })
      .StaticProperty("UserNormalSignUpUrl", [] { return SdkApiUrlTable::UserNormalSignUpUrl(); })
      .StaticProperty("StoreGetGoodsPayUrl", [] { return SdkApiUrlTable::StoreGetGoodsPayUrl(); })
      .StaticProperty("StorePayUrl", [] { return SdkApiUrlTable::StorePayUrl(); })
      .StaticProperty("UserCurrentUrl", [] { return SdkApiUrlTable::UserCurrentUrl(); })
      .StaticProperty("UserPhoneSignUpUrl", [] { return SdkApiUrlTable::UserPhoneSignUpUrl(); })
      .StaticProperty("UserGetCodeUrl", [] { return SdkApiUrlTable::UserGetCodeUrl(); })
      .StaticProperty("AssetsUrl", [] { return SdkApiUrlTable::AssetsUrl(); })
      .StaticProperty("AssetUseUrl", [] { return SdkApiUrlTable::AssetUseUrl(); })
      .StaticProperty("RewardsUrl", [] { return SdkApiUrlTable::RewardsUrl(); })
      .StaticProperty("RewardGetUrl", [] { return SdkApiUrlTable::RewardGetUrl(); })
      .StaticProperty("AdUrl", [] { return SdkApiUrlTable::AdUrl(); })
      .StaticProperty("AdShowUrl", [] { return SdkApiUrlTable::AdShowUrl(); })
      .StaticProperty("AdClickUrl", [] { return SdkApiUrlTable::AdClickUrl(); })
      .StaticProperty("AdScanTasksUrl", [] { return SdkApiUrlTable::AdScanTasksUrl(); })
      .StaticProperty("AdTasksUrl", [] { return SdkApiUrlTable::AdTasksUrl(); })
      .StaticProperty("AdStatusUrl", [] { return SdkApiUrlTable::AdStatusUrl(); });

  s.BindClass<QNSDK>("QNSDK")
      .Base<engine::Behaviour>()
      .StaticProperty("_Instance", [] { return QNSDK::Instance(); })
      .StaticProperty("StoreUri", [] { return QNSDK::storeUri; })
      .StaticProperty("Token", [] { return QNSDK::Token; })
      .StaticProperty("iAppId", [] { return QNSDK::iAppId; })
      .Property("IsSignInSuccess", &QNSDK::IsSignInSuccess)
      .Property("sign", [](QNSDK& q) { return q.sign; })
      .Property("osVersion", &QNSDK::osVersion)
      .Property("appVersion", &QNSDK::appVersion)
      .Property("appUrl", &QNSDK::appUrl)
      .Property("language", &QNSDK::language)
      .Property("deviceId", [](QNSDK& q) { return q.deviceId; })
      .Method("InitGame", &QNSDK::InitGame)
      .Method("OpenStore", [](QNSDK& q, const StoreNavigationCommand* c, const PayMethodMode* m) { q.OpenStore(c, m); })
      .Static("AppendCommand", [](const std::string& base, const StoreNavigationCommand& c, const PayMethodMode& m) {
        return QNSDK::AppendCommand(base, c, m);
      })
      .Method("IsRatingReview", &QNSDK::IsRatingReview)
      .Method("ShowRatingReview", &QNSDK::ShowRatingReview)
      // fn(ok, body, error) once the request has ended.
      .Method("GetPage", [](QNSDK& q, const std::string& url, std::function<void(bool, std::string, std::string)> fn) {
        q.GetPage(url, [fn](const PageReply& r) {
          if (fn) fn(r.ok, r.body, r.error);
        });
      })
      .Static("PaymentController", [](engine::GameObject* screen, bool store, std::optional<std::string> key,
                                      std::int32_t count, std::optional<std::string> comment,
                                      std::optional<std::string> callback) {
        QNSDK::PaymentController(screen, store, key, count, comment, callback);
      })
      .Static("byteToHexStr", [](const std::string& bytes) { return QNSDK::byteToHexStr(AsBytes(bytes)); });

  using Q = QNSDKConector;
  s.BindClass<Q>("QNSDKConector")
      .Base<engine::Behaviour>()
      .StaticProperty("_instance", [] { return Q::Instance(); })
      .StaticProperty("qnsdk", [] { return Q::qnsdk(); })
      .StaticProperty("UIMasking", &Q::UIMasking)
      .StaticProperty("sdkInitSuccess", [] { return Q::sdkInitSuccess; })
      .StaticProperty("UserId", [] { return Q::UserId; })
      .Property("timeCold", &Q::timeCold)
      .Method("QNInit", &Q::QNInit)
      .Method("QNLogin", &Q::QNLogin)
      .Method("Payment", [](Q& q, const std::string& key, const std::string& storeKey, bool store, std::int32_t count,
                            std::optional<std::string> comment, std::optional<std::string> callback) {
        q.Payment(key, storeKey, store, count, comment, callback);
      })
      .Static("StorePurchase", &Q::StorePurchase)
      .Static("GetStoreGoodsKey", &Q::GetStoreGoodsKey)
      .Static("UIEventMaskBegin", &Q::UIEventMaskBegin)
      .Static("UIEventMaskEnd", &Q::UIEventMaskEnd)
      .Property("signInPanel", [](Q& q) { return q.signInPanel(); })
      // The SDK's events: fn is added to the list (the sign-in result gets (userId, token)).
      .Static("AddInitSuccessListener", [](std::function<void()> fn) { Q::qnsdkInitSuccessEvent.AddListener(fn); })
      .Static("AddLoginResultListener", [](std::function<void(std::string, std::string)> fn) {
        Q::loginResultEvent.AddListener([fn](const std::string& id, const std::string& token) { fn(id, token); });
      })
      .Static("AddSecondLoginListener", [](std::function<void()> fn) { Q::secondLoginEvent.AddListener(fn); })
      .Static("AddEnterGameListener", [](std::function<void()> fn) { Q::enterGameEvent.AddListener(fn); });
}

void BindAccountScreens(lua::State& s) {
  s.BindClass<AccountPrefs>("AccountPrefs")
      .StaticProperty("User", [] { return AccountPrefs::User(); })
      .StaticProperty("IsSignInSuccess", [] { return AccountPrefs::IsSignInSuccess(); });
  s.BindClass<SignInControl>("SignInControl")
      .Base<engine::Behaviour>()
      .StaticProperty("_Instance", [] { return SignInControl::Instance(); })
      .StaticProperty("isEmailBind", &SignInControl::isEmailBind)
      .Method("SignInAsync", [](SignInControl& c, const std::string& a, const std::string& p) { c.SignInAsync(a, p); })
      .Method("SignOutAsync", &SignInControl::SignOutAsync)
      .Method("EnterGame", &SignInControl::EnterGame)
      .Method("ExitUI", &SignInControl::ExitUI)
      .Method("Login", &SignInControl::Login)
      .Method("SignUp", &SignInControl::SignUp)
      .Method("GuestSignIn", &SignInControl::GuestSignIn)
      .Method("BindEmail", &SignInControl::BindEmail)
      .Method("Clause", &SignInControl::Clause)
      .Property("WarningText", [](SignInControl& c) { return c.WarningText(); });
  s.BindClass<GuestControl>("GuestControl")
      .Base<engine::Behaviour>()
      .Method("GuestContinue", &GuestControl::GuestContinue)
      .Method("ExitUI", &GuestControl::ExitUI)
      .Method("BackSignIn", &GuestControl::BackSignIn)
      .Method("SignInAsync", [](GuestControl& c, const std::string& a, const std::string& p) { c.SignInAsync(a, p); })
      .Method("SignOutAsync", &GuestControl::SignOutAsync)
      .Property("guestReady", [](GuestControl& c) { return c.guestReady(); })
      .Property("accountName", [](GuestControl& c) { return c.accountName(); })
      .Property("WarningText", [](GuestControl& c) { return c.WarningText(); });
  s.BindClass<Register>("Register")
      .Base<engine::Behaviour>()
      .Method("SignUp", &Register::SignUp)
      .Method("Back", &Register::Back)
      .Method("Clause", &Register::Clause)
      .Method("SignUpAsync", [](Register& r, const std::string& a, const std::string& p) { r.SignUpAsync(a, p); })
      .Property("WarningText", [](Register& r) { return r.WarningText(); });
  s.BindClass<BindEmail>("BindEmail")
      .Base<engine::Behaviour>()
      .StaticProperty("_Instance", [] { return BindEmail::Instance(); })
      .Property("ReplyText", [](BindEmail& b) { return b.ReplyText(); })
      .Method("GetCode", &BindEmail::GetCode)
      .Method("BindEmailSave", &BindEmail::BindEmailSave)
      .Method("CloseScreen", &BindEmail::CloseScreen)
      .Method("OpenClause", &BindEmail::OpenClause);
  s.BindClass<LauangeChange>("LauangeChange")
      .Base<engine::Behaviour>()
      .StaticProperty("lauange", [] { return static_cast<std::int32_t>(LauangeChange::lauange); })
      .Property("_lauange", &LauangeChange::_lauange)
      .Method("english", &LauangeChange::english)
      .Method("chinese", &LauangeChange::chinese)
      .Static("TextOf", [](const std::string& group, std::int32_t language) {
        return LauangeChange::TextOf(group, language == 1 ? Lauange::English : Lauange::Chinese);
      })
      .Enum("Lauange", {{"Chinese", 0}, {"English", 1}});
}

}  // namespace

void BindPublisherSdk(lua::State& state) {
  BindDigestsAndSigning(state);
  BindRecords(state);
  BindStore(state);
  BindSdkCore(state);
  BindAccountScreens(state);
}

}  // namespace sdk
