#include "sdk/publisher/store_order_journal.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>

#include "assets/background_write.h"
#include "assets/file_util.h"
#include "config/value.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "sdk/publisher/qnsdk.h"
#include "sdk/store/md5_hash_algorithm.h"
#include "util/json_nesting.h"

namespace sdk {

namespace {

constexpr const char* kTag = "[StoreOrders] ";

const char* StateName(KeptStoreOrder::State s) {
  switch (s) {
    case KeptStoreOrder::State::Purchasing: return "purchasing";
    case KeptStoreOrder::State::Paid: return "paid";
    case KeptStoreOrder::State::Fulfilled: return "fulfilled";
  }
  return "purchasing";
}

std::optional<KeptStoreOrder::State> StateOf(const std::string& s) {
  if (s == "purchasing") return KeptStoreOrder::State::Purchasing;
  if (s == "paid") return KeptStoreOrder::State::Paid;
  if (s == "fulfilled") return KeptStoreOrder::State::Fulfilled;
  return std::nullopt;
}

std::unique_ptr<StoreOrderJournal>& DefaultSlot() {
  static std::unique_ptr<StoreOrderJournal> j;
  return j;
}

}  // namespace

KeptStoreOrder KeptStoreOrder::From(const StorePurchaseOrderInfo& o) {
  KeptStoreOrder k;
  k.orderKey = o.orderKey.value_or("");
  k.goodsKey = o.productId.value_or("");
  k.storeProductId = o.storeProductId.value_or("");
  k.count = o.goodsCount;
  k.amount = o.amount.value_or("");
  k.currencyCode = o.currencyCode.value_or("");
  k.description = o.description.value_or("");
  k.notifyUrl = o.notifyUrl.value_or("");
  k.returnUrl = o.returnUrl.value_or("");
  k.keyDigest = QNSDK::byteToHexStr(Md5HashAlgorithm().ComputeHash(o.secretKey.value_or("")));
  return k;
}

StoreOrderJournal& StoreOrderJournal::Default() {
  auto& slot = DefaultSlot();
  if (!slot) {
    slot = std::make_unique<StoreOrderJournal>(std::filesystem::path(engine::Application::persistentDataPath()) /
                                               kFileName);
    slot->Load();
  }
  return *slot;
}

void StoreOrderJournal::ResetDefaultForTests() { DefaultSlot().reset(); }

// The fields a record of this client holds.
constexpr const char* kFields[] = {"orderKey",  "goodsKey",  "storeProductId", "count",      "amount",
                                   "currencyCode", "description", "notifyUrl", "returnUrl", "keyDigest",
                                   "trackingId", "state"};

void StoreOrderJournal::Load() {
  orders_.clear();
  foreign_.clear();
  unknownFields_.clear();
  standsInTheWay_ = false;
  std::error_code ec;
  // A journal past the bound (thousands of times what a player's unsettled
  // purchases take) is damaged: it is read no further than the bound and
  // kept aside whole, as any damaged one is.
  std::string why;
  const auto text = assets::ReadLatestFileBytes(file_, kMaxFileBytes, why);
  if (!text && !std::filesystem::exists(file_, ec)) return;
  // Writing a record out again, or copying it, goes one call deeper per
  // level it nests: a text nested past the limit is damaged, not read.
  bool tooDeep = false;
  const auto j = text ? util::ParseNestedWithin(*text, kMaxDepth, tooDeep) : nlohmann::json();
  if (tooDeep || !j.is_object() || !j.contains("orders") || !j["orders"].is_array()) {
    // Kept aside under a name no earlier damaged file has: each may hold paid
    // orders that someone can still read out of it.
    std::filesystem::path aside(file_.string() + ".damaged");
    for (int n = 2; n <= kMaxDamagedCopies && std::filesystem::exists(aside, ec); ++n)
      aside = file_.string() + ".damaged." + std::to_string(n);
    if (!std::filesystem::exists(aside, ec)) std::filesystem::rename(file_, aside, ec);
    else ec = std::make_error_code(std::errc::file_exists);
    if (ec) {
      // Written over, the orders it may hold would be gone for good.
      standsInTheWay_ = true;
      engine::Debug::LogError(std::string(kTag) + "the kept store orders in " + file_.string() +
                              " cannot be read" + (why.empty() ? std::string() : " (" + why + ")") +
                              ", nor kept aside: " + ec.message() +
                              "; nothing is written over them, and nothing is bought while they stand");
      return;
    }
    engine::Debug::LogError(std::string(kTag) + "the kept store orders in " + file_.string() + " cannot be read" +
                            (why.empty() ? std::string() : " (" + why + ")") + "; they are kept aside as " +
                            aside.filename().string());
    return;
  }
  for (const auto& o : j["orders"]) {
    // Another client's record, or one this client cannot act on: the next
    // save writes it again as it was.
    if (!o.is_object()) {
      foreign_.push_back(o.dump());
      continue;
    }
    // A field that does not read as this client writes it (a count that is
    // no 32-bit integer or below 1, a number for a text) leaves the record
    // as it was read: taken, it would be reported and saved with a blank or
    // a count of 1 in its place, and a count below 1 would reach the store
    // as a count of billions.
    bool readable = true;
    auto text_of = [&](const char* key) {
      if (!o.contains(key)) return std::string();
      if (o[key].is_string()) return o[key].get<std::string>();
      readable = false;
      return std::string();
    };
    KeptStoreOrder k;
    k.orderKey = text_of("orderKey");
    k.goodsKey = text_of("goodsKey");
    k.storeProductId = text_of("storeProductId");
    if (o.contains("count")) {
      const std::optional<std::int32_t> count = config::TryStoredInt32(o["count"]);
      if (count) k.count = *count;
      if (!count || k.count < 1) readable = false;
    }
    k.amount = text_of("amount");
    k.currencyCode = text_of("currencyCode");
    k.description = text_of("description");
    k.notifyUrl = text_of("notifyUrl");
    k.returnUrl = text_of("returnUrl");
    k.keyDigest = text_of("keyDigest");
    k.trackingId = text_of("trackingId");
    const auto state = StateOf(text_of("state"));
    if (k.orderKey.empty() || !state || !readable) {
      foreign_.push_back(o.dump());
      continue;
    }
    k.state = *state;
    nlohmann::json unknown = o;
    for (const char* field : kFields) unknown.erase(field);
    if (!unknown.empty()) unknownFields_[k.orderKey] = unknown.dump();
    orders_.push_back(std::move(k));
  }
  if (!foreign_.empty())
    engine::Debug::LogWarning(std::string(kTag) + std::to_string(foreign_.size()) + " kept store order(s) in " +
                              file_.string() + " are not of this client's kinds; they are kept as they are");
}

std::string StoreOrderJournal::Text() const {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& k : orders_) {
    const auto unknown = unknownFields_.find(k.orderKey);
    nlohmann::json o = unknown != unknownFields_.end() ? nlohmann::json::parse(unknown->second)
                                                       : nlohmann::json::object();
    o.update({{"orderKey", k.orderKey},
              {"goodsKey", k.goodsKey},
              {"storeProductId", k.storeProductId},
              {"count", k.count},
              {"amount", k.amount},
              {"currencyCode", k.currencyCode},
              {"description", k.description},
              {"notifyUrl", k.notifyUrl},
              {"returnUrl", k.returnUrl},
              {"keyDigest", k.keyDigest},
              {"trackingId", k.trackingId},
              {"state", StateName(k.state)}});
    list.push_back(std::move(o));
  }
  for (const auto& text : foreign_) list.push_back(nlohmann::json::parse(text));
  const nlohmann::json j = {{"format", 1}, {"orders", list}};
  return j.dump();
}

