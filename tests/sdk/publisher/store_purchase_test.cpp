// The app store purchase from the connector's Payment to the publisher's
// credit, against the development publisher server over HTTPS and the
// stand-in store plug-in: each outcome of the store (bought, bought before,
// not bought, a fulfilment or a purchase report failing first, a restart
// in between) ends with the order credited exactly once with the asked
// count, or with nothing credited and the order cancelled; nothing kept is
// lost and no request line carries the signing key.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/debug.h"
#include "engine/resources/durable_writer.h"
#include "engine/objects/gameobject.h"
#include "lua/state.h"
#include "sdk/publisher/lua_bindings.h"
#include "sdk/publisher/qnsdk.h"
#include "sdk/publisher/qnsdk_conector.h"
#include "sdk/publisher/store_order_journal.h"
#include "sdk/publisher/store_payments.h"
#include "support/file_size_limit.h"
#include "support/message_box.h"
#include "support/publisher_world.h"

namespace {

using devtools::Misbehaviour;
using sdk::QNSDKConector;
using sdk::StorePayments;
using test_support::PublisherWorld;

// The purchase has ended and nothing is kept.
bool Settled() { return StorePayments::isBuyEnd && !StorePayments::timeBegin && QNSDKConector::PendingOrders() == 0; }

// Steps in quarter seconds (the poll waits 3 s between two asks).
bool UntilQuarters(const std::function<bool()>& done) { return PublisherWorld::Until(done, 5000, 0.25f); }

// The journal holds one order, in that state.
bool OnlyOrderIs(sdk::KeptStoreOrder::State state) {
  const auto& orders = sdk::StoreOrderJournal::Default().orders();
  return orders.size() == 1 && orders[0].state == state;
}

// The state of the first order in the journal's file on the disk ("none"
// without one).
std::string FileState(PublisherWorld& w) {
  const std::string text = w.tmp().Read(std::string("persistent/") + sdk::StoreOrderJournal::kFileName);
  const auto j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object() || !j.contains("orders") || !j["orders"].is_array() || j["orders"].empty()) return std::string("none");
  return j["orders"][0].value("state", std::string("none"));
}

// The file's state as each purchase report reached the publisher, watched
// from construction to destruction.
class StatesAtReports {
 public:
  explicit StatesAtReports(PublisherWorld& w) : w_(w) {
    w_.server().SetRequestWatch([this](const std::string& path) {
      if (path != "/store/notify") return;
      const std::string state = FileState(w_);
      std::lock_guard<std::mutex> lock(mu_);
      states_.push_back(state);
    });
  }
  ~StatesAtReports() { w_.server().SetRequestWatch({}); }
  std::vector<std::string> states() {
    std::lock_guard<std::mutex> lock(mu_);
    return states_;
  }

 private:
  PublisherWorld& w_;
  std::mutex mu_;
  std::vector<std::string> states_;
};

// The purchase reports the publisher has been sent so far.
std::size_t ReportsSent(PublisherWorld& w) {
  std::size_t sent = 0;
  for (const auto& line : w.server().RequestLines()) sent += line.find("/store/notify") != std::string::npos;
  return sent;
}

std::string StateOf(const devtools::PublisherServer& s, const std::string& orderKey) {
  for (const auto& o : s.Orders())
    if (o.key == orderKey) return o.state;
  return "none";
}

// The store page's answer for one gem_60 order of 6 CNY with the key and the
// description given (as the XML holds them), its addresses on the server.
std::string OrderPage(const std::string& base, const std::string& orderKey, const std::string& description) {
  return "<store><xmlResult>success</xmlResult><productId>gem_60</productId><orderKey>" + orderKey +
         "</orderKey><amount>6</amount><currencyCode>CNY</currencyCode><description>" + description +
         "</description><notifyUrl>" + base + "/store/notify</notifyUrl><returnUrl>" + base +
         "/store/return</returnUrl><secretKey>s</secretKey></store>";
}

void Buy(const std::string& goods, const std::string& product, int count) {
  QNSDKConector* c = QNSDKConector::Instance();
  ASSERT_NE(c, nullptr);
  c->Payment(goods, product, true, count, "probe", "cb-1");
}

struct Row {
  const char* name;
  const char* store;   // the plug-in's script
  int notifyFailures;  // purchase reports that fail with status 500 first
  int credited;        // reports the publisher credits
  const char* state;   // the order's state at the end
};

class StorePurchaseTable : public ::testing::TestWithParam<Row> {};

TEST_P(StorePurchaseTable, EndsCreditedOnceOrCancelled) {
  const Row& row = GetParam();
  PublisherWorld w;
  w.StoreScript(row.store);
  if (row.notifyFailures > 0) w.server().SetRule("/store/notify", Misbehaviour::Fail, row.notifyFailures);
  w.StartSdk();
  Buy("gem_60", "store.gem60", 3);
  ASSERT_TRUE(UntilQuarters([] { return !StorePayments::isBuyEnd || QNSDKConector::PendingOrders() > 0; }));
  ASSERT_TRUE(UntilQuarters(Settled)) << row.name;
  ASSERT_TRUE(UntilQuarters([&] { return static_cast<int>(w.server().Reports().size()) == row.credited; }));
  // A few more polls change nothing.
  for (int i = 0; i < 40; ++i) PublisherWorld::Frame(0.25f);
  const auto reports = w.server().Reports();
  ASSERT_EQ(static_cast<int>(reports.size()), row.credited) << row.name;
  ASSERT_EQ(w.server().Orders().size(), 1u);
  const std::string key = w.server().Orders()[0].key;
  // The cancellation is a request of its own, answered in a later frame.
  UntilQuarters([&] { return StateOf(w.server(), key) == row.state; });
  EXPECT_EQ(StateOf(w.server(), key), row.state) << row.name;
  if (row.credited == 1) {
    EXPECT_EQ(reports[0].orderKey, key);
    EXPECT_EQ(reports[0].count, 3);
    EXPECT_EQ(reports[0].goodsKey, "gem_60");
    EXPECT_EQ(reports[0].product, "store.gem60");
  }
  for (const auto& line : w.server().RequestLines())
    EXPECT_EQ(line.find(test_support::kPublisherAppKey), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, StorePurchaseTable,
    ::testing::Values(Row{"Succeeded", R"({"purchase":["Succeeded"]})", 0, 1, "credited"},
                      Row{"SucceededAfterPolls", R"({"purchase":["Succeeded"],"polls":2})", 0, 1, "credited"},
                      Row{"NotPurchased", R"({"purchase":["NotPurchased"]})", 0, 0, "cancelled"},
                      Row{"NetworkError", R"({"purchase":["NetworkError"]})", 0, 0, "cancelled"},
                      Row{"UnknownText", R"({"purchase":["Maybe"]})", 0, 0, "cancelled"},
                      // Bought before, on a device that keeps no order of it: the new
                      // order was not paid and nothing is credited.
                      Row{"AlreadyPurchasedUnknown", R"({"purchase":["AlreadyPurchased"]})", 0, 0, "cancelled"},
                      Row{"FulfilmentFailsThenSucceeds", R"({"report":["NetworkError","ServerError","Succeeded"]})",
                          0, 1, "credited"},
                      Row{"ReportFailsTwice", R"({"purchase":["Succeeded"]})", 2, 1, "credited"},
                      Row{"InsufficentQuantity", R"({"report":["InsufficentQuantity"]})", 0, 0, "open"}),
    [](const ::testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

// The purchase report goes only once the kept record says "fulfilled" on the
// disk: while the background writer is held busy the report waits, and when
// it comes the publisher's handler finds the record in the file.
TEST(StorePurchase, TheFulfilledRecordIsOnTheDiskBeforeThePublisherHearsTheReport) {
  PublisherWorld w;
  // The fulfilment's outcome shows a few polls late, so the paid record stands a while.
  w.StoreScript(R"({"purchase":["Succeeded"],"polls":2})");
  StatesAtReports atReport(w);
  w.StartSdk();
  Buy("gem_60", "store.gem60", 2);
  ASSERT_TRUE(UntilQuarters([] { return OnlyOrderIs(sdk::KeptStoreOrder::State::Paid); }));
  // A write of another file holds the writer until the test lets it go.
  auto hold = std::make_shared<std::atomic<bool>>(true);
  struct Release {
    std::shared_ptr<std::atomic<bool>> hold;
    ~Release() { hold->store(false); }
  } release{hold};
  engine::DurableWriter::Get().Write(w.tmp().path() / "held", "x",
                                     [hold](const std::filesystem::path&, const std::string&, std::string&) {
                                       while (hold->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                       return true;
                                     });
  ASSERT_TRUE(UntilQuarters([] { return OnlyOrderIs(sdk::KeptStoreOrder::State::Fulfilled); }));
  for (int i = 0; i < 40; ++i) PublisherWorld::Frame(0.25f);
  EXPECT_EQ(ReportsSent(w), 0u);
  EXPECT_EQ(FileState(w), "paid");
  hold->store(false);
  ASSERT_TRUE(UntilQuarters([&] { return w.server().Reports().size() == 1 && Settled(); }));
  EXPECT_EQ(atReport.states(), std::vector<std::string>{"fulfilled"});
}

// A write of the fulfilled record that finds no room is no record on the
// disk: the report waits while the file still says "paid", the write is
// tried again, and once there is room the report goes with "fulfilled" in
// the file and lands once.
TEST(StorePurchase, AFulfilledRecordWhoseWriteFindsNoRoomHoldsTheReportUntilItIsOnTheDisk) {
  PublisherWorld w;
  w.StoreScript(R"({"purchase":["Succeeded"],"polls":2})");
  StatesAtReports atReport(w);
  w.StartSdk();
  Buy("gem_60", "store.gem60", 2);
  ASSERT_TRUE(UntilQuarters([] { return OnlyOrderIs(sdk::KeptStoreOrder::State::Paid); }));
  ASSERT_TRUE(engine::DurableWriter::Get().Flush());
  {
    engine::LogCapture log;
    const test_support::FileSizeLimit disk(64);
    ASSERT_TRUE(UntilQuarters([] { return OnlyOrderIs(sdk::KeptStoreOrder::State::Fulfilled); }));
    for (int i = 0; i < 40; ++i) PublisherWorld::Frame(0.25f);
    ASSERT_TRUE(engine::DurableWriter::Get().Flush());
    EXPECT_EQ(ReportsSent(w), 0u);
    EXPECT_EQ(FileState(w), "paid");
    const auto& lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const engine::LogCapture::Line& l) {
                              return l.type == engine::LogType::Error &&
                                     l.text.find("cannot write the kept store orders") != std::string::npos;
                            }),
              1);
  }
  ASSERT_TRUE(UntilQuarters([&] { return w.server().Reports().size() == 1 && Settled(); }));
  for (int i = 0; i < 40; ++i) PublisherWorld::Frame(0.25f);
  EXPECT_EQ(w.server().Reports().size(), 1u);
  EXPECT_EQ(atReport.states(), std::vector<std::string>{"fulfilled"});
}

// A journal that cannot be read is kept aside, and so is the next one: the
// second never takes the first one's place, since either may hold paid
// orders that support can still read out of it.
TEST(StorePurchase, EachDamagedJournalIsKeptAsideUnderANameOfItsOwn) {
  PublisherWorld w;
  const std::string file = std::string("persistent/") + sdk::StoreOrderJournal::kFileName;
  for (const char* damaged : {R"({"orders":[{"orderKey":"A1","state":"paid"})", "{\"format\":1}"}) {
    w.tmp().Write(file, damaged);
    sdk::StoreOrderJournal::ResetDefaultForTests();
    engine::LogCapture log;
    EXPECT_TRUE(sdk::StoreOrderJournal::Default().orders().empty());
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "cannot be read; they are kept aside as")) << damaged;
  }
  EXPECT_EQ(w.tmp().Read(file + ".damaged"), R"({"orders":[{"orderKey":"A1","state":"paid"})");
  EXPECT_EQ(w.tmp().Read(file + ".damaged.2"), "{\"format\":1}");
  sdk::StoreOrderJournal::ResetDefaultForTests();
}

