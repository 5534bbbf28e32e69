/*
 * Holds one process-wide list that is filled on first use and written back whole after a record is
 * added or changed. Get and both Add overloads reach the list through GetAll, so none of them
 * needs a Load call first. The list shares its records with callers: changing one got from Get
 * changes the list at once, but it reaches the preferences only at the next Save.
 */
#include "login/login_record_store.h"

#include <stdexcept>

#include "config/json_reader.h"
#include "config/typed_prefs.h"
#include "config/value.h"
#include "engine/core/debug.h"
#include "engine/resources/prefs.h"
#include "engine/core/resets.h"

namespace login {

namespace {
// An empty optional means not loaded yet, which is different from a loaded list without records;
// ResetForTests goes back to the former.
std::optional<LoginRecordStore::Records>& Held() {
  static std::optional<LoginRecordStore::Records> records;
  return records;
}

// Each failed check throws, which ends the loop in Load; the message becomes the reason in its
// error line.
std::int32_t ReadInt32(const config::Value& element, const char* member) {
  if (!element.is_object()) throw std::runtime_error("an element is not an object");
  const auto it = element.find(member);
  if (it == element.end()) throw std::runtime_error(std::string("an element has no \"") + member + "\"");
  if (!it->is_number_integer()) throw std::runtime_error(std::string("\"") + member + "\" is not an integer");
  const auto v = config::TryStoredInt32(*it);
  if (!v) throw std::runtime_error(std::string("\"") + member + "\" is out of the 32-bit range");
  return *v;
}
}  // namespace

LoginRecordStore::Records& LoginRecordStore::GetAll() {
  if (!Held()) Load();
  return *Held();
}

std::shared_ptr<LoginRecordStore::Data> LoginRecordStore::Get(std::int32_t zone) {
  for (const auto& r : GetAll())
    if (r && r->zone == zone) return r;
  return nullptr;
}

void LoginRecordStore::Add(std::shared_ptr<Data> record) {
  if (!record) return;
  // A known zone keeps its record and its place, and only the level is taken over: with {12, 1}
  // held, Add(12, 5) leaves the single record {12, 5}. The pointer passed in then does not join
  // the list.
  if (auto existing = Get(record->zone)) {
    existing->level = record->level;
  } else {
    GetAll().push_back(std::move(record));
  }
  Save();
}

void LoginRecordStore::Add(std::int32_t zone, std::int32_t level) {
  auto r = std::make_shared<Data>();
  r->zone = zone;
  r->level = level;
  Add(std::move(r));
}

std::string LoginRecordStore::Serialize(const Records& records) {
  config::Value list = config::Value::array();
  for (const auto& r : records) {
    // GetAll hands out the list itself, so a null entry is possible; it is left out of the stored
    // text.
    if (!r) continue;
    config::Value e = config::Value::object();
    e["zone"] = r->zone;
    e["level"] = r->level;
    list.push_back(std::move(e));
  }
  return list.dump();
}

void LoginRecordStore::Save() { engine::PlayerPrefs::SetString(kKey, Serialize(GetAll())); }

void LoginRecordStore::Load() {
  // Set before anything can return or throw, because GetAll dereferences it right after Load. A
  // repeated Load drops changes that were not saved.
  Held() = Records{};
  if (!config::TypedPrefs::HasKey(kKey)) return;
  const std::string text = engine::PlayerPrefs::GetString(kKey);
  try {
    const config::Value tree = config::ParseValue(text);
    if (!tree.is_array()) throw std::runtime_error("the value is not an array");
    for (const auto& element : tree) {
      auto r = std::make_shared<Data>();
      r->zone = ReadInt32(element, "zone");
      r->level = ReadInt32(element, "level");
      // Reached only when both members were read, so no half-filled record gets in. For
      // [{"zone":12,"level":1},{"zone":13}] the second element throws, zone 12 stays, and elements
      // after the bad one are not looked at.
      Held()->push_back(std::move(r));
    }
  } catch (const std::exception& e) {
    // What was read stays; the unreadable value is kept aside, since the
    // next record written replaces it.
    engine::PlayerPrefs::SetString(kBackupKey, text);
    engine::Debug::LogError(std::string("[LoginRecord] the stored login records cannot be read (") + e.what() +
                            "); " + std::to_string(Held()->size()) + " kept, the stored text saved under \"" +
                            kBackupKey + "\"");
  }
}

void LoginRecordStore::Show() {
  for (const auto& r : GetAll())
    if (r) engine::Debug::LogError("zone = " + std::to_string(r->zone) + ", level = " + std::to_string(r->level));
}

void LoginRecordStore::ResetForTests() { Held().reset(); }

namespace {
// The records loaded in this process.
[[maybe_unused]] const engine::ResetRegistration kReset{"login::LoginRecordStore", engine::reset_rank::kLogin,
                                                         [] { LoginRecordStore::ResetForTests(); }};
}  // namespace

}  // namespace login
