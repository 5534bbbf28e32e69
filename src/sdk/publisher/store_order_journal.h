#pragma once
// The kept record of every app store purchase that has not yet landed at
// the publisher, so that a paid item is never lost: written (atomically,
// owner-only) before the store is asked to buy, moved on as the store
// confirms the payment and the fulfilment, and dropped only once the
// publisher has acknowledged the purchase report, or once the store has
// said that nothing was bought. It lives in "store_orders.json" of the
// persistent folder and survives a restart. The order's secret key is not
// kept, only its MD5 digest, which is all the report needs.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/resources/durable_writer.h"
#include "sdk/publisher/store_purchase_order_info.h"

namespace sdk {

struct KeptStoreOrder {
  enum class State {
    Purchasing,  // the store was asked to buy; no outcome yet
    Paid,        // the store confirmed the payment; its fulfilment is to be reported
    Fulfilled,   // the store confirmed the fulfilment; the purchase report is to land
  };
  std::string orderKey;
  std::string goodsKey;
  std::string storeProductId;
  std::int32_t count = 1;
  std::string amount;
  std::string currencyCode;
  std::string description;
  std::string notifyUrl;
  std::string returnUrl;
  std::string keyDigest;   // 32 lower-case hexadecimal digits of the secret key's MD5
  std::string trackingId;  // the fulfilment's tracking id, the same on every retry
  State state = State::Purchasing;

  // The record of an order as the order reply gave it.
  static KeptStoreOrder From(const StorePurchaseOrderInfo& order);
};

class StoreOrderJournal {
 public:
  static constexpr const char* kFileName = "store_orders.json";

  explicit StoreOrderJournal(std::filesystem::path file) : file_(std::move(file)) {}
  // The journal of the persistent folder, read on first use.
  static StoreOrderJournal& Default();
  // Forgets the default journal's records in memory (tests; the file stays).
  static void ResetDefaultForTests();

  // Reads the file; a missing file is an empty journal, a damaged one is
  // logged and kept aside as "<name>.damaged" (".damaged.2" and on when
  // earlier ones are there, up to kMaxDamagedCopies). A record this client
  // cannot take (no order key, a state it does not know: a newer client's,
  // a count below 1) and the fields of a record it does not know are kept
  // as they were read and written again by every save.
  // A damaged file that cannot be kept aside stays where it is and is never
  // written over: every save fails until a later Load keeps it aside.
  // A file nested deeper than kMaxDepth levels is a damaged one, and so is
  // a file of more than kMaxFileBytes (read no further than that).
  void Load();
  static constexpr std::uint64_t kMaxFileBytes = 16u << 20;
  static constexpr int kMaxDamagedCopies = 16;
  static constexpr int kMaxDepth = 256;
  // Writes the file through the engine's background writer and waits until
  // it is on the disk: false (logged) when it cannot be written, or when the
  // records would take more than kMaxFileBytes (the file keeps its last save).
  bool Save();
  // Hands the file's content to the writer and goes on; a failure is logged
  // there (once until a write lands). Written() says when it is on the disk.
  void SaveOffFrame();
  // Everything saved so far is on the disk: what a request that the records
  // protect waits for before it is sent. While the last write has failed it
  // is false, and each call hands the records to the writer again.
  bool Written();

  const std::vector<KeptStoreOrder>& orders() const { return orders_; }
  KeptStoreOrder* Find(const std::string& orderKey);
  // The oldest record of the store product whose order is not `except`.
  KeptStoreOrder* FindByProduct(const std::string& storeProductId, const std::string& except);
  // Adds or replaces the record of its order key, then saves: for a record
  // that the store (called at once, on this thread) must not be asked about
  // before it is kept.
  bool Put(const KeptStoreOrder& order);
  bool Remove(const std::string& orderKey);
  // The same, saved off the frame (SaveOffFrame).
  void PutOffFrame(const KeptStoreOrder& order);
  void RemoveOffFrame(const std::string& orderKey);
  const std::filesystem::path& file() const { return file_; }

 private:
  void Keep(const KeptStoreOrder& order);
  std::string Text() const;
  // Hands the records to the writer, its outcome kept in outcome_.
  engine::DurableWriter::Ticket HandOver();

  // The last ended write of the records, told on the writer's thread (shared:
  // a write may end after the journal has gone).
  struct Outcome {
    std::atomic<bool> failed{false};
    std::atomic<bool> said{false};  // the failure was logged since the last landed write
  };

  std::filesystem::path file_;
  std::vector<KeptStoreOrder> orders_;
  // As read, in JSON text: the records not taken, and per order key the
  // fields of its record that this client does not know.
  std::vector<std::string> foreign_;
  std::map<std::string, std::string> unknownFields_;
  engine::DurableWriter::Ticket written_ = 0;
  bool standsInTheWay_ = false;  // a damaged file that could not be kept aside
  std::shared_ptr<Outcome> outcome_ = std::make_shared<Outcome>();
};

}  // namespace sdk
