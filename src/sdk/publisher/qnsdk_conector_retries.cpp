// The connector's retries of kept orders: at start the reports of an earlier
// run go on, a paid order's fulfilment is reported again while the store is
// idle, and each fulfilled order's purchase report is sent until the
// publisher acknowledges it, with waits growing to maxRetryWait.
#include "sdk/publisher/qnsdk_conector.h"

#include <algorithm>

#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "sdk/publisher/qnsdk.h"
#include "sdk/publisher/store_order_journal.h"
#include "sdk/publisher/store_payments.h"

namespace sdk {

namespace {

constexpr const char* kTag = "[QNSDK] ";

StoreOrderJournal& Journal() { return StoreOrderJournal::Default(); }

}  // namespace

void QNSDKConector::ResumeKeptOrders() {
  // Purchases of an earlier run that have not landed yet go on.
  for (const auto& k : Journal().orders())
    if (k.state == KeptStoreOrder::State::Fulfilled && !reportRoutine_) StartRoutine(ReportRoutine());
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
