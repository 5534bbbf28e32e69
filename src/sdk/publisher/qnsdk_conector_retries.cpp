// The connector's retries of kept orders: at start the reports of an earlier
// run go on and the orders it left while the store was buying them are
// settled, a paid order's fulfilment is reported again while the store is
// idle, and each fulfilled order's purchase report is sent until the
// publisher acknowledges it, with waits growing to maxRetryWait.
#include "sdk/publisher/qnsdk_conector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "engine/core/debug.h"
#include "engine/core/server_wait.h"
#include "engine/core/time.h"
#include "sdk/account/lauange_change.h"
#include "sdk/publisher/held_flag.h"
#include "sdk/publisher/qnsdk.h"
#include "sdk/publisher/store_order_journal.h"
#include "sdk/publisher/store_payments.h"
#include "util/strings.h"
#include "ui/root/messagebox/ui_messagebox_manager.h"

namespace sdk {

namespace {

constexpr const char* kTag = "[QNSDK] ";

StoreOrderJournal& Journal() { return StoreOrderJournal::Default(); }

}  // namespace

StoreGuid QNSDKConector::TrackingIdOf(KeptStoreOrder& k) {
  if (auto g = StoreGuid::Parse(k.trackingId)) return *g;
  const StoreGuid g = StoreGuid::New();
  k.trackingId = g.ToString();
  return g;
}

void QNSDKConector::ResumeKeptOrders() {
  // Purchases of an earlier run that have not landed yet go on.
  for (const auto& k : Journal().orders()) {
    if (k.state == KeptStoreOrder::State::Fulfilled && !reportRoutine_) StartRoutine(ReportRoutine());
    if (k.state == KeptStoreOrder::State::Purchasing) {
      engine::Debug::Log(std::string(kTag) + "the order " + util::OneLineText(k.orderKey) +
                         " was being bought when the client stopped: the store is asked whether it was");
      settling_.push_back(k.orderKey);
    }
  }
}

void QNSDKConector::AskStoreOfKeptPurchase(KeptStoreOrder& kept) {
  // Its fulfilment under a tracking id kept first: the store fulfils what
  // it sold (once per id) and has nothing to fulfil of what it did not.
  const StoreGuid id = TrackingIdOf(kept);
  if (!Journal().Put(kept)) {
    // Not under an id the file does not hold: the order stays to settle,
    // tried again later.
    engine::Debug::LogError(std::string(kTag) + "the order " + util::OneLineText(kept.orderKey) +
                            " cannot be kept with its tracking id: the store is asked of it once it is");
    fulfilmentWait_ = NextWait(fulfilmentBackoff_);
    return;
  }
  currentOrderKey_ = kept.orderKey;
  settlingCurrent_ = true;
  StorePayments::timeBegin = true;
  StorePayments::isBuyEnd = false;
  pollElapsed_ = 0;
  StorePayments::ReportConsumableFulfillment(kept.storeProductId, static_cast<std::uint32_t>(kept.count), id);
  StorePayments::waitReportResult = true;
}

void QNSDKConector::TellSettled(const KeptStoreOrder& kept, bool paid) {
  std::erase(settling_, kept.orderKey);
  const bool english = LauangeChange::lauange == Lauange::English;
  const std::string text =
      paid ? (english ? "Your earlier purchase went through: " : "您之前的购买已完成：") + kept.description
           : (english ? "Your earlier purchase was not completed and nothing was charged: "
                      : "您之前的购买未完成，未扣款：") +
                 kept.description;
  engine::Debug::Log(std::string(kTag) + "the order " + util::OneLineText(kept.orderKey) + (paid ? " was bought" : " was not bought"));
  ui::UI_MessageBox_Manager::GetInst()->ShowMessageBox_OK(std::string(), text, [] {
    if (ui::UI_MessageBox_Manager::Exists()) ui::UI_MessageBox_Manager::GetInst()->CloseUI();
  });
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
    engine::Debug::Log(std::string(kTag) + "reporting the fulfilment of the kept order " + util::OneLineText(kept->orderKey) + " again");
    StorePayments::timeBegin = true;
    StorePayments::isBuyEnd = false;
    pollElapsed_ = 0;
    ReportFulfilment(*kept);
    return;
  }
  while (!settling_.empty()) {
    KeptStoreOrder* kept = Journal().Find(settling_.front());
    if (kept && kept->state == KeptStoreOrder::State::Purchasing) {
      AskStoreOfKeptPurchase(*kept);
      return;
    }
    settling_.erase(settling_.begin());  // settled meanwhile
  }
}

