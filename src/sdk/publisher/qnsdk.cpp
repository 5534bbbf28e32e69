#include "sdk/publisher/qnsdk.h"

#include <pugixml.hpp>

#include <algorithm>
#include <iterator>
#include <random>
#include <stdexcept>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/server_wait.h"
#include "engine/resources/prefs.h"
#include "sdk/publisher/create_sign.h"
#include "sdk/publisher/held_flag.h"
#include "sdk/publisher/local_ticks.h"
#include "sdk/publisher/publisher_settings.h"
#include "sdk/publisher/qnsdk_conector.h"
#include "sdk/publisher/sdk_api_url_table.h"
#include "sdk/publisher/store_payments.h"
#include "sdk/publisher/url_encoder.h"
#include "sdk/store/md5_hash_algorithm.h"
#include "sdk/store/purchase_control.h"
#include "util/http.h"
#include "util/strings.h"

namespace sdk {

namespace {

constexpr const char* kTag = "[QNSDK] ";
constexpr const char* kDeviceIdKey = "QNSDKDeviceId";
constexpr std::size_t kMaxAddress = 32767;
// The waits before each try of the init request, in seconds: five tries.
constexpr float kInitRetryWaits[] = {0, 1, 2, 4, 8};

std::string E(const std::string& v) { return URLEncoder::Encode(v); }
std::string E(const std::optional<std::string>& v) { return URLEncoder::Encode(v.value_or("")); }

// The device's own id: made once per install and kept in the preferences.
std::string DeviceId() {
  std::string id = engine::PlayerPrefs::GetString(kDeviceIdKey, "");
  if (!id.empty()) return id;
  std::random_device rd;
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) id.push_back(kDigits[rd() & 15]);
  engine::PlayerPrefs::SetString(kDeviceIdKey, id);
  return id;
}

// The device type's name as the engine reports it.
std::string DeviceTypeName() { return engine::Application::isMobilePlatform() ? "Handheld" : "Desktop"; }

std::string TrimmedText(const pugi::xml_node& n) { return std::string(util::Trim(n.text().get())); }

// The address with the value of every "token" parameter left out (an
// empty "token="), for the log. Only a parameter of that very name counts:
// the store address of the init reply may carry a "sessiontoken=" or a
// "token=" in its path before the account token's own parameter.
std::string WithoutToken(const std::string& url) {
  const std::size_t query = url.find('?');
  if (query == std::string::npos) return url;
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = url.find("token=", query); at != std::string::npos; at = url.find("token=", at + 1)) {
    if (url[at - 1] != '?' && url[at - 1] != '&') continue;
    const std::size_t value = at + 6;
    out.append(url, from, value - from);
    from = std::min(url.find('&', value), url.size());
    at = from;
    if (from == url.size()) break;
  }
  out.append(url, from, std::string::npos);
  return out;
}

}  // namespace

void QNSDK::Awake() {
  instance_ = engine::Ref<QNSDK>(this);
  engine::Object::DontDestroyOnLoad(gameObject());
}

void QNSDK::OnDestroy() {
  if (instance_.raw() == this) instance_.reset();
}

void QNSDK::ResetForTests() {
  storeUri.reset();
  Token.reset();
  iAppKey.reset();
  iAppId.reset();
  _user.reset();
  _password.reset();
  orderRequestInFlight = false;
}

void QNSDK::InitGame() {
  const PublisherSettings& settings = PublisherSettings::Current();
  appKey = settings.appKey;
  appId = settings.appId;
  osName = DeviceTypeName();
  viewWidth = "800";
  viewHeight = "480";
  scaleFactor = "1";
  deviceId = DeviceId();
  appPlatformVersion = "10";
  deviceName = DeviceTypeName();
  if (appVersion.empty()) appVersion = engine::Application::version();
  IsSignInSuccess = engine::PlayerPrefs::GetInt("IsSignInSuccess", 0);
  if (SdkApiUrlTable::ApiBaseUrl().empty()) {
    engine::Debug::Log(std::string(kTag) + "no publisher address is set: the publisher SDK stays uninitialised");
    return;
  }
  iAppKey = appKey;
  iAppId = appId;
  if (!SignInitRequest()) {
    engine::Debug::LogError(std::string(kTag) + "the init request cannot be signed (no signing key is set): not sent");
    return;
  }
  StartRoutine(InitRequestRoutine());
}

