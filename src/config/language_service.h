#pragma once
// Localised game texts: one data table per text type, loaded all at once on
// first use and after every language change, looked up by type and id.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/value.h"
#include "engine/objects/object.h"

namespace config {

enum class TextType : std::int32_t {
  INTERFACE = 0,
  HINT = 1,
  DESC = 2,
  BATTLE = 3,
  DIALOGUE = 4,
  TASK = 5,
  ARENA = 6,
  NPC = 7,
  ZORVIKEGG = 8,
  ITEM = 9,
  UNIT = 10,
  SKILL = 11,
  ACTIVITY = 12,
  NAME = 13,
  REVIEW = 14,
};
// The enumeration name ("HINT"), or the number for a value without a name.
std::string TextTypeName(TextType type);

// The kinds of UI picture configuration.
enum class UIConfigTypeEnum : std::int32_t { Head = 0, Icon = 1, Skill = 2, UIOther = 3, Review = 4, Num = 5 };

// What the service asks of the layers above it, registered at start-up.
struct LanguageServiceHooks {
  // Store-review mode of the script helpers; false when unset.
  std::function<bool()> isReviewMode;
  // Runs a script chunk in the client's script state; unset: nothing runs.
  std::function<void(std::string_view chunk)> doString;
};

// An engine object so that script handles to a dropped instance read absent.
class LanguageService : public engine::Object {
 public:
  using Table = std::unordered_map<std::int32_t, std::optional<std::string>>;

  // Loads every table in the current default language.
  LanguageService();

  static LanguageService& Instance();
  // The shared instance as a handle that stays valid after Clear.
  static std::shared_ptr<LanguageService> InstancePtr();
  // Drops the shared instance; the next Instance() builds and loads anew.
  static void Clear();

  const std::string& Language() const noexcept { return language_; }
  // Switches the language (an unlisted one is logged and used anyway) and
  // reloads every table.
  void SetLanguage(const std::string& language);
  static const std::string& Default();
  static std::vector<std::string>& Languages();

  // The text, or "ERROR_TEXT" with a warning when the type has no table or
  // the id is missing. A null cell gives none.
  std::optional<std::string> GetFromFile(TextType type, std::int32_t id) { return GetFromFileRef(type, id); }
  // The same, as the table's own entry (valid until the tables reload; the
  // error text is a constant entry): for readers that copy it anyway.
  const std::optional<std::string>& GetFromFileRef(TextType type, std::int32_t id);
  std::optional<std::string> GetFromFile(TextType type, std::int32_t id, std::string_view /*ignored*/) {
    return GetFromFile(type, id);
  }
  // The text formatted with the arguments; a failure gives the red error text.
  std::string GetFromFileWithParam(TextType type, std::int32_t id, const std::vector<Value>& args);

  const std::unordered_map<std::int32_t, Table>& StringsByFile() const noexcept { return strings_by_file_; }

  // Loads the shared instance's tables again, in its language, when there
  // is one: the client calls it once the bundle of the text tables has come
  // in after the instance read the packaged files.
  static void ReloadShared();

  static void SetHooks(LanguageServiceHooks hooks);
  static void ResetForTests();  // drops the instance, hooks, default and list

  static constexpr const char* kErrorText = "ERROR_TEXT";

 private:
  void Reload();
  void LoadTable(TextType type, const char* name);

  std::unordered_map<std::int32_t, Table> strings_by_file_;
  std::string language_;
};

}  // namespace config