// A damaged journal that cannot be kept aside (every name for it taken) is
// never written over: it may hold paid orders. The client buys nothing while
// it stands, and the file is there byte for byte.
TEST(StorePurchase, ADamagedJournalThatCannotBeKeptAsideIsNeverWrittenOver) {
  PublisherWorld w;
  const std::string file = std::string("persistent/") + sdk::StoreOrderJournal::kFileName;
  w.tmp().Write(file + ".damaged", "first");
  for (int n = 2; n <= sdk::StoreOrderJournal::kMaxDamagedCopies; ++n)
    w.tmp().Write(file + ".damaged." + std::to_string(n), "copy " + std::to_string(n));
  const std::string damaged = R"({"orders":[{"orderKey":"A1","state":"paid")";
  w.tmp().Write(file, damaged);
  w.StoreScript(R"({"purchase":["Succeeded"],"log":")" + w.tmp().str("store.log") + R"("})");
  engine::LogCapture log;
  w.StartSdk();
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "cannot be read, nor kept aside"));
  Buy("gem_60", "store.gem60", 1);
  for (int i = 0; i < 60; ++i) PublisherWorld::Frame(0.25f);
  ASSERT_TRUE(engine::DurableWriter::Get().Flush());
  EXPECT_EQ(w.tmp().Read(file), damaged);
  EXPECT_EQ(w.tmp().Read("store.log").find("PurchaseConsumable"), std::string::npos) << w.tmp().Read("store.log");
  EXPECT_TRUE(w.server().Reports().empty());
  sdk::StoreOrderJournal::ResetDefaultForTests();
}

// A journal whose record nests ever deeper (a damaged disk, a foreign
// writer) is kept aside like any damaged one: the start goes on, and the
// file is there byte for byte. A field of a newer client's that nests a
// little is read and written again as before.
TEST(StorePurchase, AJournalNestedTooDeepIsKeptAsideNotACrash) {
  PublisherWorld w;
  const std::string file = std::string("persistent/") + sdk::StoreOrderJournal::kFileName;
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  const std::string deep = R"({"format":1,"orders":[{"orderKey":"K1","state":"paid","x":)" + nested(100000) + "}]}";
  w.tmp().Write(file, deep);
  sdk::StoreOrderJournal::ResetDefaultForTests();
  {
    engine::LogCapture log;
    EXPECT_TRUE(sdk::StoreOrderJournal::Default().orders().empty());
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "cannot be read; they are kept aside as"));
  }
  EXPECT_EQ(w.tmp().Read(file + ".damaged"), deep);

  w.tmp().Write(file, R"({"format":1,"orders":[{"orderKey":"K2","state":"paid","x":)" + nested(100) + "}]}");
  sdk::StoreOrderJournal::ResetDefaultForTests();
  ASSERT_EQ(sdk::StoreOrderJournal::Default().orders().size(), 1u);
  ASSERT_TRUE(sdk::StoreOrderJournal::Default().Save());
  EXPECT_NE(w.tmp().Read(file).find(nested(100)), std::string::npos);
  sdk::StoreOrderJournal::ResetDefaultForTests();
}

// Records this client cannot read (no order key, a state a newer client
// wrote, not an object, a field that does not read as this client writes
// it) and fields it does not know stay in the journal as they were read:
// the next save writes them again beside its own, and none is acted on.
TEST(StorePurchase, RecordsAndFieldsTheClientDoesNotKnowOutliveTheNextSave) {
  PublisherWorld w;
  const std::string file = std::string("persistent/") + sdk::StoreOrderJournal::kFileName;
  const nlohmann::json known = {{"orderKey", "K1"}, {"state", "paid"}, {"storeProductId", "store.gem60"},
                                {"receipt", "r-78"}};
  const std::vector<nlohmann::json> foreign = {
      {{"orderKey", "N1"}, {"state", "refunding"}, {"count", 3}},
      {{"receipt", "r-77"}, {"state", "paid"}},
      7,
      // Read as a count of 1 and 2 before, reported so and rewritten so.
      {{"orderKey", "C1"}, {"state", "fulfilled"}, {"count", "3"}},
      {{"orderKey", "C2"}, {"state", "paid"}, {"count", 4294967298LL}},
      {{"orderKey", "C3"}, {"state", "paid"}, {"storeProductId", 60}},
      // Taken before, and reported to the store as 0 and 4294967295 units.
      {{"orderKey", "C4"}, {"state", "paid"}, {"count", 0}},
      {{"orderKey", "C5"}, {"state", "fulfilled"}, {"count", -1}},
  };
  nlohmann::json orders = nlohmann::json::array();
  for (const auto& o : foreign) orders.push_back(o);
  orders.push_back(known);
  w.tmp().Write(file, nlohmann::json({{"format", 2}, {"orders", orders}}).dump());
  sdk::StoreOrderJournal::ResetDefaultForTests();
  sdk::StoreOrderJournal& journal = sdk::StoreOrderJournal::Default();
  ASSERT_EQ(journal.orders().size(), 1u);
  EXPECT_EQ(journal.orders()[0].orderKey, "K1");

  sdk::KeptStoreOrder mine = journal.orders()[0];
  mine.state = sdk::KeptStoreOrder::State::Fulfilled;
  ASSERT_TRUE(journal.Put(mine));
  sdk::KeptStoreOrder other;
  other.orderKey = "K2";
  ASSERT_TRUE(journal.Put(other));

  const auto saved = nlohmann::json::parse(w.tmp().Read(file), nullptr, false);
  ASSERT_TRUE(saved.is_object() && saved.contains("orders")) << w.tmp().Read(file);
  std::vector<nlohmann::json> left;
  for (const auto& o : saved["orders"]) left.push_back(o);
  ASSERT_EQ(left.size(), foreign.size() + 2) << saved.dump();
  for (const auto& o : foreign) EXPECT_EQ(std::count(left.begin(), left.end(), o), 1) << o.dump() << saved.dump();
  bool keptField = false;
  for (const auto& o : left)
    if (o.is_object() && o.value("orderKey", "") == "K1")
      keptField = o.value("receipt", "") == "r-78" && o.value("state", "") == "fulfilled";
  EXPECT_TRUE(keptField) << saved.dump();

  // Read again, the client's own records are the same two.
  sdk::StoreOrderJournal::ResetDefaultForTests();
  ASSERT_EQ(sdk::StoreOrderJournal::Default().orders().size(), 2u);
  EXPECT_TRUE(sdk::StoreOrderJournal::Default().Remove("K1"));
  EXPECT_EQ(nlohmann::json::parse(w.tmp().Read(file))["orders"].size(), foreign.size() + 1);
  sdk::StoreOrderJournal::ResetDefaultForTests();
}