bool QNSDK::SignInitRequest() {
  const std::string ticks = LocalTicksText();
  const std::pair<const char*, const std::string*> pairs[] = {
      {"viewwidth", &viewWidth},
      {"viewheight", &viewHeight},
      {"scalefactor", &scaleFactor},
      {"key", &appId},
      {"deviceid", &deviceId},
      {"sdkversion", nullptr},
      {"osname", &osName},
      {"osversion", &osVersion},
      {"appversion", &appVersion},
      {"appurl", &appUrl},
      {"appplatformversion", &appPlatformVersion},
      {"devicename", &deviceName},
      {"devicefirmwareversion", &deviceFirmwareVersion},
      {"devicehardwareversion", &deviceHardwareVersion},
      {"devicemanufacturer", &deviceManufacturer},
      {"advertisingid", nullptr},
      {"tickcount", nullptr},
      {"isdebug", nullptr},
      {"region", &region},
      {"language", &language},
      {"_", &ticks},
  };
  std::string signedText, query;
  for (const auto& [key, value] : pairs) {
    std::string v = value ? *value : std::string();
    if (std::string_view(key) == "sdkversion") v = "1.0.0.0";
    if (std::string_view(key) == "isdebug") v = "False";
    if (!signedText.empty()) {
      signedText += '&';
      query += '&';
    }
    signedText += std::string(key) + "=" + v;
    query += std::string(key) + "=" + E(v);
  }
  const std::string initUrl = SdkApiUrlTable::InitUrl();
  sign = appKey.empty() ? std::nullopt : CreateSign::TrySign(signedText, appKey + initUrl);
  if (!sign) return false;
  initRequestUrl = initUrl + "?" + query + "&sign=" + E(*sign);
  return true;
}

engine::Routine QNSDK::InitRequestRoutine() {
  PageReply reply;
  for (std::size_t attempt = 0;; ++attempt) {
    // Each try is signed afresh: a publisher that keeps the signatures it
    // has seen takes a try again only under a new time stamp.
    if (attempt > 0 && !SignInitRequest()) co_return;
    co_await FetchPage(initRequestUrl, reply);
    // A refusal (a 4xx status) is the publisher's answer and final. No reply
    // at all (no connection, a failed TLS handshake, a time-out) and a
    // broken one (a server error, a body cut off or over its limit, a body
    // that is no init reply) are tried again after a growing wait, as the
    // game's connection is.
    std::string broken;
    if (reply.ok) {
      try {
        ParseInitialize(reply.body);
        initReply = reply.body;
        break;
      } catch (const std::exception& e) {
        broken = std::string("the init reply cannot be read: ") + e.what();
      }
    } else if (reply.status >= 400 && reply.status <= 499) {
      engine::Debug::LogWarning(std::string(kTag) + "the init request failed: " + reply.error);
      co_return;
    } else {
      broken = reply.error;
    }
    if (attempt + 1 >= std::size(kInitRetryWaits)) {
      engine::Debug::LogWarning(std::string(kTag) + "the init request failed: " + broken);
      co_return;
    }
    const float wait = kInitRetryWaits[attempt + 1];
    engine::Debug::LogWarning(std::string(kTag) + "the init request had " +
                              (reply.status == 0 && !reply.ok ? "no reply (" : "a broken reply (") + broken +
                              "); it is sent again in " + std::to_string(static_cast<int>(wait)) + " s");
    const engine::ServerWait pause;
    co_await engine::WaitForSecondsRealtime{wait};
  }
  if (QNSDKConector::qnsdkInitSuccessEvent.ListenerCount() > 0) QNSDKConector::qnsdkInitSuccessEvent.Invoke();
}

void QNSDK::ParseInitialize(const std::string& text) {
  pugi::xml_document doc;
  if (!doc.load_string(text.c_str())) throw std::runtime_error("the init reply is not well-formed XML");
  const pugi::xml_node root = doc.document_element();
  const pugi::xml_attribute url = root.child("Payment").attribute("Url");
  if (!url) throw std::runtime_error("the init reply has no Payment Url");
  const auto parts = util::SplitUrl(url.value());
  if (!parts) throw std::runtime_error("the store address of the init reply is no address");
  // The store address goes out with the account's token in its query.
  if (parts->scheme != "https")
    throw std::runtime_error("the store address of the init reply is not https (its scheme is " + parts->scheme + ")");
  storeUri = url.value();
  const pugi::xml_attribute id = root.child("Token").attribute("Id");
  if (!id) throw std::runtime_error("the init reply has no Token Id");
  // Every account, store and pay-method request carries the token: without
  // one the SDK would start and none of them could go out.
  if (!*id.value()) throw std::runtime_error("the init reply's token is empty");
  Token = id.value();
  engine::Debug::Log("StoreUri:" + *storeUri);
}