float QNSDKConector::NextWait(float& wait) const {
  // The waits start at the poll's interval and double up to maxRetryWait.
  // An interval of no wait (zero, below zero, no number) would retry back to
  // back as fast as the publisher answers, or, not a number, never again:
  // the waits then start at the shipped interval. A longest wait of none
  // (or no number) holds them at the first.
  const float first = std::isfinite(timeCold) && timeCold > 0 ? timeCold : kRetryFirstWait;
  const float most = std::isfinite(maxRetryWait) && maxRetryWait > 0 ? maxRetryWait : first;
  wait = !(wait > 0) || !std::isfinite(wait) ? first : std::min(wait * 2, most);
  return wait;
}

engine::Routine QNSDKConector::ReportRoutine() {
  // Running until the last report is in, however the routine ends: one
  // stopped midway (the SDK's object taken out of play or destroyed) lets
  // the next fulfilled order start the reports again, else no later
  // purchase would be reported in this run.
  const HeldFlag running(reportRoutine_);
  // Each order has its own waits: one whose report does not land (a
  // publisher that refuses it, an address that cannot be reached) holds back
  // no other order's report.
  struct Retry {
    float backoff = 0;
    double due = 0;  // unscaled time of the next try
  };
  std::map<std::string, Retry> retries;
  for (;;) {
    // The waits of orders that landed or went meanwhile go with them.
    std::erase_if(retries, [](const auto& r) {
      const KeptStoreOrder* k = Journal().Find(r.first);
      return !k || k->state != KeptStoreOrder::State::Fulfilled;
    });
    const double now = engine::Time::unscaledTimeAsDouble();
    const KeptStoreOrder* next = nullptr;
    bool any = false;
    double earliest = 0;
    for (const auto& k : Journal().orders()) {
      if (k.state != KeptStoreOrder::State::Fulfilled) continue;
      const auto r = retries.find(k.orderKey);
      if (r == retries.end() || r->second.due <= now) {
        next = &k;
        break;
      }
      earliest = any ? std::min(earliest, r->second.due) : r->second.due;
      any = true;
    }
    QNSDK* sdk = qnsdk();
    if ((!next && !any) || !sdk) break;
    if (!next) {
      // Until the first wait is over, or an order fulfilled meanwhile is to
      // be reported. The pause is a wait on the server too.
      const engine::ServerWait pause;
      auto ready = [&retries, earliest] {
        if (engine::Time::unscaledTimeAsDouble() >= earliest) return true;
        for (const auto& k : Journal().orders())
          if (k.state == KeptStoreOrder::State::Fulfilled && !retries.count(k.orderKey)) return true;
        return false;
      };
      co_await engine::WaitUntil{std::move(ready)};
      continue;
    }
    const KeptStoreOrder order = *next;
    bool landed = false;
    co_await sdk->StorePurchaseSendReport(order, &landed);
    if (landed) {
      // Off the frame: a stop before it lands sends the report again.
      Journal().RemoveOffFrame(order.orderKey);
      retries.erase(order.orderKey);
      engine::Debug::Log("PayResultSuccess");
      continue;
    }
    Retry& retry = retries[order.orderKey];
    const float wait = NextWait(retry.backoff);
    retry.due = engine::Time::unscaledTimeAsDouble() + wait;
    // Whole seconds as they are: a script's interval may pass what an int
    // holds, and a cast out of range is no number of seconds.
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "%.0f", std::floor(static_cast<double>(wait)));
    engine::Debug::LogWarning(std::string(kTag) + "the purchase report of order " + util::OneLineText(order.orderKey) +
                              " did not land; it is sent again in " + seconds + " s");
  }
}

}  // namespace sdk