TEST(StorePurchase, AnAlreadyPurchasedReplayCreditsNothingMore) {
  PublisherWorld w;
  w.StoreScript(R"({"purchase":["Succeeded","AlreadyPurchased"]})");
  w.StartSdk();
  Buy("gem_60", "store.gem60", 2);
  ASSERT_TRUE(UntilQuarters([&] { return w.server().Reports().size() == 1 && Settled(); }));
  Buy("gem_60", "store.gem60", 2);
  ASSERT_TRUE(UntilQuarters([&] { return w.server().Orders().size() == 2 && Settled(); }));
  const std::string second = w.server().Orders()[1].key;
  UntilQuarters([&] { return StateOf(w.server(), second) == "cancelled"; });
  EXPECT_EQ(w.server().Reports().size(), 1u);
  EXPECT_EQ(StateOf(w.server(), second), "cancelled");
}

TEST(StorePurchase, AFailingReportIsKeptAcrossARestartAndLandsOnce) {
  PublisherWorld w;
  w.StoreScript(R"({"purchase":["Succeeded"],"log":")" + w.tmp().str("store.log") + R"("})");
  w.server().SetRule("/store/notify", Misbehaviour::Fail);
  w.StartSdk();
  Buy("gem_60", "store.gem60", 4);
  ASSERT_TRUE(UntilQuarters([] { return OnlyOrderIs(sdk::KeptStoreOrder::State::Fulfilled); }));
  for (int i = 0; i < 40; ++i) PublisherWorld::Frame(0.25f);
  EXPECT_TRUE(w.server().Reports().empty());

  // The client stops: its object and class-wide state go, the files stay.
  engine::Object::DestroyImmediate(QNSDKConector::Instance()->gameObject());
  sdk::QNSDK::ResetForTests();
  QNSDKConector::ResetForTests();
  StorePayments::ResetForTests();
  sdk::StoreOrderJournal::ResetDefaultForTests();
  w.server().ClearRules();

  w.StartSdk();
  ASSERT_TRUE(UntilQuarters([&] { return w.server().Reports().size() == 1 && Settled(); }));
  for (int i = 0; i < 40; ++i) PublisherWorld::Frame(0.25f);
  ASSERT_EQ(w.server().Reports().size(), 1u);
  EXPECT_EQ(w.server().Reports()[0].count, 4);
  // The store was asked once to buy and once to fulfil, with the count.
  const std::string log = w.tmp().Read("store.log");
  EXPECT_NE(log.find("PurchaseConsumable store.gem60"), std::string::npos) << log;
  EXPECT_NE(log.find("ReportConsumableFulfillment store.gem60 4 "), std::string::npos) << log;
}

// A journal that holds all it may (records a newer client kept, of a
// megabyte each) takes no order that would write it past what a start reads
// back: the order is not bought, the file keeps its last save byte for
// byte, and the next start reads every record of it, none kept aside as
// damaged. A write past the bound was saved, and the next start set the
// whole journal aside: the paid order and every record beside it were lost
// to the client.
TEST(StorePurchase, AnOrderThatWouldWriteTheJournalPastItsBoundIsNotBoughtAndTheJournalStaysReadable) {
  PublisherWorld w;
  const std::string file = std::string("persistent/") + sdk::StoreOrderJournal::kFileName;
  const auto journal = [](std::size_t records, std::size_t last) {
    nlohmann::json list = nlohmann::json::array();
    for (std::size_t i = 0; i < records; ++i)
      list.push_back({{"orderKey", "NEWER-" + std::to_string(i)},
                      {"state", "refunding"},
                      {"description", std::string(i + 1 == records ? last : std::size_t{1} << 20, 'd')}});
    return nlohmann::json({{"format", 1}, {"orders", list}}).dump();
  };
  // Sixteen records, the last cut so that the whole comes 64 bytes short of the bound.
  const std::size_t bound = sdk::StoreOrderJournal::kMaxFileBytes;
  const std::size_t full = (std::size_t{1} << 20) - 1024;
  const std::string planted = journal(16, full + (bound - 64 - journal(16, full).size()));
  ASSERT_EQ(planted.size(), bound - 64);
  w.tmp().Write(file, planted);
  sdk::StoreOrderJournal::ResetDefaultForTests();
  w.StoreScript(R"({"purchase":["Succeeded"],"log":")" + w.tmp().str("store.log") + R"("})");
  // Were it bought, its report would not land in this run.
  w.server().SetRule("/store/notify", Misbehaviour::Fail);
  w.StartSdk();
  {
    engine::LogCapture log;
    Buy("gem_60", "store.gem60", 1);
    ASSERT_TRUE(UntilQuarters([&] { return log.Contains("orderInfo.productId:gem_60"); }));
    for (int i = 0; i < 40; ++i) PublisherWorld::Frame(0.25f);
    ASSERT_TRUE(engine::DurableWriter::Get().Flush());
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "more than the 16777216 bytes"));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "the order cannot be kept: it is not bought"));
  }
  EXPECT_EQ(w.tmp().Read("store.log").find("PurchaseConsumable"), std::string::npos) << w.tmp().Read("store.log");
  EXPECT_TRUE(Settled());
  EXPECT_TRUE(w.tmp().Read(file) == planted) << "the journal did not keep its last save";

  // The client stops and starts again: every record is read back.
  engine::Object::DestroyImmediate(QNSDKConector::Instance()->gameObject());
  sdk::QNSDK::ResetForTests();
  QNSDKConector::ResetForTests();
  StorePayments::ResetForTests();
  sdk::StoreOrderJournal::ResetDefaultForTests();
  w.server().ClearRules();
  {
    engine::LogCapture log;
    w.StartSdk();
    for (int i = 0; i < 20; ++i) PublisherWorld::Frame(0.25f);
    EXPECT_FALSE(log.Contains(engine::LogType::Error, "cannot be read"));
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "16 kept store order(s) in"));
  }
  EXPECT_FALSE(std::filesystem::exists(w.tmp().str(file + ".damaged")));
  EXPECT_TRUE(w.tmp().Read(file) == planted);
  EXPECT_TRUE(w.server().Reports().empty());
  sdk::StoreOrderJournal::ResetDefaultForTests();
}

// Keeps, in the store's order journal, a fulfilled order "GONE-1" that the
// publisher no longer knows: its purchase report is refused each time.
void KeepAnOrderThePublisherRefuses(PublisherWorld& w) {
  const std::string file = std::string("persistent/") + sdk::StoreOrderJournal::kFileName;
  const std::string base = w.server().BaseUrl();
  const nlohmann::json gone = {{"orderKey", "GONE-1"},
                               {"goodsKey", "gem_60"},
                               {"storeProductId", "store.gem60"},
                               {"count", 1},
                               {"amount", "6"},
                               {"currencyCode", "CNY"},
                               {"description", "Goods gem_60 x1"},
                               {"notifyUrl", base + "/store/notify"},
                               {"returnUrl", base + "/store/return?orderkey=GONE-1"},
                               {"keyDigest", std::string(32, '0')},
                               {"trackingId", ""},
                               {"state", "fulfilled"}};
  w.tmp().Write(file, nlohmann::json({{"format", 1}, {"orders", {gone}}}).dump());
  sdk::StoreOrderJournal::ResetDefaultForTests();
}