std::string QNSDK::AppendCommand(const std::string& base, const StoreNavigationCommand& command,
                                 const PayMethodMode& mode) {
  // The command goes into the query, before any fragment of the address: a
  // fragment never reaches the store, and a command after it would ask the
  // store for a page of no account and no goods.
  const std::size_t fragment = std::min(base.find('#'), base.size());
  std::string url = base.substr(0, fragment);
  const std::size_t q = url.find('?');
  if (q == std::string::npos) url += '?';
  else if (url.size() - q >= 2) url += '&';
  const bool comment = command.Comment().has_value();
  if (comment) url += "comment=" + E(*command.Comment());
  if (command.CallbackId() && !command.CallbackId()->empty()) url += "&callback=" + E(*command.CallbackId()) + "&";
  else if (comment) url += "&";
  url += "token=" + E(Token) + "&";
  url += "Sign=" + LocalTicksText();
  url += "&paymenttype=" + E(mode.PaymentType) + "&paymentcode=" + E(mode.PaymentCode) +
         "&paymentcountry=" + E(mode.PaymentCountry);
  if (command.DigitalGoodsKey() && !command.DigitalGoodsKey()->empty() && command.DigitalGoodsCount() >= 1)
    url += "&goodskey=" + E(*command.DigitalGoodsKey()) + "&goodsnum=" + std::to_string(command.DigitalGoodsCount());
  url.append(base, fragment, std::string::npos);
  if (url.size() >= kMaxAddress) throw std::invalid_argument("the store address is too long");
  if (!util::SplitUrl(url)) throw std::invalid_argument("the store address is not an absolute address");
  return url;
}

void QNSDK::OpenStore(const StoreNavigationCommand* command, const PayMethodMode* mode) {
  if (!command) throw std::invalid_argument("Value cannot be null. (Parameter 'command')");
  if (!storeUri) return;
  if (!mode) throw std::invalid_argument("Value cannot be null. (Parameter 'mode')");
  const std::string url = AppendCommand(*storeUri, *command, *mode);
  engine::Debug::Log(WithoutToken(url));
  if (!ToAppStore(*command, *mode)) {
    engine::Application::OpenURL(url, WithoutToken(url));
    return;
  }
  if (AppStoreBusy()) {
    engine::Debug::LogWarning(std::string(kTag) + "the app store is busy with another purchase: this one is not asked for");
    return;
  }
  // The request marks itself in flight while it runs (a routine refused,
  // its object out of play, marks nothing).
  StartRoutine(GetStoreOrderResult(url, command->DigitalGoodsCount()));
}

bool QNSDK::ToAppStore(const StoreNavigationCommand& command, const PayMethodMode& mode) {
  return command.OpenStorePay() || mode.PaymentType.value_or("") == "S";
}

bool QNSDK::AppStoreBusy() { return !StorePayments::isBuyEnd || orderRequestInFlight; }

engine::Routine QNSDK::GetStoreOrderResult(std::string url, std::int32_t count) {
  // In flight until the reply is in, however the request ends: a routine
  // stopped midway (the SDK's object taken out of play or destroyed) frees
  // the store too, else no later app store purchase would be asked for.
  HeldFlag inFlight(orderRequestInFlight);
  PageReply reply;
  co_await FetchPage(url, reply);
  inFlight.Release();
  if (!reply.ok) {
    engine::Debug::LogError("获取商店订单xml失败! " + reply.error);
    co_return;
  }
  if (reply.body.empty()) {
    engine::Debug::LogError("获取商店订单xml失败! the store's reply is empty");
    co_return;
  }
  try {
    OnOrderReply(reply.body, count);
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string(kTag) + "the order reply cannot be read: " + e.what());
  }
}

