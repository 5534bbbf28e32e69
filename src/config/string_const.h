#pragma once
// The texts the client shows before any downloaded resource exists (launch,
// resource update, forced-update notices, default message-box buttons) in
// six built-in languages, and the settling of the client language.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace config {

class StringConst {
 public:
  StringConst() = delete;

  static inline const std::string Default = "English";
  static inline const std::string CSLanguageTypeFileName = "CSLangType";

  // language name -> (text id -> text); built once, never changed.
  static const std::map<std::string, std::map<std::int32_t, std::string>>& LanguageDict();

  // The text of the id in the current language (the default language's
  // when the current one has no texts, with a warning); nullptr for an id
  // the table lacks.
  static const std::string* GetText(std::int32_t id);
  // The current language, settled first when it is not yet.
  static const std::string& GetNowLanguage();
  static void ReadCSLanguageType();
  // The languages the build offers; none before settling and after Reset.
  static const std::optional<std::vector<std::string>>& CSLanguageTypeList();
  static void Reset();

  // Where the player's saved language choice comes from (the bundle
  // module registers its reader); empty restores SavedLanguage below.
  static void SetSavedLanguageSource(std::function<std::optional<std::string>()> source);
};

// The player's saved language: the "LanguageType" member of the JSON object
// held (as a JSON string) by the preference "GameSetting". Cached once found.
class SavedLanguage {
 public:
  static std::optional<std::string> GetSavedLanguageName();
  static void Reset();
};

}  // namespace config