// A kept order whose purchase report the publisher does not take (an order
// it no longer knows) is sent again and again; the report of an order bought
// after it does not wait behind it, and lands once, while the refused one
// stays kept and is still sent.
TEST(StorePurchase, AReportThePublisherRefusesHoldsBackNoLaterOrdersReport) {
  PublisherWorld w;
  KeepAnOrderThePublisherRefuses(w);
  engine::LogCapture log;
  w.StartSdk();
  ASSERT_TRUE(UntilQuarters(
      [&] { return log.Contains(engine::LogType::Warning, "the purchase report of order GONE-1 did not land"); }));

  // The reports of the refused order sent so far.
  auto goneSent = [&] {
    std::size_t n = 0;
    for (const auto& line : w.server().RequestLines())
      n += line.find("/store/notify") != std::string::npos && line.find("orderkey=GONE%2D1") != std::string::npos;
    return n;
  };
  Buy("gem_60", "store.gem60", 2);
  ASSERT_TRUE(UntilQuarters([&] {
    for (const auto& k : sdk::StoreOrderJournal::Default().orders())
      if (k.orderKey != "GONE-1" && k.state == sdk::KeptStoreOrder::State::Fulfilled) return true;
    return !w.server().Reports().empty();
  }));
  // The new order's report goes before the refused one is tried twice more.
  const std::size_t before = goneSent();
  UntilQuarters([&] { return !w.server().Reports().empty() || goneSent() >= before + 2; });
  ASSERT_EQ(w.server().Reports().size(), 1u) << "the refused order was sent " << goneSent() - before << " more times";
  ASSERT_EQ(w.server().Orders().size(), 1u);
  EXPECT_EQ(w.server().Reports()[0].orderKey, w.server().Orders()[0].key);
  EXPECT_EQ(w.server().Reports()[0].count, 2);
  ASSERT_TRUE(UntilQuarters([] { return StorePayments::isBuyEnd && QNSDKConector::PendingOrders() == 1; }));
  EXPECT_EQ(sdk::StoreOrderJournal::Default().orders()[0].orderKey, "GONE-1");
  EXPECT_EQ(sdk::StoreOrderJournal::Default().orders()[0].state, sdk::KeptStoreOrder::State::Fulfilled);
  // Still kept, it is still sent.
  const std::size_t sent = goneSent();
  ASSERT_TRUE(UntilQuarters([&] { return goneSent() > sent; }));
  EXPECT_EQ(w.server().Reports().size(), 1u);
}

// A script that sets the poll's interval to no wait (or below zero, or to
// no number) leaves the retries of a report the publisher refuses their
// growing waits: the report is neither sent back to back as fast as the
// publisher answers nor left unsent for good.
TEST(StorePurchase, APollIntervalOfNoWaitLeavesTheReportRetriesTheirWaits) {
  for (const char* interval : {"0", "-5", "0/0"}) {
    SCOPED_TRACE(interval);
    PublisherWorld w;
    KeepAnOrderThePublisherRefuses(w);
    ASSERT_NE(w.StartSdk(false), nullptr);
    lua::State s;
    sdk::BindPublisherSdk(s);
    ASSERT_TRUE(s.DoString(std::string("QNSDKConector._instance.timeCold = ") + interval));
    const auto sent = [&] {
      std::size_t n = 0;
      for (const auto& line : w.server().RequestLines()) n += line.find("/store/notify") != std::string::npos;
      return n;
    };
    // Eight seconds: the first send, and one more after the first wait.
    for (int i = 0; i < 8 * 60; ++i) PublisherWorld::Frame();
    EXPECT_GE(sent(), 2u);
    EXPECT_LE(sent(), 3u);
    EXPECT_EQ(QNSDKConector::PendingOrders(), 1u);
  }
}

// A poll interval past any whole number of seconds an int holds (a script's
// 1e30, as a float) is a wait all the same: the warning of the refused
// report says it as it is, not as the number of a cast out of range.
TEST(StorePurchase, ARetryWaitPastAnIntIsLoggedAsItIs) {
  PublisherWorld w;
  KeepAnOrderThePublisherRefuses(w);
  engine::LogCapture log;
  ASSERT_NE(w.StartSdk(false), nullptr);
  lua::State s;
  sdk::BindPublisherSdk(s);
  ASSERT_TRUE(s.DoString("QNSDKConector._instance.timeCold = 1e30"));
  ASSERT_TRUE(UntilQuarters(
      [&] { return log.Contains(engine::LogType::Warning, "the purchase report of order GONE-1 did not land"); }));
  EXPECT_TRUE(log.Contains(engine::LogType::Warning,
                           "did not land; it is sent again in 1000000015047466219876688855040 s"));
  EXPECT_FALSE(log.Contains(engine::LogType::Warning, "sent again in -"));
}

TEST(StorePurchase, AFulfilmentUnconfirmedAtARestartIsReportedAgainUnderItsTrackingId) {
  PublisherWorld w;
  w.StoreScript(R"({"report":["NetworkError"],"log":")" + w.tmp().str("store.log") + R"("})");
  w.StartSdk();
  Buy("gem_60", "store.gem60", 1);
  ASSERT_TRUE(UntilQuarters([] { return OnlyOrderIs(sdk::KeptStoreOrder::State::Paid) && StorePayments::isBuyEnd; }));
  const std::string tracking = sdk::StoreOrderJournal::Default().orders()[0].trackingId;
  ASSERT_FALSE(tracking.empty());

  engine::Object::DestroyImmediate(QNSDKConector::Instance()->gameObject());
  sdk::QNSDK::ResetForTests();
  QNSDKConector::ResetForTests();
  StorePayments::ResetForTests();
  sdk::StoreOrderJournal::ResetDefaultForTests();
  w.StoreScript(R"({"report":["Succeeded"],"log":")" + w.tmp().str("store2.log") + R"("})");

  w.StartSdk();
  ASSERT_TRUE(UntilQuarters([&] { return w.server().Reports().size() == 1 && Settled(); }));
  const std::string log = w.tmp().Read("store2.log");
  EXPECT_EQ(log.find("PurchaseConsumable"), std::string::npos) << "bought again: " << log;
  EXPECT_NE(log.find("ReportConsumableFulfillment store.gem60 1 " + tracking + " -> Succeeded"), std::string::npos)
      << log;
}

// The client stops: its object and class-wide state go, the files stay.
void StopClient() {
  engine::Object::DestroyImmediate(QNSDKConector::Instance()->gameObject());
  sdk::QNSDK::ResetForTests();
  QNSDKConector::ResetForTests();
  StorePayments::ResetForTests();
  sdk::StoreOrderJournal::ResetDefaultForTests();
  if (ui::UI_MessageBox_Manager::Exists()) ui::UI_MessageBox_Manager::GetInst()->ClearAll();
}