void QNSDK::OnOrderReply(const std::string& text, std::int32_t count) {
  pugi::xml_document doc;
  if (!doc.load_string(text.c_str())) throw std::runtime_error("the order reply is not well-formed XML");
  const pugi::xml_node store = doc.document_element();
  if (std::string_view(store.name()) != "store") throw std::runtime_error("the order reply has no store element");
  const pugi::xml_node result = store.child("xmlResult");
  if (!result) throw std::runtime_error("the order reply has no xmlResult");
  const std::string outcome = TrimmedText(result);
  // The store's text stays on its entry's line.
  engine::Debug::Log(util::OneLineText(outcome));
  if (outcome != "success") {
    engine::Debug::LogError("创建订单失败.Error::" + util::OneLineText(store.child("xmlErrorMsg").text().get()));
    return;
  }
  auto order = std::make_shared<StorePurchaseOrderInfo>();
  order->goodsCount = count;
  std::optional<std::string>* fields[] = {&order->productId, &order->orderKey,  &order->amount,
                                          &order->currencyCode, &order->description, &order->notifyUrl,
                                          &order->returnUrl, &order->secretKey};
  const char* names[] = {"productId", "orderKey", "amount", "currencyCode",
                         "description", "notifyUrl", "returnUrl", "secretKey"};
  for (std::size_t i = 0; i < 8; ++i) {
    const pugi::xml_node child = store.child(names[i]);
    if (!child) {
      engine::Debug::LogError("Fail:can't get orderInfo!!");
      return;
    }
    *fields[i] = TrimmedText(child);
  }
  engine::Debug::Log("orderInfo.productId:" + util::OneLineText(order->productId.value_or("")) +
                     "orderInfo.orderKey" + util::OneLineText(order->orderKey.value_or("")));
  if (order->secretKey && !order->secretKey->empty()) QNSDKConector::StorePurchase(order);
}

std::string QNSDK::ReportUrl(const KeptStoreOrder& o) {
  // The count travels with the report but is not signed: the publisher
  // checks it against the order.
  const std::string count = std::to_string(o.count);
  const std::string text =
      "store|" + o.amount + "|" + o.currencyCode + "|" + o.storeProductId + "|Succeeded|" + o.keyDigest;
  const Md5Bytes digest = Md5HashAlgorithm().ComputeHash(text);
  // The fields go into the address's query, before any fragment: a
  // fragment is never sent, and fields after it would reach the publisher
  // as a report of nothing.
  const std::size_t fragment = std::min(o.notifyUrl.find('#'), o.notifyUrl.size());
  const std::string_view address(o.notifyUrl.data(), fragment);
  const char sep = address.find('?') == std::string_view::npos ? '?' : '&';
  return std::string(address) + sep + "orderkey=" + E(o.orderKey) + "&transactionid=" + E(o.storeProductId) +
         "&amount=" + E(o.amount) + "&description=" + E(o.description) + "&currencycode=" + E(o.currencyCode) +
         "&count=" + count + "&status=Succeeded&version=v1&sign=" + byteToHexStr(digest) +
         o.notifyUrl.substr(fragment);
}

engine::Routine QNSDK::StorePurchaseSendReport(KeptStoreOrder order, bool* landed) {
  engine::Debug::Log("StorePurchaseSendReport>>>" + order.storeProductId);
  // The address carries the order's public fields and their digest, never
  // the secret key or the account's token, so it is logged as it is sent.
  const std::string url = ReportUrl(order);
  engine::Debug::Log("md5Sign:::" + url.substr(url.rfind("&sign=") + 6));
  engine::Debug::Log("StorePurchaseSendReport>>ur::" + util::OneLineText(url));
  // The kept record of the fulfilled order is on the disk before the
  // publisher hears of it: a stop after the send settles it at the next start.
  auto written = [] { return StoreOrderJournal::Default().Written(); };
  co_await engine::WaitUntil{std::move(written)};
  PageReply reply;
  co_await FetchPage(url, reply);
  engine::Debug::Log("StorePurchaseSendReport>>www::" + util::OneLineText(reply.ok ? reply.body : reply.error));
  bool acknowledged = false;
  if (reply.ok) {
    pugi::xml_document doc;
    if (doc.load_string(reply.body.c_str()))
      acknowledged = TrimmedText(doc.document_element().child("xmlResult")) == "success";
  }
  if (landed) *landed = acknowledged;
}

engine::Routine QNSDK::StorePaymentCanle(std::string returnUrl) {
  PageReply reply;
  co_await FetchPage(returnUrl, reply);
  engine::Debug::Log("StorePurchaseSendReport>>www::" + util::OneLineText(reply.ok ? reply.body : reply.error));
}

void QNSDK::PaymentController(engine::GameObject* screen, bool openStorePay,
                              const std::optional<std::string>& goodsKey, std::int32_t count,
                              const std::optional<std::string>& comment,
                              const std::optional<std::string>& callbackId) {
  if (!screen) throw std::invalid_argument("Value cannot be null. (Parameter 'screen')");
  if (!openStorePay) QNSDKConector::UIEventMaskBegin();
  screen->SetActive(!openStorePay);
  if (auto* pc = screen->GetComponent<PurchaseControl>())
    pc->initPurchase(openStorePay, goodsKey, count, comment, callbackId);
}

