/*
 * Looks up notice fields in the stored JSON object and converts them only when asked, so a badly
 * typed field throws at its read, not at construction. Text reads try the translation block first
 * and then the plain field; number reads use the plain field only.
 */
#include "launch/config/notice_info.h"

#include "config/json_manager.h"
#include "config/string_const.h"

namespace launch {
namespace {

// The value's text form read as a JSON object: a nested object and a text
// holding an object's JSON read alike. None for a text that holds null; any
// other non-object throws the reader's error.
std::optional<config::Value> AsMap(const config::Value& v) {
  if (v.is_object()) return v;
  if (v.is_null()) return std::nullopt;
  return config::JsonManager::DeserializeObject(config::TextForm(v));
}

// Null for a missing key and also for a map that is no object, which is why an entry built from
// another kind reads as empty. The pointer is valid only as long as the map.
const config::Value* Member(const config::Value& map, std::string_view key) {
  if (!map.is_object()) return nullptr;
  auto it = map.find(key);
  return it == map.end() ? nullptr : &*it;
}

std::string TextOf(const config::Value& v) { return v.is_null() ? std::string() : config::TextForm(v); }

}  // namespace

std::string NoticeInfoTypeName(NoticeInfoType type) {
  switch (type) {
    case NoticeInfoType::None: return "None";
    case NoticeInfoType::CloseServerNotice: return "CloseServerNotice";
    case NoticeInfoType::UpdateNotice: return "UpdateNotice";
    case NoticeInfoType::LoginNotice: return "LoginNotice";
    case NoticeInfoType::ForceUpdateNotice: return "ForceUpdateNotice";
    case NoticeInfoType::Num: return "Num";
  }
  // Reached by numbers without an enumerator, as the switch has no default: 9 gives "9".
  return std::to_string(static_cast<std::int32_t>(type));
}

std::string_view NoticeInfoKeyText(NoticeInfoValueEnum key) {
  switch (key) {
    case NoticeInfoValueEnum::type: return "type";
    case NoticeInfoValueEnum::show: return "show";
    case NoticeInfoValueEnum::skip: return "skip";
    case NoticeInfoValueEnum::title: return "title";
    case NoticeInfoValueEnum::content: return "content";
    case NoticeInfoValueEnum::btntext: return "btntext";
    case NoticeInfoValueEnum::multilingual: return "multilingual";
    case NoticeInfoValueEnum::url: return "url";
    case NoticeInfoValueEnum::onceoneday: return "onceoneday";
    case NoticeInfoValueEnum::messagebox: return "messagebox";
    case NoticeInfoValueEnum::noticeversion: return "noticeversion";
    case NoticeInfoValueEnum::stringconst: return "stringconst";
  }
  return {};
}

std::string NoticeInfo::GetString(NoticeInfoValueEnum key) const {
  const std::string_view name = NoticeInfoKeyText(key);
  if (name.empty()) return {};
  const bool localised =
      key == NoticeInfoValueEnum::title || key == NoticeInfoValueEnum::content || key == NoticeInfoValueEnum::btntext;
  if (localised) {
    // With "multilingual" {"en": {"title": "Hi"}} and the language "en", title gives "Hi", while
    // content, missing there, falls through to the plain field. A translation that is present but
    // null gives "" without falling through. The nesting keeps the parsed copies alive while the
    // pointers into them are in use.
    if (const config::Value* multi = Member(m_Values, "multilingual")) {
      if (auto languages = AsMap(*multi)) {
        if (const config::Value* own = Member(*languages, config::StringConst::GetNowLanguage())) {
          if (auto texts = AsMap(*own))
            if (const config::Value* text = Member(*texts, name)) return TextOf(*text);
        }
      }
    }
  }
  if (const config::Value* plain = Member(m_Values, name)) return TextOf(*plain);
  return {};
}

std::int32_t NoticeInfo::GetInt(NoticeInfoValueEnum key) const {
  const config::Value* v = Member(m_Values, NoticeInfoKeyText(key));
  // Absent and null are answered here, so the conversion and its errors concern only real values.
  if (!v || v->is_null()) return 0;
  return config::ToInt32(*v);
}

}  // namespace launch