// A paid order whose record, with the fulfilment's tracking id, finds no
// room on the disk is not handed to the store for its fulfilment: a stop
// after it would ask the store again under an id the store never saw, and a
// store that fulfilled the first would have nothing to fulfil under the
// second. Whatever the store was asked under, in the run that bought it or
// in the next start's settling, is the id the file holds, and the start
// after them asks under the file's.
TEST(StorePurchase, APaidOrderWhoseRecordFindsNoRoomIsFulfilledOnlyUnderAKeptTrackingId) {
  PublisherWorld w;
  w.StoreScript(R"({"purchase":["Succeeded"],"report":["NetworkError"],"log":")" + w.tmp().str("store.log") + R"("})");
  w.StartSdk();
  Buy("gem_60", "store.gem60", 1);
  ASSERT_TRUE(UntilQuarters([] { return QNSDKConector::PendingOrders() == 1; }));
  ASSERT_TRUE(engine::DurableWriter::Get().Flush());
  auto asked = [](const std::string& log) {
    std::vector<std::string> ids;
    const std::string what = "ReportConsumableFulfillment store.gem60 1 ";
    for (auto at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
      ids.push_back(log.substr(at + what.size(), log.find(' ', at + what.size()) - at - what.size()));
    return ids;
  };
  auto keptId = [&w] {
    const auto j = nlohmann::json::parse(w.tmp().Read(std::string("persistent/") + sdk::StoreOrderJournal::kFileName),
                                         nullptr, false);
    return j.is_object() && j["orders"].size() == 1 ? j["orders"][0].value("trackingId", "") : std::string("?");
  };
  {
    // Room for the store's log, none for a record.
    const test_support::FileSizeLimit disk(360);
    for (int i = 0; i < 30; ++i) PublisherWorld::Frame(0.25f);
    ASSERT_TRUE(engine::DurableWriter::Get().Flush());
    StopClient();
  }
  std::string kept = keptId();
  for (const std::string& id : asked(w.tmp().Read("store.log"))) EXPECT_EQ(id, kept);

  // The next start settles the order left in the file, the disk still full.
  w.StoreScript(R"({"report":["NetworkError"],"log":")" + w.tmp().str("store1.log") + R"("})");
  {
    const test_support::FileSizeLimit disk(360);
    w.StartSdk();
    for (int i = 0; i < 30; ++i) PublisherWorld::Frame(0.25f);
    ASSERT_TRUE(engine::DurableWriter::Get().Flush());
    StopClient();
  }
  kept = keptId();
  for (const std::string& id : asked(w.tmp().Read("store1.log"))) EXPECT_EQ(id, kept);

  w.StoreScript(R"({"report":["Succeeded"],"log":")" + w.tmp().str("store2.log") + R"("})");
  w.StartSdk();
  ASSERT_TRUE(UntilQuarters([&] { return w.server().Reports().size() == 1 && Settled(); }));
  const auto again = asked(w.tmp().Read("store2.log"));
  ASSERT_EQ(again.size(), 1u);
  if (!kept.empty()) {
    EXPECT_EQ(again[0], kept);
  }
}

// An order the client left while the store was buying it is settled at the
// next start: the store's answer to its fulfilment says whether it was
// bought; it is then credited once, or cancelled, and the player is told
// once, in a box.
TEST(StorePurchase, AnOrderLeftWhileTheStoreWasBuyingItIsSettledAtTheNextStart) {
  struct Row {
    const char* report;  // the store's answer at the next start
    int credited;
    const char* state;
    const char* told;
  } rows[] = {
      {"Succeeded", 1, "credited", "Your earlier purchase went through: Goods gem_60 x2"},
      {"InsufficentQuantity", 0, "cancelled", "Your earlier purchase was not completed and nothing was charged: Goods gem_60 x2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.report);
    PublisherWorld w;
    // The store never answers the purchase: the client stops meanwhile.
    w.StoreScript(R"({"polls":100000})");
    w.StartSdk();
    Buy("gem_60", "store.gem60", 2);
    ASSERT_TRUE(UntilQuarters([] { return OnlyOrderIs(sdk::KeptStoreOrder::State::Purchasing); }));
    const std::string key = sdk::StoreOrderJournal::Default().orders()[0].orderKey;
    StopClient();

    w.StoreScript(std::string(R"({"report":[")") + row.report + R"("],"log":")" + w.tmp().str("store.log") + R"("})");
    w.StartSdk();
    ASSERT_TRUE(UntilQuarters([&] { return Settled() && StateOf(w.server(), key) == row.state; }));
    for (int i = 0; i < 20; ++i) PublisherWorld::Frame(0.25f);
    EXPECT_EQ(static_cast<int>(w.server().Reports().size()), row.credited);
    EXPECT_EQ(test_support::BoxText(), row.told);
    // Nothing is bought again; the store was asked of the kept order once.
    const std::string log = w.tmp().Read("store.log");
    EXPECT_EQ(log.find("PurchaseConsumable"), std::string::npos) << log;
    EXPECT_NE(log.find("ReportConsumableFulfillment store.gem60 2 "), std::string::npos) << log;
    test_support::PressOk();
    PublisherWorld::Frame();
    EXPECT_EQ(test_support::BoxText(), "<no box>");

    // The next start has nothing to settle and tells nothing.
    StopClient();
    engine::LogCapture later;
    w.StartSdk();
    for (int i = 0; i < 40; ++i) PublisherWorld::Frame(0.25f);
    EXPECT_FALSE(later.Contains("was being bought when the client stopped"));
    EXPECT_EQ(test_support::BoxText(), "<no box>");
    EXPECT_EQ(static_cast<int>(w.server().Reports().size()), row.credited);
  }
}

// A kept paid order whose count is below 1 (no count this client asks the
// store for) is never handed to the store at a start: its count would go
// over as an unsigned count of billions. It stays in the file as it was.
TEST(StorePurchase, AKeptOrderOfACountBelowOneIsNeverReportedToTheStore) {
  for (const int count : {0, -1}) {
    SCOPED_TRACE(count);
    PublisherWorld w;
    const std::string file = std::string("persistent/") + sdk::StoreOrderJournal::kFileName;
    const nlohmann::json kept = {
        {"orderKey", "C9"}, {"state", "paid"}, {"storeProductId", "store.gem60"}, {"count", count}};
    w.tmp().Write(file, nlohmann::json({{"format", 1}, {"orders", {kept}}}).dump());
    sdk::StoreOrderJournal::ResetDefaultForTests();
    w.StoreScript(R"({"report":["Succeeded"],"log":")" + w.tmp().str("store.log") + R"("})");
    w.StartSdk();
    for (int i = 0; i < 80; ++i) PublisherWorld::Frame(0.25f);
    EXPECT_EQ(w.tmp().Read("store.log"), "");
    EXPECT_TRUE(w.server().Reports().empty());
    const auto saved = nlohmann::json::parse(w.tmp().Read(file), nullptr, false);
    ASSERT_TRUE(saved.is_object() && saved.contains("orders")) << w.tmp().Read(file);
    EXPECT_EQ(saved["orders"], nlohmann::json::array({kept}));
    StopClient();
  }
}

// A kept order is the record of a purchase that may be paid: an order reply
// that names its key again (a publisher that hands out the open order once
// more while the report has not landed) buys nothing and leaves the kept
// record as it is, so the paid order is still credited once.
TEST(StorePurchase, AnOrderReplyNamingAKeptOrderBuysNothingAndTheKeptOrderLands) {
  PublisherWorld w;
  w.StoreScript(R"({"purchase":["Succeeded","NotPurchased"],"log":")" + w.tmp().str("store.log") + R"("})");
  w.server().SetRule("/store/notify", Misbehaviour::Fail);
  w.StartSdk();
  Buy("gem_60", "store.gem60", 2);
  ASSERT_TRUE(UntilQuarters([] { return OnlyOrderIs(sdk::KeptStoreOrder::State::Fulfilled); }));
  const sdk::KeptStoreOrder kept = sdk::StoreOrderJournal::Default().orders()[0];
  const std::string base = w.server().BaseUrl();
  w.server().SetAnswer("/store/page", 200,
                       "<store><xmlResult>success</xmlResult><productId>gem_60</productId><orderKey>" + kept.orderKey +
                           "</orderKey><amount>" + kept.amount + "</amount><currencyCode>" + kept.currencyCode +
                           "</currencyCode><description>again</description><notifyUrl>" + base +
                           "/store/notify</notifyUrl><returnUrl>" + base + "/store/return?orderkey=" + kept.orderKey +
                           "</returnUrl><secretKey>another</secretKey></store>",
                       1);
  // The first purchase asked for the page too: the second one's ask is the
  // next line, and its reply is handled once the client has read it.
  const auto pageAsks = [&] {
    std::size_t asks = 0;
    for (const auto& line : w.server().RequestLines()) asks += line.find("/store/page") != std::string::npos;
    return asks;
  };
  const std::size_t asksBefore = pageAsks();
  engine::LogCapture log;
  Buy("gem_60", "store.gem60", 2);
  ASSERT_TRUE(UntilQuarters([&] { return pageAsks() > asksBefore; }));
  UntilQuarters([&] { return log.Contains(engine::LogType::Error, "is kept already"); });
  for (int i = 0; i < 40; ++i) PublisherWorld::Frame(0.25f);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "is kept already")) << kept.orderKey;
  ASSERT_EQ(QNSDKConector::PendingOrders(), 1u);
  EXPECT_EQ(sdk::StoreOrderJournal::Default().orders()[0].state, sdk::KeptStoreOrder::State::Fulfilled);
  EXPECT_EQ(StateOf(w.server(), kept.orderKey), "open");

  w.server().ClearRules();
  ASSERT_TRUE(UntilQuarters([&] { return w.server().Reports().size() == 1 && Settled(); }));
  EXPECT_EQ(w.server().Reports()[0].orderKey, kept.orderKey);
  EXPECT_EQ(w.server().Reports()[0].count, 2);
  const std::string storeLog = w.tmp().Read("store.log");
  EXPECT_EQ(storeLog.find("PurchaseConsumable"), storeLog.rfind("PurchaseConsumable")) << "bought twice: " << storeLog;
}

// The store takes one purchase at a time: an order reply that lands while a
// kept order's fulfilment is being asked again buys nothing, and the log says
// which order was turned away and why, so the player's tap is not lost
// without a trace. The kept order still lands once.
TEST(StorePurchase, AnOrderReplyLandingWhileAKeptOrderHoldsTheStoreBuysNothingAndSaysSo) {
  devtools::PublisherOptions slow = PublisherWorld::Options();
  slow.answerDelaySeconds = 0.3;  // the order reply lands after the retry has begun
  PublisherWorld w(slow);
  w.StoreScript(R"({"purchase":["Succeeded"],"report":["NetworkError","NetworkError","Succeeded"],"log":")" +
                w.tmp().str("store.log") + R"("})");
  w.StartSdk();
  Buy("gem_60", "store.gem60", 1);
  ASSERT_TRUE(UntilQuarters([] { return OnlyOrderIs(sdk::KeptStoreOrder::State::Paid) && StorePayments::isBuyEnd; }));
  const std::string paid = sdk::StoreOrderJournal::Default().orders()[0].orderKey;
  engine::LogCapture log;
  // Frames without time: the wait before the kept order's fulfilment is
  // asked again does not run out while the player's order is asked for.
  Buy("gem_60", "store.gem60", 1);
  ASSERT_TRUE(PublisherWorld::Until([] { return sdk::QNSDK::orderRequestInFlight; }, 5000, 0));
  PublisherWorld::Frame(60.0f);
  PublisherWorld::Frame(0);
  ASSERT_TRUE(sdk::QNSDK::orderRequestInFlight);
  ASSERT_FALSE(StorePayments::isBuyEnd);
  // The retry holds the store while the reply lands.
  ASSERT_TRUE(PublisherWorld::Until([] { return !sdk::QNSDK::orderRequestInFlight; }, 5000, 0));
  ASSERT_EQ(w.server().Orders().size(), 2u);
  const std::string refused = w.server().Orders()[1].key == paid ? w.server().Orders()[0].key : w.server().Orders()[1].key;
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "the order " + refused + " comes while the store is busy"))
      << refused;
  ASSERT_EQ(QNSDKConector::PendingOrders(), 1u);
  EXPECT_EQ(sdk::StoreOrderJournal::Default().orders()[0].orderKey, paid);

  ASSERT_TRUE(UntilQuarters([&] { return w.server().Reports().size() == 1 && Settled(); }));
  EXPECT_EQ(w.server().Reports()[0].orderKey, paid);
  const std::string storeLog = w.tmp().Read("store.log");
  EXPECT_EQ(storeLog.find("PurchaseConsumable"), storeLog.rfind("PurchaseConsumable")) << "bought twice: " << storeLog;
}