std::optional<std::string> QNSDK::RatingRequestUrl(const char* path) {
  const std::string endpoint = SdkApiUrlTable::ApiBaseUrl() + path;
  const std::string token = QNSDKConector::Token.value_or("");
  const std::string appKeyId = iAppId.value_or("");
  const std::string customer = QNSDKConector::UserId.value_or("");
  // The rating question signs its values after "&appkey" and "&customerkey"
  // with no "=", as the account API checks it.
  const std::string text = "token=" + token + "&appkey" + appKeyId + "&customerkey" + customer;
  const auto signature = iAppKey && !iAppKey->empty() ? CreateSign::TrySign(text, *iAppKey + endpoint) : std::nullopt;
  if (!signature) {
    engine::Debug::LogError(std::string(kTag) + "the rating request cannot be signed: not sent");
    return std::nullopt;
  }
  engine::Debug::Log(endpoint);
  return endpoint + "?token=" + E(token) + "&appkey=" + E(appKeyId) + "&customerkey=" + E(customer) +
         "&sign=" + E(*signature);
}

bool QNSDK::AccountSignedIn() {
  QNSDK* sdk = Instance();
  return sdk && sdk->IsSignInSuccess == 1 && QNSDKConector::UserId && QNSDKConector::Token;
}

bool QNSDK::SendRatingRequest(const char* path) {
  if (!AccountSignedIn()) {
    // Only whether it can be signed is known before the sign-in.
    if (!iAppKey || iAppKey->empty()) {
      engine::Debug::LogError(std::string(kTag) + "the rating request cannot be signed: not sent");
      return false;
    }
    if (std::find(waitingRating_.begin(), waitingRating_.end(), std::string_view(path)) == waitingRating_.end())
      waitingRating_.push_back(path);
    engine::Debug::Log(std::string(kTag) + "the rating request " + path + " waits for the account's sign-in");
    return true;
  }
  auto url = RatingRequestUrl(path);
  if (!url) return false;
  StartRoutine(RequestRating(std::move(*url)));
  return true;
}

void QNSDK::OnAccountSignedIn() {
  // The login result itself: the account's id and token are known, while the
  // sign-in screen writes its flag only after raising the result.
  if (!QNSDKConector::UserId || !QNSDKConector::Token) return;
  std::vector<const char*> waiting;
  waiting.swap(waitingRating_);
  for (const char* path : waiting)
    if (auto url = RatingRequestUrl(path)) StartRoutine(RequestRating(std::move(*url)));
}

bool QNSDK::IsRatingReview() {
  if (!Token || Token->empty()) return false;
  return SendRatingRequest("/user/isRatingReview");
}

void QNSDK::ShowRatingReview() {
  engine::Debug::Log("开始调用好评接口");
  if (!Token || Token->empty()) return;
  std::optional<std::string> result;
  try {
    StorePayments::ShowRatingReview();
    result = StorePayments::GetRatingResult();
  } catch (const std::exception& e) {
    // The store plug-in cannot be reached (missing, or without these
    // entries): no review is shown, the press that asked for it ends here.
    engine::Debug::LogError(std::string(kTag) + e.what() + ": the rating review is not shown");
    return;
  }
  engine::Debug::LogError("RatingResult:>>" + result.value_or(""));
  if (!result || result->empty()) return;
  if (*result == "success") {
    engine::Debug::Log("评价成功");
    SendRatingRequest("/user/ratingReview");
  } else {
    engine::Debug::LogError("评价失败:" + *result);
  }
}

engine::Routine QNSDK::RequestRating(std::string url) {
  PageReply reply;
  co_await FetchPage(url, reply);
  // The reply stays on its entry's line.
  engine::Debug::Log("RequestRating!!!" + util::OneLineText(reply.ok ? reply.body : reply.error));
}

void QNSDK::GetPage(const std::string& url, std::function<void(const PageReply&)> done) {
  StartRoutine([](std::string u, std::function<void(const PageReply&)> cb) -> engine::Routine {
    PageReply reply;
    co_await FetchPage(u, reply);
    if (cb) cb(reply);
  }(url, std::move(done)));
}

std::string QNSDK::byteToHexStr(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

}  // namespace sdk
