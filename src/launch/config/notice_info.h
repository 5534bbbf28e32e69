#pragma once
// One entry of the notice file as the JSON reader gave it, with typed reads.
// Title, content and button text may carry translations per interface
// language ("multilingual"); the text reads take the current language's first.
#include <cstdint>
#include <string>
#include <string_view>

#include "config/value.h"

namespace launch {

// The notice kinds; the number is what the notice file and the saved
// preferences hold. A file may name other numbers: they are kept as they are.
enum class NoticeInfoType : std::int32_t {
  None = 0,
  CloseServerNotice = 1,
  UpdateNotice = 2,
  LoginNotice = 3,
  ForceUpdateNotice = 4,
  Num = 5,
};

// The kind's name ("LoginNotice"), or its number for one that names no kind.
std::string NoticeInfoTypeName(NoticeInfoType type);

// The keys of a notice entry; the key text is the enumerator's name.
enum class NoticeInfoValueEnum : std::int32_t {
  type = 0,
  show = 1,
  skip = 2,
  title = 3,
  content = 4,
  btntext = 5,
  multilingual = 6,
  url = 7,
  onceoneday = 8,
  messagebox = 9,
  noticeversion = 10,
  stringconst = 11,
};

// "type", "show", ... ; "" for a number outside the enumeration.
std::string_view NoticeInfoKeyText(NoticeInfoValueEnum key);

class NoticeInfo {
 public:
  // The entry's key/value map (a JSON object; anything else reads as empty).
  explicit NoticeInfo(config::Value values) : m_Values(std::move(values)) {}

  // The key's text, "" when absent or null. Title, content and button text
  // come from "multilingual"[current language] first; a "multilingual" (or
  // language) value whose text is no JSON object throws the reader's error.
  std::string GetString(NoticeInfoValueEnum key) const;
  // The key's value as a 32-bit integer, 0 when absent or null; integers,
  // doubles (rounded half to even), decimal texts and booleans convert, any
  // other value throws config::ConfigError.
  std::int32_t GetInt(NoticeInfoValueEnum key) const;

  const config::Value& Values() const noexcept { return m_Values; }

 private:
  config::Value m_Values;
};

}  // namespace launch