// The journal keeps an order under its key and reads back no record without
// one: an order reply whose key is empty (or only white space) buys nothing,
// since a purchase of it would be lost at the next start.
TEST(StorePurchase, AnOrderReplyWithoutAnOrderKeyBuysNothing) {
  PublisherWorld w;
  w.StoreScript(R"({"log":")" + w.tmp().str("store.log") + R"("})");
  w.StartSdk();
  const std::string base = w.server().BaseUrl();
  w.server().SetAnswer("/store/page", 200, OrderPage(base, " \n", "d"), 1);
  engine::LogCapture log;
  Buy("gem_60", "store.gem60", 1);
  ASSERT_TRUE(UntilQuarters([&] { return log.Contains("orderInfo.productId:gem_60"); }));
  for (int i = 0; i < 40; ++i) PublisherWorld::Frame(0.25f);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "the order reply names no order key"));
  EXPECT_EQ(w.tmp().Read("store.log").find("PurchaseConsumable"), std::string::npos) << w.tmp().Read("store.log");
  EXPECT_TRUE(Settled());
}

// The journal keeps its records as UTF-8 text: an order reply whose order
// key or description holds bytes that are no UTF-8 (a publisher writing
// Latin-1, say) cannot be kept and buys nothing, and the journal takes the
// next order as before, which is bought and credited once.
TEST(StorePurchase, AnOrderReplyWhoseTextsAreNoUtf8BuysNothingAndTheNextOrderLands) {
  struct Bad {
    const char* field;
    const char* orderKey;
    const char* description;
  };
  const Bad rows[] = {{"description", "k-latin1", "caf\xE9 gems"}, {"orderKey", "k-\xFF\xFE", "gems"}};
  for (const Bad& row : rows) {
    SCOPED_TRACE(row.field);
    PublisherWorld w;
    w.StoreScript(R"({"log":")" + w.tmp().str("store.log") + R"("})");
    w.StartSdk();
    const std::string base = w.server().BaseUrl();
    w.server().SetAnswer("/store/page", 200, OrderPage(base, row.orderKey, row.description), 1);
    engine::LogCapture log;
    Buy("gem_60", "store.gem60", 1);
    ASSERT_TRUE(UntilQuarters([&] { return log.Contains("orderInfo.productId:gem_60"); }));
    for (int i = 0; i < 20; ++i) PublisherWorld::Frame(0.25f);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "is not UTF-8 text"));
    EXPECT_EQ(w.tmp().Read("store.log").find("PurchaseConsumable"), std::string::npos) << w.tmp().Read("store.log");
    EXPECT_TRUE(Settled());

    Buy("gem_60", "store.gem60", 2);
    ASSERT_TRUE(UntilQuarters([&] { return w.server().Reports().size() == 1 && Settled(); }))
        << w.tmp().Read("store.log");
    EXPECT_EQ(w.server().Reports()[0].count, 2);
    const std::string storeLog = w.tmp().Read("store.log");
    EXPECT_EQ(storeLog.find("PurchaseConsumable"), storeLog.rfind("PurchaseConsumable")) << storeLog;
  }
}

// The order key is the publisher's text, and the client logs it at each step
// of the purchase: a key holding a line break wrote the rest of it as a log
// line of its own, one that could read as any entry. Each line that names
// the key keeps it on that line, written with \n; the order is still bought
// and reported under the key as it came (a key the publisher does not know,
// here, so its report is refused and kept for later).
TEST(StorePurchase, AnOrderKeyWithALineBreakStaysOnTheLogLinesThatNameIt) {
  const std::string key = "k-1\n[Error:0][publisher]forged";
  const std::string written = "k-1\\n[Error:0][publisher]forged";
  PublisherWorld w;
  w.StoreScript(R"({"log":")" + w.tmp().str("store.log") + R"("})");
  w.StartSdk();
  const std::string base = w.server().BaseUrl();
  w.server().SetAnswer("/store/page", 200, OrderPage(base, key, "gems"), 1);
  engine::LogCapture log;
  Buy("gem_60", "store.gem60", 2);
  ASSERT_TRUE(UntilQuarters([&] { return log.Contains("did not land"); }));
  EXPECT_NE(w.tmp().Read("store.log").find("PurchaseConsumable"), std::string::npos) << w.tmp().Read("store.log");
  ASSERT_EQ(QNSDKConector::PendingOrders(), 1u);
  EXPECT_EQ(sdk::StoreOrderJournal::Default().orders()[0].orderKey, key);
  std::size_t naming = 0;
  for (const auto& line : log.lines()) {
    if (line.text.find("forged") == std::string::npos) continue;
    ++naming;
    EXPECT_EQ(line.text.find_first_of("\r\n"), std::string::npos) << line.text;
  }
  EXPECT_GE(naming, 2u);
  EXPECT_TRUE(log.Contains("orderInfo.orderKey" + written));
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "the purchase report of order " + written + " did not land"));
}

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The purchase report carries the order's fields in its address: an order
// reply whose key or description would make that address longer than HTTP
// servers take (8 KiB) buys nothing, since its report could never land and
// the player would pay for goods never credited; an order just within the
// bound is bought and credited once.
TEST(StorePurchase, AnOrderWhoseReportAddressWouldBeTooLongBuysNothing) {
  struct Case {
    const char* name;
    std::string orderKey;
    std::string description;  // as the XML holds it
    bool bought;
  };
  const Case rows[] = {
      {"long order key", std::string(9000, 'k'), "gems", false},
      {"long description", "k-long-description", Repeat("&amp;", 3000), false},
      {"within the bound", "k-" + std::string(6000, 'k'), "gems", true},
  };
  for (const Case& row : rows) {
    SCOPED_TRACE(row.name);
    PublisherWorld w;
    w.StoreScript(R"({"log":")" + w.tmp().str("store.log") + R"("})");
    w.StartSdk();
    const std::string base = w.server().BaseUrl();
    w.server().SetAnswer("/store/page", 200, OrderPage(base, row.orderKey, row.description), 1);
    engine::LogCapture log;
    Buy("gem_60", "store.gem60", 1);
    ASSERT_TRUE(UntilQuarters([&] { return log.Contains("orderInfo.productId:gem_60"); }));
    for (int i = 0; i < 20; ++i) PublisherWorld::Frame(0.25f);
    const std::string storeLog = w.tmp().Read("store.log");
    EXPECT_EQ(storeLog.find("PurchaseConsumable") != std::string::npos, row.bought) << storeLog;
    EXPECT_EQ(log.Contains(engine::LogType::Error, "its purchase report could not be sent"), !row.bought);
    if (!row.bought) {
      EXPECT_TRUE(Settled());
    }
  }
}

