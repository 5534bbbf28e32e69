// The connector's app store purchase: the order kept before the store is
// asked to buy, the poll of the store's purchase result and then of its
// fulfilment result, and what each outcome does to the kept order.
#include "sdk/publisher/qnsdk_conector.h"

#include <utf8.h>

#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "sdk/publisher/qnsdk.h"
#include "sdk/publisher/store_order_journal.h"
#include "sdk/publisher/store_payments.h"
#include "util/http.h"
#include "util/strings.h"

namespace sdk {

namespace {

constexpr const char* kTag = "[QNSDK] ";

StoreOrderJournal& Journal() { return StoreOrderJournal::Default(); }

// Every text of the order is UTF-8 (what the journal can keep as it came).
bool IsUtf8Text(const KeptStoreOrder& k) {
  for (const std::string* t : {&k.orderKey, &k.goodsKey, &k.storeProductId, &k.amount, &k.currencyCode,
                               &k.description, &k.notifyUrl, &k.returnUrl})
    if (!utf8::is_valid(t->begin(), t->end())) return false;
  return true;
}

// An order whose count is below 1: logged. Every pay screen refuses such a
// count; a script's own order may still carry one. The store's count is
// unsigned (0 units, or billions for a negative one), and the kept record
// would not be read back after a stop.
bool CountBelowOne(const StorePurchaseOrderInfo& order) {
  if (order.goodsCount >= 1) return false;
  engine::Debug::LogError(std::string(kTag) + "the order " + util::OneLineText(order.orderKey.value_or("")) +
                          " asks for " + std::to_string(order.goodsCount) + " goods, fewer than 1: it is not bought");
  return true;
}

}  // namespace

void QNSDKConector::StorePurchase(std::shared_ptr<StorePurchaseOrderInfo> order) {
  if (!order) return;
  if (CountBelowOne(*order)) return;
  const std::string product = GetStoreGoodsKey(order->productId.value_or(""));
  if (product.empty()) {
    engine::Debug::LogError("QNGoodsKey was not found!!");
    return;
  }
  order->storeProductId = product;
  engine::Debug::Log("QNGoodsKey::" + product);
  if (!StorePayments::isBuyEnd) {
    // The store takes one purchase at a time: a kept order's fulfilment,
    // asked again, may have taken it while this order was being fetched.
    engine::Debug::LogError(std::string(kTag) + "the order " +
                            util::OneLineText(order->orderKey.value_or("")) +
                            " comes while the store is busy with another purchase: it is not bought");
    return;
  }
  // The order is kept before the store is asked: whatever happens next, the
  // purchase can be found and finished.
  KeptStoreOrder kept = KeptStoreOrder::From(*order);
  if (kept.orderKey.empty()) {
    // The journal reads back no record without a key, and the publisher
    // credits no report without one: such a purchase could only be lost.
    engine::Debug::LogError(std::string(kTag) + "the order reply names no order key: it is not bought");
    return;
  }
  if (!IsUtf8Text(kept)) {
    // The journal keeps its records as UTF-8 text: one it cannot write would
    // stand in its memory and fail every later save, and the purchase could
    // not be found again after a stop.
    engine::Debug::LogError(std::string(kTag) + "the order reply is not UTF-8 text: it is not bought");
    return;
  }
  const std::string reportUrl = QNSDK::ReportUrl(kept);
  if (reportUrl.size() > QNSDK::kMaxReportAddress) {
    // Paid, it could never be credited: the publisher would not take its report.
    engine::Debug::LogError(std::string(kTag) + "the order's fields make its purchase report " +
                            std::to_string(reportUrl.size()) + " bytes long, more than " +
                            std::to_string(QNSDK::kMaxReportAddress) +
                            ": its purchase report could not be sent, it is not bought");
    return;
  }
  if (const auto parts = util::SplitUrl(reportUrl); !parts || (parts->scheme != "http" && parts->scheme != "https")) {
    // Nor could a report to no address the requests can reach: paid, the
    // order would stay kept and never be credited.
    engine::Debug::LogError(std::string(kTag) + "the order's notify address is no http or https address (" +
                            util::ShownUrl(kept.notifyUrl, "unreadable") +
                            "): its purchase report could not be sent, it is not bought");
    return;
  }
  if (Journal().Find(kept.orderKey)) {
    // An order reply that names a kept order again (its report has not
    // landed yet) must not take that record's place: it may be paid, and a
    // failed purchase of the new one would drop it.
    engine::Debug::LogError(std::string(kTag) + "the order " + util::OneLineText(kept.orderKey) +
                            " is kept already: it is not bought again");
    return;
  }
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

std::optional<std::string> QNSDKConector::BridgePurchase(std::shared_ptr<StorePurchaseOrderInfo> order) {
  // The bridge refuses a second purchase itself, before any check.
  if (!order || !StorePayments::isBuyEnd) return StorePayments::Purchase(std::move(order));
  // The connector keeps an order it did not start once the store has its
  // result. A text the journal cannot write would stand in its memory and
  // fail every later save, so that no later order could be kept or bought.
  if (CountBelowOne(*order)) return std::nullopt;
  if (!IsUtf8Text(KeptStoreOrder::From(*order))) {
    engine::Debug::LogError(std::string(kTag) + "the script's order is not UTF-8 text: it is not bought");
    return std::nullopt;
  }
  return StorePayments::Purchase(std::move(order));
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
  // The plug-in's texts go on their entry's one line (util::OneLineText): a
  // line break in one would write a line that reads as another entry.
  if (StorePayments::waitPurchaseResult) {
    const std::string text = StorePayments::GetPurchaseResult().value_or("");
    engine::Debug::Log("payResult_Step_1:>>" + util::OneLineText(text));
    if (!text.empty()) {
      StorePayments::ResetPurchaseResult();
      StorePayments::waitPurchaseResult = false;
      OnPurchaseResult(text);
    }
  }
  if (!StorePayments::waitReportResult) return;
  const std::string text = StorePayments::GetReportResult().value_or("");
  engine::Debug::Log("ReportResult_Step_2:>>" + util::OneLineText(text));
  if (text.empty()) return;
  OnReportResult(text);
}

void QNSDKConector::ReportFulfilment(KeptStoreOrder& kept) {
  const StoreGuid id = TrackingIdOf(kept);
  kept.state = KeptStoreOrder::State::Paid;
  if (!Journal().Put(kept)) {
    // The store fulfils once per tracking id: asked under an id the file
    // does not hold, a stop would ask again under another, and what it
    // fulfilled under the first could not be found. The paid order stays
    // in memory and its fulfilment is tried again later, as after a
    // failed fulfilment.
    engine::Debug::LogError(std::string(kTag) + "the paid order " + util::OneLineText(kept.orderKey) +
                            " cannot be kept: its fulfilment is asked for once it is");
    EndPurchase();
    fulfilmentWait_ = NextWait(fulfilmentBackoff_);
    return;
  }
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
    engine::Debug::Log(std::string(kTag) + "the item belongs to the kept order " + util::OneLineText(earlier->orderKey));
    ReportFulfilment(*earlier);
    return;
  }
  if (text == "NotPurchased") engine::Debug::LogError("Step_1:没有购买");
  else if (text == "NetworkError") engine::Debug::LogError("Step_1:网络错误");
  else if (text == "ServerError") engine::Debug::LogError("Step_1:应用商店支付服务错误");
  else engine::Debug::LogError("Step_1:应用商店支付未知错误:" + util::OneLineText(text));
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
  const bool settling = settlingCurrent_;
  settlingCurrent_ = false;
  if (text == "Succeeded") {
    engine::Debug::Log("Step_2:支付完成,可以开始下次支付");
    fulfilmentBackoff_ = 0;
    if (kept) {
      // Kept as fulfilled before the player is told, so a stop between the
      // two tells nothing twice.
      const KeptStoreOrder told = *kept;
      OnStoreReportSucceeded(*kept);
      if (settling) TellSettled(told, true);
    }
  } else if (text == "InsufficentQuantity") {
    // The store has nothing of this purchase to fulfil: nothing was bought.
    engine::Debug::LogError("Step_2:商店剩余数量不足，报告失败");
    if (kept && settling) {
      // Left by a stopped client: the publisher hears that it was not paid.
      const KeptStoreOrder closed = *kept;
      OnStorePurchaseFailed(closed.orderKey, closed.returnUrl);
      TellSettled(closed, false);
    } else if (kept) {
      Journal().Remove(kept->orderKey);
    }
  } else {
    if (text == "NetworkError") engine::Debug::LogError("Step_2:网络错误");
    else if (text == "ServerError") engine::Debug::LogError("Step_2:应用商店支付服务错误");
    else engine::Debug::LogError("Step_2:应用商店支付未知错误:" + util::OneLineText(text));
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
  // Off the frame: the report that it protects waits until it is on the disk.
  Journal().PutOffFrame(k);
  if (!reportRoutine_) StartRoutine(ReportRoutine());
}

void QNSDKConector::EndPurchase() {
  StorePayments::timeBegin = false;
  StorePayments::isBuyEnd = true;
  currentOrderKey_.clear();
}

}  // namespace sdk
