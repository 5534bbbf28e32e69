/*
 * Loads the game's text tables into memory and answers lookups by type and id. Building the shared
 * instance sets its language, which reloads every table, so a caller never gets it before loading
 * was tried. The default language, the language list and the hooks live outside the instance and
 * survive Clear, so the next instance opens in the language last set. A failed load or lookup is
 * logged, and a failed lookup still gives a displayable text.
 */
#include "config/language_service.h"

#include <algorithm>

#include "config/json_manager.h"
#include "config/sources.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "util/debug_log.h"

namespace config {
namespace {

struct Statics {
  std::shared_ptr<LanguageService> instance;
  std::vector<std::string> languages{"Chinese"};
  std::string default_language = "Chinese";
  LanguageServiceHooks hooks;
};

Statics& St() {
  static Statics s;
  return s;
}

}  // namespace

std::string TextTypeName(TextType type) {
  static const char* const names[] = {"INTERFACE", "HINT", "DESC", "BATTLE",   "DIALOGUE", "TASK", "ARENA",  "NPC",
                                      "ZORVIKEGG", "ITEM", "UNIT", "SKILL",    "ACTIVITY", "NAME", "REVIEW"};
  // The names stand in the order of the enum values, so the value is the index: 1 gives "HINT",
  // while 15 or -1 is out of range and comes back as its digits.
  const auto v = static_cast<std::int32_t>(type);
  if (v >= 0 && v < static_cast<std::int32_t>(std::size(names))) return names[v];
  return std::to_string(v);
}

LanguageService::LanguageService() { SetLanguage(Default()); }

std::shared_ptr<LanguageService> LanguageService::InstancePtr() {
  auto& s = St();
  // The tables load inside make_shared, before the instance is stored, so nothing on the loading
  // path may ask for the instance.
  if (!s.instance) s.instance = std::make_shared<LanguageService>();
  return s.instance;
}

LanguageService& LanguageService::Instance() { return *InstancePtr(); }

void LanguageService::Clear() { St().instance.reset(); }

const std::string& LanguageService::Default() { return St().default_language; }
std::vector<std::string>& LanguageService::Languages() { return St().languages; }

void LanguageService::ReloadShared() {
  // The local handle keeps the instance alive until Reload returns, even if a hook called on the
  // way drops the shared one.
  if (const std::shared_ptr<LanguageService> instance = St().instance) instance->Reload();
}

void LanguageService::SetHooks(LanguageServiceHooks hooks) { St().hooks = std::move(hooks); }

void LanguageService::ResetForTests() {
  auto& s = St();
  s.instance.reset();
  s.languages = {"Chinese"};
  // Reads the list just restored, so it must come after that assignment.
  s.default_language = s.languages.front();
  s.hooks = {};
}

void LanguageService::SetLanguage(const std::string& language) {
  const auto& langs = Languages();
  if (std::find(langs.begin(), langs.end(), language) == langs.end())
    engine::Debug::LogError("Invalid Language " + language);
  // The constructor passes a reference to this very string; assigning it to itself changes
  // nothing, so language_ still gets the right value.
  St().default_language = language;
  language_ = language;
  Reload();
}

void LanguageService::Reload() {
  // Destroys every entry, and with them the references GetFromFileRef gave out. Types not loaded
  // below, such as DESC or NPC, have no table, so their lookups give the error text.
  strings_by_file_ = {};
  LoadTable(TextType::HINT, "StringConfig_Hint");
  LoadTable(TextType::INTERFACE, "StringConfig_Interface");
  LoadTable(TextType::DIALOGUE, "StringConfig_Dialogue");
  LoadTable(TextType::TASK, "StringConfig_Task");
  LoadTable(TextType::ITEM, "StringConfig_Item");
  LoadTable(TextType::UNIT, "StringConfig_Unit");
  LoadTable(TextType::SKILL, "StringConfig_Skill");
  LoadTable(TextType::ACTIVITY, "StringConfig_Activity");
  LoadTable(TextType::NAME, "StringConfig_Name");
  const auto& review = St().hooks.isReviewMode;
  if (review && review()) LoadTable(TextType::REVIEW, "StringConfig_Review");
}

void LanguageService::LoadTable(TextType type, const char* name) {
  const std::string path = std::string("string/") + name;
  auto bytes = ConfigSources::LoadConfigBytes(path);
  // Returning before the table entry is made lets lookups report a missing type rather than a
  // missing id.
  if (!bytes || bytes->empty()) {
    engine::Debug::LogError("Localization Files Not Found :" + path);
    return;
  }
  Table& table = strings_by_file_[static_cast<std::int32_t>(type)];
  table = {};
  auto rows = JsonManager::ParseConfigRows(std::move(*bytes));
  // The row being read, for the message when it fails; the enumeration is
  // kept outside the try block so that the row outlives the failure.
  const ConfigRow* current = nullptr;
  RowSequence::iterator it;
  try {
    for (it = rows.begin(); it != rows.end(); ++it) {
      current = &*it;
      const std::int32_t id = it->GetInt("id");
      std::optional<std::string> text = it->GetString("string");
      auto [slot, added] = table.try_emplace(id, std::move(text));
      (void)slot;
      // try_emplace keeps the first text of a repeated id, and the throw ends the reading. With
      // ids 1, 2, 2, 3 the table holds 1 and the first 2, and 3 is never read.
      if (!added)
        throw ConfigError(ConfigError::Kind::Duplicate,
                          "An item with the same key has already been added. Key: " + std::to_string(id));
    }
  } catch (const std::exception& e) {
    LogException(e);
    std::string id_text = "(no row)";
    if (current) {
      const Value* id = current->Find("id");
      id_text = !id ? "(no id)" : id->is_null() ? "null" : TextForm(*id);
    }
    engine::Debug::LogError("[ReadTextAsset]" + path + " format error,id:" + id_text);
  }
}

const std::optional<std::string>& LanguageService::GetFromFileRef(TextType type, std::int32_t id) {
  auto table = strings_by_file_.find(static_cast<std::int32_t>(type));
  if (table == strings_by_file_.end()) {
    engine::Debug::LogWarning("Localization Type Not Found : " + TextTypeName(type));
  } else {
    auto text = table->second.find(id);
    if (text != table->second.end()) return text->second;
    engine::Debug::LogWarning(TextTypeName(type) + " Localization ID Not Found : " + std::to_string(id));
  }
  const auto& run = St().hooks.doString;
  if (run) run("Debug.LogWarning(debug.traceback())");
  // Static, since the caller gets a reference that must outlive this call.
  static const std::optional<std::string> kError{kErrorText};
  return kError;
}

std::string LanguageService::GetFromFileWithParam(TextType type, std::int32_t id, const std::vector<Value>& args) {
  try {
    auto text = GetFromFile(type, id);
    // Only a null cell gets here. An unknown id has already become the error text, which is
    // formatted like any other.
    if (!text) throw ConfigError(ConfigError::Kind::Argument, "Value cannot be null. (format)");
    return FormatComposite(*text, args);
  } catch (const std::exception& e) {
    const std::string name = TextTypeName(type), number = std::to_string(id);
    util::DebugLog::LogErrorFormat("GetFromFileWithParam Error:{0},{1} [{2}]", {name, number, e.what()});
    return "<color=red>GetFromFileWithParam Error:" + TextTypeName(type) + "," + std::to_string(id) + "</color>";
  }
}

namespace {
// The language service.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "config::LanguageService", engine::reset_rank::kConfig, [] { LanguageService::ResetForTests(); }};
}  // namespace

}  // namespace config