// The purchase report goes to the order's notify address: an order whose
// notify address is no http or https address could be paid and never
// credited, so it is not bought; the store is not asked and nothing is kept.
TEST(StorePurchase, AnOrderWhoseReportAddressIsNoAddressBuysNothing) {
  struct Case {
    const char* name;
    std::string notify;  // given the server's base
    bool bought;
  };
  const Case rows[] = {
      {"empty", "", false},
      {"a path alone", "/store/notify", false},
      {"another scheme", "ftp://127.0.0.1/store/notify", false},
      {"white space inside", "https://127.0.0.1 /store/notify", false},
      {"the server's", "BASE/store/notify", true},
  };
  for (const Case& row : rows) {
    SCOPED_TRACE(row.name);
    PublisherWorld w;
    w.StoreScript(R"({"log":")" + w.tmp().str("store.log") + R"("})");
    w.StartSdk();
    const std::string base = w.server().BaseUrl();
    std::string notify = row.notify;
    if (notify.rfind("BASE", 0) == 0) notify = base + notify.substr(4);
    std::string page = OrderPage(base, "k-notify", "gems");
    const std::string was = "<notifyUrl>" + base + "/store/notify</notifyUrl>";
    ASSERT_NE(page.find(was), std::string::npos);
    page.replace(page.find(was), was.size(), "<notifyUrl>" + notify + "</notifyUrl>");
    w.server().SetAnswer("/store/page", 200, page, 1);
    engine::LogCapture log;
    Buy("gem_60", "store.gem60", 1);
    ASSERT_TRUE(UntilQuarters([&] { return log.Contains("orderInfo.productId:gem_60"); }));
    for (int i = 0; i < 20; ++i) PublisherWorld::Frame(0.25f);
    const std::string storeLog = w.tmp().Read("store.log");
    EXPECT_EQ(storeLog.find("PurchaseConsumable") != std::string::npos, row.bought) << storeLog;
    EXPECT_EQ(log.Contains(engine::LogType::Error, "its purchase report could not be sent"), !row.bought);
    if (!row.bought) {
      EXPECT_TRUE(Settled());
    }
  }
}

// The purchase report's query goes to the publisher with the notify address:
// an address that ends in a fragment ("#...", which is never sent) or whose
// fragment holds a "?" still gets the report's fields, so the order the
// player paid for is credited once, and nothing is left kept.
TEST(StorePurchase, AnOrderWhoseNotifyAddressEndsInAFragmentIsCreditedOnce) {
  const char* fragments[] = {"#top", "#", "#a?b=c", "?#x"};
  for (const char* fragment : fragments) {
    SCOPED_TRACE(fragment);
    PublisherWorld w;
    w.StoreScript(R"({"log":")" + w.tmp().str("store.log") + R"("})");
    w.StartSdk();
    const auto opened = w.server().OpenStoreOrder("gem_60", 2);
    w.server().SetAnswer("/store/page", 200,
                         "<store><xmlResult>success</xmlResult><productId>gem_60</productId><orderKey>" +
                             opened.order.key + "</orderKey><amount>" + opened.order.amount +
                             "</amount><currencyCode>" + opened.order.currency + "</currencyCode><description>" +
                             opened.order.description + "</description><notifyUrl>" + opened.notifyUrl + fragment +
                             "</notifyUrl><returnUrl>" + opened.returnUrl + "</returnUrl><secretKey>" +
                             opened.secretKey + "</secretKey></store>",
                         1);
    Buy("gem_60", "store.gem60", 2);
    ASSERT_TRUE(UntilQuarters([&] { return ReportsSent(w) > 0; }));
    UntilQuarters([&] { return w.server().Reports().size() == 1 && Settled(); });
    for (int i = 0; i < 20; ++i) PublisherWorld::Frame(0.25f);
    ASSERT_EQ(w.server().Reports().size(), 1u);
    EXPECT_EQ(w.server().Reports()[0].orderKey, opened.order.key);
    EXPECT_EQ(w.server().Reports()[0].count, 2);
    EXPECT_EQ(StateOf(w.server(), opened.order.key), "credited");
    EXPECT_TRUE(Settled());
  }
}

// The store address of the init reply may end in a fragment: the store page
// is still asked with the token and the goods, and the purchase is bought
// and credited once.
TEST(StorePurchase, AStoreAddressThatEndsInAFragmentStillBuysAndIsCreditedOnce) {
  PublisherWorld w;
  w.StoreScript(R"({"log":")" + w.tmp().str("store.log") + R"("})");
  w.StartSdk();
  ASSERT_TRUE(sdk::QNSDK::Token.has_value());
  sdk::QNSDK* sdkCore = sdk::QNSDK::Instance();
  ASSERT_NE(sdkCore, nullptr);
  sdkCore->ParseInitialize("<QNSDK><Payment Url=\"" + w.server().BaseUrl() + "/store/page#pay\"/><Token Id=\"" +
                           *sdk::QNSDK::Token + "\"/></QNSDK>");
  Buy("gem_60", "store.gem60", 2);
  UntilQuarters([&] { return w.server().Reports().size() == 1 && Settled(); });
  ASSERT_EQ(w.server().Reports().size(), 1u);
  EXPECT_EQ(w.server().Reports()[0].count, 2);
  EXPECT_EQ(w.server().Reports()[0].goodsKey, "gem_60");
  EXPECT_TRUE(Settled());
}

// An order's amount is its count times the price however large the count a
// script asks for: 400,000,000 gems at 6 CNY come to 2,400,000,000, past
// what an int holds, and the order is credited at that amount.
TEST(StorePurchase, AnOrderOfACountWhoseAmountPassesAnIntIsAskedItsWholeAmount) {
  PublisherWorld w;
  w.StoreScript(R"({"log":")" + w.tmp().str("store.log") + R"("})");
  w.StartSdk();
  Buy("gem_60", "store.gem60", 400000000);
  ASSERT_TRUE(UntilQuarters([&] { return !w.server().Orders().empty(); }));
  EXPECT_EQ(w.server().Orders()[0].amount, "2400000000");
  ASSERT_TRUE(UntilQuarters([&] { return w.server().Reports().size() == 1 && Settled(); }));
  EXPECT_EQ(w.server().Reports()[0].count, 400000000);
  EXPECT_EQ(w.server().Orders()[0].state, "credited");
}

TEST(StorePurchase, EachGoodsKeyKeepsItsFirstProductIdAndAnUnknownKeyBuysNothing) {
  PublisherWorld w;
  w.StoreScript(R"({"log":")" + w.tmp().str("store.log") + R"("})");
  w.StartSdk();
  Buy("gem_60", "store.gem60", 1);
  ASSERT_TRUE(UntilQuarters([&] { return w.server().Reports().size() == 1 && Settled(); }));
  Buy("gold_10", "store.gold10", 1);
  ASSERT_TRUE(UntilQuarters([&] { return w.server().Reports().size() == 2 && Settled(); }));
  Buy("gem_60", "store.other", 1);
  ASSERT_TRUE(UntilQuarters([&] { return w.server().Reports().size() == 3 && Settled(); }));
  const auto reports = w.server().Reports();
  EXPECT_EQ(reports[0].product, "store.gem60");
  EXPECT_EQ(reports[1].product, "store.gold10");
  EXPECT_EQ(reports[2].product, "store.gem60");

  engine::LogCapture log;
  auto order = std::make_shared<sdk::StorePurchaseOrderInfo>();
  order->productId = "unknown_goods";
  order->secretKey = "s";
  QNSDKConector::StorePurchase(order);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "QNGoodsKey was not found!!"));
  EXPECT_TRUE(StorePayments::isBuyEnd);
  EXPECT_EQ(QNSDKConector::PendingOrders(), 0u);
}

