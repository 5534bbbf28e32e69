// The records the client keeps in its persistent folder and reads back at
// the next start, each given the input as its stored text: the store's
// order journal ("store_orders.json"), the protected credential store
// ("credentials.json"), the login records (the preference "LoginRecord")
// and the remembered notice versions ("NoticePrefsKey").
// A journal that is read is saved and read again to the same orders and
// the same text, and one that is not is kept aside byte for byte; a value
// stored into the credential store reads back; login
// records that are read are saved and read again to the same list, and
// unreadable ones are kept under their backup key; the notice versions read
// the same twice.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "engine/resources/prefs.h"
#include "fuzz_target.h"
#include "launch/config/notice_manager.h"
#include "login/login_record_store.h"
#include "login/screens/credential_store.h"
#include "sdk/publisher/store_order_journal.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool SameOrder(const sdk::KeptStoreOrder& a, const sdk::KeptStoreOrder& b) {
  return a.orderKey == b.orderKey && a.goodsKey == b.goodsKey && a.storeProductId == b.storeProductId &&
         a.count == b.count && a.amount == b.amount && a.currencyCode == b.currencyCode &&
         a.description == b.description && a.notifyUrl == b.notifyUrl && a.returnUrl == b.returnUrl &&
         a.keyDigest == b.keyDigest && a.trackingId == b.trackingId && a.state == b.state;
}

void Journal(const std::string& text) {
  static const fs::path root = fs::temp_directory_path() / ("zq_fuzz_stored_records_" + std::to_string(::getpid()));
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::create_directories(root, ec);
  const fs::path file = root / sdk::StoreOrderJournal::kFileName;
  std::ofstream(file, std::ios::binary) << text;

  sdk::StoreOrderJournal first(file);
  first.Load();
  if (!fs::exists(file, ec)) {
    zq_fuzz::Expect(first.orders().empty(), "a journal kept aside left orders taken");
    zq_fuzz::Expect(Slurp(root / (std::string(sdk::StoreOrderJournal::kFileName) + ".damaged")) == text,
                    "a journal kept aside is not the file as it was");
    fs::remove_all(root, ec);
    return;
  }
  zq_fuzz::Expect(first.Save(), "a journal that was read cannot be saved");
  const std::string saved = Slurp(file);
  sdk::StoreOrderJournal second(file);
  second.Load();
  zq_fuzz::Expect(fs::exists(file, ec), "a journal the client saved is not read back");
  zq_fuzz::Expect(second.orders().size() == first.orders().size(), "a saved journal reads back other orders");
  for (std::size_t i = 0; i < first.orders().size(); ++i)
    zq_fuzz::Expect(SameOrder(first.orders()[i], second.orders()[i]), "a saved order reads back changed");
  zq_fuzz::Expect(second.Save() && Slurp(file) == saved, "a saved journal saved again is another text");
  fs::remove_all(root, ec);
}

void Credentials(const std::string& text) {
  static const fs::path root = fs::temp_directory_path() / ("zq_fuzz_credentials_" + std::to_string(::getpid()));
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::create_directories(root, ec);
  const login::CredentialStore store(root);
  std::ofstream(store.KeyPath(), std::ios::binary) << std::string(32, 'k');
  std::ofstream(store.StorePath(), std::ios::binary) << text;
  (void)store.Get("Password");
  zq_fuzz::Expect(store.SetDurably("Password", "pw-1"), "a value cannot be stored over the store's file");
  zq_fuzz::Expect(store.Get("Password") == std::optional<std::string>("pw-1"), "a stored value does not read back");
  fs::remove_all(root, ec);
}

void LoginRecords(const std::string& text) {
  using login::LoginRecordStore;
  engine::PlayerPrefs::DeleteAll();
  engine::PlayerPrefs::SetString(LoginRecordStore::kKey, text);
  LoginRecordStore::ResetForTests();
  const LoginRecordStore::Records first = LoginRecordStore::GetAll();
  if (engine::PlayerPrefs::HasKey(LoginRecordStore::kBackupKey)) {
    zq_fuzz::Expect(engine::PlayerPrefs::GetString(LoginRecordStore::kBackupKey) == text,
                    "unreadable login records are not kept as they were");
    return;
  }
  LoginRecordStore::Save();
  LoginRecordStore::ResetForTests();
  const LoginRecordStore::Records& second = LoginRecordStore::GetAll();
  zq_fuzz::Expect(!engine::PlayerPrefs::HasKey(LoginRecordStore::kBackupKey), "saved login records do not read");
  zq_fuzz::Expect(second.size() == first.size(), "saved login records read back another count");
  for (std::size_t i = 0; i < first.size() && i < second.size(); ++i)
    zq_fuzz::Expect(first[i]->zone == second[i]->zone && first[i]->level == second[i]->level,
                    "a saved login record reads back changed");
  LoginRecordStore::ResetForTests();
}

void NoticeVersions(const std::string& text) {
  using launch::NoticeManager;
  engine::PlayerPrefs::DeleteAll();
  engine::PlayerPrefs::SetString(NoticeManager::kNoticePrefsKey, text);
  NoticeManager::ResetForTests();
  NoticeManager::Instance().LoadBytes("[]", "fuzz");
  const auto first = NoticeManager::NoticeVersions();
  NoticeManager::Instance().LoadBytes("[]", "fuzz");
  zq_fuzz::Expect(NoticeManager::NoticeVersions() == first, "the notice versions read differently twice");
  NoticeManager::ResetForTests();
}

}  // namespace

ZQ_FUZZ_TARGET(stored_records) {
  const std::string text(zq_fuzz::AsText(data, size));
  Journal(text);
  Credentials(text);
  LoginRecords(text);
  NoticeVersions(text);
  engine::PlayerPrefs::DeleteAll();
  return 0;
}