engine::DurableWriter::Ticket StoreOrderJournal::HandOver() {
  if (standsInTheWay_) {
    // A failed write that never reached the disk (said once by Load).
    outcome_->failed.store(true);
    return engine::DurableWriter::Get().LastTicket();
  }
  std::string text = Text();
  // Records that would write the file past what a start reads back are not
  // written: that start would keep the whole file aside as damaged, and with
  // it every order it holds. The file keeps its last save, and the write
  // fails in its turn behind the writes before it (until then the records
  // are the newest content handed over, as with any write that may fail).
  const std::size_t size = text.size();
  const bool tooLarge = size > kMaxFileBytes;
  return engine::DurableWriter::Get().Write(
      file_, std::move(text),
      [tooLarge, size](const std::filesystem::path& file, const std::string& content, std::string& why) {
        if (tooLarge) {
          why = "the records would take " + std::to_string(size) + " bytes, more than the " +
                std::to_string(kMaxFileBytes) + " bytes the file may hold; it keeps its last save";
          return false;
        }
        return assets::TryWriteFileAtomic(file, content, why, assets::FileAccess::OwnerOnly);
      },
      // The writer ends the writes of a file in the order they came: the
      // last outcome is the newest records'.
      [outcome = outcome_, file = file_](bool ok, const std::string& why) {
        outcome->failed.store(!ok);
        if (ok) {
          outcome->said.store(false);
          return;
        }
        if (!outcome->said.exchange(true))
          engine::Debug::LogError(std::string(kTag) + "cannot write the kept store orders to " + file.string() + ": " +
                                  why);
      });
}

bool StoreOrderJournal::Save() {
  // Through the writer, behind what was handed over before it.
  engine::DurableWriter::Get().Wait(HandOver());
  written_ = engine::DurableWriter::Get().LastTicket();
  return !outcome_->failed.load();
}

void StoreOrderJournal::SaveOffFrame() { written_ = HandOver(); }

bool StoreOrderJournal::Written() {
  if (!engine::DurableWriter::Get().IsDone(written_)) return false;
  if (!outcome_->failed.load()) return true;
  // The file does not hold the records: they go to the writer again, and
  // what they protect waits for them.
  SaveOffFrame();
  return false;
}

KeptStoreOrder* StoreOrderJournal::Find(const std::string& orderKey) {
  for (auto& k : orders_)
    if (k.orderKey == orderKey) return &k;
  return nullptr;
}

KeptStoreOrder* StoreOrderJournal::FindByProduct(const std::string& storeProductId, const std::string& except) {
  for (auto& k : orders_)
    if (k.storeProductId == storeProductId && k.orderKey != except) return &k;
  return nullptr;
}

void StoreOrderJournal::Keep(const KeptStoreOrder& order) {
  if (KeptStoreOrder* k = Find(order.orderKey)) *k = order;
  else orders_.push_back(order);
}

bool StoreOrderJournal::Put(const KeptStoreOrder& order) {
  Keep(order);
  return Save();
}

void StoreOrderJournal::PutOffFrame(const KeptStoreOrder& order) {
  Keep(order);
  SaveOffFrame();
}

bool StoreOrderJournal::Remove(const std::string& orderKey) {
  for (auto it = orders_.begin(); it != orders_.end(); ++it)
    if (it->orderKey == orderKey) {
      orders_.erase(it);
      if (!Find(orderKey)) unknownFields_.erase(orderKey);
      return Save();
    }
  return true;
}

void StoreOrderJournal::RemoveOffFrame(const std::string& orderKey) {
  for (auto it = orders_.begin(); it != orders_.end(); ++it)
    if (it->orderKey == orderKey) {
      orders_.erase(it);
      if (!Find(orderKey)) unknownFields_.erase(orderKey);
      SaveOffFrame();
      return;
    }
}

}  // namespace sdk