TEST(StorePurchase, ASecondPurchaseWhileOneIsInFlightIsRefusedAndChangesNothing) {
  PublisherWorld w;
  w.StoreScript(R"({"polls":1000})");
  auto first = std::make_shared<sdk::StorePurchaseOrderInfo>();
  first->storeProductId = "p1";
  auto second = std::make_shared<sdk::StorePurchaseOrderInfo>();
  second->storeProductId = "p2";
  EXPECT_TRUE(StorePayments::isBuyEnd);
  EXPECT_FALSE(StorePayments::timeBegin || StorePayments::waitPurchaseResult || StorePayments::waitReportResult);
  EXPECT_EQ(StorePayments::Purchase(first), std::optional<std::string>(""));
  EXPECT_EQ(StorePayments::Purchase(second), std::nullopt);
  EXPECT_EQ(StorePayments::storeOrderInfo, first);
  EXPECT_FALSE(StorePayments::isBuyEnd);
  EXPECT_TRUE(StorePayments::timeBegin && StorePayments::waitPurchaseResult);
}

// A script may build its own order and hand it to the connector's purchase:
// one whose count is below 1 (none at all, a negative one, a number that is
// no number) buys nothing, as every pay screen refuses it. The store would
// be told 0 units or, through its unsigned count, billions, and the kept
// record could not be read back after a stop. A count past the script's
// 32-bit reach is held to its top, which the store's count still holds.
TEST(StorePurchase, AScriptsOrderOfACountBelowOneBuysNothing) {
  PublisherWorld w;
  w.StoreScript(R"({"log":")" + w.tmp().str("store.log") + R"("})");
  w.StartSdk();
  Buy("gem_60", "store.gem60", 1);
  ASSERT_TRUE(UntilQuarters([&] { return w.server().Reports().size() == 1 && Settled(); }));
  lua::State s;
  sdk::BindPublisherSdk(s);
  const std::string base = w.server().BaseUrl();
  auto buy = [&](const std::string& key, const std::string& count) {
    return s.DoString("local o = StorePurchaseOrderInfo.New()\n"
                      "o.productId = 'gem_60'\n o.orderKey = '" + key + "'\n o.amount = '6'\n"
                      " o.currencyCode = 'CNY'\n o.description = 'gems'\n"
                      " o.notifyUrl = '" + base + "/store/notify'\n o.returnUrl = '" + base + "/store/return'\n"
                      " o.secretKey = 's'\n o.goodsCount = " + count + "\n QNSDKConector.StorePurchase(o)\n");
  };
  const char* below[] = {"0", "-1", "-2147483648", "-1e12", "0/0"};
  for (const char* count : below) {
    SCOPED_TRACE(count);
    engine::LogCapture log;
    ASSERT_TRUE(buy(std::string("k-below-") + count, count));
    for (int i = 0; i < 20; ++i) PublisherWorld::Frame(0.25f);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "fewer than 1: it is not bought"));
    EXPECT_TRUE(Settled());
    const std::string storeLog = w.tmp().Read("store.log");
    EXPECT_EQ(storeLog.find("PurchaseConsumable"), storeLog.rfind("PurchaseConsumable")) << storeLog;
    EXPECT_EQ(w.server().Reports().size(), 1u);
  }
  // The publisher never handed out this order, so it is not credited: the
  // store's fulfilment shows the count it was told.
  ASSERT_TRUE(buy("k-top", "2^32 + 5"));
  ASSERT_TRUE(UntilQuarters([&] {
    return w.tmp().Read("store.log").find("ReportConsumableFulfillment store.gem60 2147483647 ") != std::string::npos;
  })) << w.tmp().Read("store.log");
}

// A script may also hand its own order to the store bridge at once
// (StorePayments.Purchase), past the connector. One the order journal cannot
// keep (a text that is no UTF-8, a count below 1) is not bought: bought, its
// result put it in the journal, whose saves then failed, and no later store
// purchase of the run was bought; or the store was told 0 units. The next
// order of a pay screen is bought and credited.
TEST(StorePurchase, AScriptsOwnOrderTheJournalCannotKeepIsNotBoughtByTheBridge) {
  struct Bad {
    const char* name;
    const char* description;
    const char* count;
    const char* logged;  // the error line of the refusal
  };
  const Bad rows[] = {{"DescriptionNoUtf8", "caf\xE9 gems", "1", "is not UTF-8 text: it is not bought"},
                      {"CountZero", "gems", "0", "fewer than 1: it is not bought"}};
  for (const Bad& row : rows) {
    SCOPED_TRACE(row.name);
    PublisherWorld w;
    w.StoreScript(R"({"log":")" + w.tmp().str("store.log") + R"("})");
    w.StartSdk();
    Buy("gem_60", "store.gem60", 1);
    ASSERT_TRUE(UntilQuarters([&] { return w.server().Reports().size() == 1 && Settled(); }));
    lua::State s;
    sdk::BindPublisherSdk(s);
    const std::string base = w.server().BaseUrl();
    engine::LogCapture log;
    ASSERT_TRUE(s.DoString("local o = StorePurchaseOrderInfo.New()\n"
                           "o.productId = 'gem_60'\n o.storeProductId = 'store.gem60'\n o.orderKey = 'k-script'\n"
                           " o.amount = '6'\n o.currencyCode = 'CNY'\n o.description = '" + std::string(row.description) +
                           "'\n o.notifyUrl = '" + base + "/store/notify'\n o.returnUrl = '" + base +
                           "/store/return'\n o.secretKey = 's'\n o.goodsCount = " + row.count +
                           "\n REPLY = StorePayments.Purchase(o)\n"));
    EXPECT_TRUE(s.GetGlobal("REPLY").IsNil());
    EXPECT_TRUE(log.Contains(engine::LogType::Error, row.logged));
    for (int i = 0; i < 20; ++i) PublisherWorld::Frame(0.25f);
    EXPECT_TRUE(Settled());
    std::string storeLog = w.tmp().Read("store.log");
    EXPECT_EQ(storeLog.find("PurchaseConsumable"), storeLog.rfind("PurchaseConsumable")) << storeLog;

    Buy("gem_60", "store.gem60", 2);
    ASSERT_TRUE(UntilQuarters([&] { return w.server().Reports().size() == 2 && Settled(); }))
        << w.tmp().Read("store.log");
    EXPECT_EQ(w.server().Reports()[1].count, 2);
    storeLog = w.tmp().Read("store.log");
    EXPECT_EQ(storeLog.find("ReportConsumableFulfillment store.gem60 0 "), std::string::npos) << storeLog;
  }
}

// A script's order record is the order in flight itself, not a copy: what
// the purchase writes into it the script reads, what the script changes the
// purchase sees, and it outlives the script's last reference.
TEST(StorePurchase, TheOrderInFlightIsTheScriptsOwnRecord) {
  PublisherWorld w;
  w.StoreScript(R"({"polls":1000})");
  lua::State s;
  sdk::BindPublisherSdk(s);
  ASSERT_TRUE(s.DoString(R"(
    order = StorePurchaseOrderInfo.New()
    order.storeProductId = "p1"
    order.goodsCount = 2
    REPLY = StorePayments.Purchase(order)
    SAME = rawequal(StorePayments.storeOrderInfo, order)
    order.goodsCount = 5
  )"));
  EXPECT_EQ(s.GetGlobal("REPLY").AsString(), "");
  EXPECT_TRUE(s.GetGlobal("SAME").AsBool());
  const auto inFlight = StorePayments::storeOrderInfo;
  ASSERT_NE(inFlight, nullptr);
  EXPECT_EQ(inFlight->storeProductId, "p1");
  EXPECT_EQ(inFlight->goodsCount, 5);
  inFlight->orderKey = "key-7";
  ASSERT_TRUE(s.DoString("KEY = order.orderKey"));
  EXPECT_EQ(s.GetGlobal("KEY").AsString(), "key-7");
  // The script lets go of its record; the purchase keeps it.
  ASSERT_TRUE(s.DoString("order = nil"));
  s.Collect();
  EXPECT_EQ(StorePayments::storeOrderInfo->storeProductId, "p1");
  ASSERT_TRUE(s.DoString("KEY = StorePayments.storeOrderInfo.orderKey"));
  EXPECT_EQ(s.GetGlobal("KEY").AsString(), "key-7");
  // The connector's purchase takes the script's record as it is.
  engine::LogCapture log;
  ASSERT_TRUE(s.DoString(R"(
    other = StorePurchaseOrderInfo.New()
    other.productId = "unknown_goods"
    other.secretKey = "s"
    QNSDKConector.StorePurchase(other)
  )"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "QNGoodsKey was not found!!"));
  EXPECT_EQ(StorePayments::storeOrderInfo, inFlight);
}

}  // namespace
