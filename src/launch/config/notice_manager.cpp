#include "launch/config/notice_manager.h"

#include <charconv>
#include <cstdint>
#include <memory>
#include <system_error>

#include "config/date_time.h"
#include "config/json_manager.h"
#include "config/string_const.h"
#include "config/typed_prefs.h"
#include "config/value.h"
#include "engine/core/debug.h"
#include "engine/resources/prefs.h"
#include "engine/core/resets.h"
#include "script/panel_manager.h"
#include "script/util.h"
#include "ui/root/messagebox/ui_messagebox_manager.h"
#include "util/debug_log.h"

namespace launch {
namespace {

using Key = NoticeInfoValueEnum;

std::unique_ptr<NoticeManager>& InstanceSlot() {
  static std::unique_ptr<NoticeManager> instance;
  return instance;
}

// Bumped when the instance is forgotten, so that a panel arriving for an old
// instance is not handed to a new one.
std::uint64_t& Generation() {
  static std::uint64_t generation = 0;
  return generation;
}

std::int32_t Number(NoticeInfoType type) { return static_cast<std::int32_t>(type); }
bool IsPresentKind(NoticeInfoType type) { return Number(type) >= 1 && Number(type) <= 4; }

// The message-box argument: the text read as a single-precision number when
// it is one (so that "{0:0.00}" applies), else the text itself. The number
// travels in its shortest single-precision form, so 12.5 stays 12.5 and 0.1
// prints as 0.1 in a plain "{0}".
config::Value MessageArgument(const std::string& text) {
  std::size_t b = 0, e = text.size();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  const char* first = text.data() + b;
  const char* last = text.data() + e;
  if (first != last && *first == '+') ++first;
  float f = 0.0f;
  auto [end, ec] = std::from_chars(first, last, f);
  if (first == last || ec != std::errc() || end != last) return config::Value(text);
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, f);
  double d = 0.0;
  std::from_chars(buf, res.ptr, d);
  return config::Value(d);
}

// Whether the version comparison can read the text (its first three parts
// are decimal whole numbers).
bool IsComparableVersion(const std::string& version) {
  try {
    (void)script::Util::VersionCompare(version, version, 3);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Whether a once-a-day notice has had its showing today. The day mark is
// this client's own record of the last showing: a mark it cannot read, or
// one of a day after today (written while the device's clock ran ahead),
// names no showing of a day that has come, and holds nothing back; kept, it
// would hold every once-a-day notice back for good, since only a showing
// writes it again.
bool ShownToday(const std::string& key) {
  if (!engine::PlayerPrefs::HasKey(key)) return false;
  const auto ticks = config::TryParseInt64(engine::PlayerPrefs::GetString(key));
  if (!ticks || *ticks < 0 || *ticks > config::DateTime::kMaxTicks) return false;
  if (config::DateTime::FromTicks(*ticks).Date().ticks > config::DateTime::Now().Date().ticks) return false;
  return !config::TypedPrefs::ChecIsNewDayByKey(key);
}

void LogTypeError(const char* format, NoticeInfoType type) {
  util::DebugLog::LogErrorFormat(format, {NoticeInfoTypeName(type)});
}

// A notice the file got wrong (a field of the wrong kind, a translation
// block that is no JSON object): one line naming the notice and the fault.
void LogShowError(NoticeInfoType type, const std::exception& e) {
  engine::Debug::LogError("[Notice] the " + NoticeInfoTypeName(type) + " notice cannot be shown: " + e.what());
}

}  // namespace

void to_json(config::Value& j, const NoticeVersionRecord& r) {
  j = config::Value::object();
  j["type"] = Number(r.type);
  j["version"] = r.version;
}

NoticeManager& NoticeManager::Instance() {
  auto& slot = InstanceSlot();
  if (!slot) slot.reset(new NoticeManager());
  return *slot;
}

void NoticeManager::ResetForTests() {
  InstanceSlot().reset();
  ++Generation();
  s_NoticeVersions.clear();
}

bool NoticeManager::Load(const std::string& path) {
  Clear();
  LoadNoticeVersions();
  try {
    ParseNotices(config::JsonManager::DeserializeFileArray(path));
    return true;
  } catch (const std::exception& e) {
    config::LogException(e);
    return false;
  }
}

bool NoticeManager::LoadBytes(std::string_view bytes, const std::string& source) {
  Clear();
  LoadNoticeVersions();
  try {
    ParseNotices(config::JsonManager::DeserializeBytesArray(bytes, source));
    return true;
  } catch (const std::exception& e) {
    config::LogException(e);
    return false;
  }
}

void NoticeManager::LoadNoticeVersions() {
  s_NoticeVersions.clear();
  if (!config::TypedPrefs::HasKey(kNoticePrefsKey)) return;
  const config::Value saved = config::TypedPrefs::Get(kNoticePrefsKey);
  if (!saved.is_array()) {
    if (!saved.is_null()) engine::Debug::LogWarning(std::string(kNoticePrefsKey) + ": not a list, ignored");
    return;
  }
  // Records this client did not write (damaged store) are skipped one by one.
  for (const auto& record : saved) {
    if (!record.is_object()) continue;
    auto type = record.find("type");
    auto version = record.find("version");
    if (type == record.end() || version == record.end() || !type->is_number_integer() || !version->is_string())
      continue;
    const auto n = config::TryStoredInt32(*type);
    if (!n) continue;
    s_NoticeVersions[static_cast<NoticeInfoType>(*n)] = version->get<std::string>();
  }
}

void NoticeManager::SaveNoticeVersions() {
  std::vector<NoticeVersionRecord> records;
  records.reserve(s_NoticeVersions.size());
  for (const auto& [type, version] : s_NoticeVersions) records.push_back({type, version});
  config::TypedPrefs::Set(kNoticePrefsKey, records);
}

void NoticeManager::SetNoticeVersion(NoticeInfoType type, const std::string& version) {
  s_NoticeVersions[type] = version;
}

void NoticeManager::ClearNoticeVersion() { config::TypedPrefs::DeleteKey(kNoticePrefsKey); }

void NoticeManager::ParseNotices(const std::optional<config::Value>& root) {
  if (!root) {
    util::DebugLog::LogErrorFormat("Notice Parse Error:base node is not list");
    // A file without a list holds no notices: none of the earlier file's
    // stays present, or the launch would stop on a notice it cannot find.
    ResetNoticeExist();
    return;
  }
  ResetNoticeExist();
  for (const auto& element : *root) {
    if (element.is_null()) continue;
    if (!element.is_object())
      throw config::ConfigError(config::ConfigError::Kind::Type,
                                std::string("a notice must be an object, not ") + config::KindName(element));
    NoticeInfo info(element);
    const std::int32_t show = info.GetInt(Key::show);
    const auto type = static_cast<NoticeInfoType>(info.GetInt(Key::type));
    if (m_NoticeDict.count(type)) {
      LogTypeError("ShowNoticeUI Error: Notice Type [{0}] is exist!", type);
    } else {
      m_NoticeDict.emplace(type, std::move(info));
    }
    // A dropped duplicate still marks its kind present.
    if (show == 1) SetNoticeExist(type);
  }
}

void NoticeManager::SetNoticeExist(NoticeInfoType type) {
  if (!IsPresentKind(type) || !m_NoticeExist) return;
  (*m_NoticeExist)[static_cast<std::size_t>(Number(type))] = true;
}

bool NoticeManager::CheckNoticeExist(NoticeInfoType type) const {
  if (!IsPresentKind(type) || !m_NoticeExist) return false;
  return (*m_NoticeExist)[static_cast<std::size_t>(Number(type))];
}

bool NoticeManager::ShowNoticeUI(NoticeInfoType type, NoticeClick onClick, const std::string& btnText,
                                 const std::string& url, bool forceShow) {
  // A notice version or message pattern from the file that cannot be used
  // ends this one notice with a logged error; the callers (launcher steps,
  // button handlers) go on.
  try {
    return ShowNotice(type, std::move(onClick), btnText, url, forceShow);
  } catch (const std::exception& e) {
    LogShowError(type, e);
    return false;
  }
}

bool NoticeManager::ShowNotice(NoticeInfoType type, NoticeClick onClick, const std::string& btnText,
                               const std::string& url, bool forceShow) {
  auto it = m_NoticeDict.find(type);
  if (it == m_NoticeDict.end()) {
    LogTypeError("ShowNoticeUI Error: can't find _eNoticeType[{0}]", type);
    return false;
  }
  const NoticeInfo& entry = it->second;
  if (entry.GetInt(Key::onceoneday) == 1) {
    const std::string version = entry.GetString(Key::noticeversion);
    bool seen = false;
    if (!version.empty()) {
      auto known = s_NoticeVersions.find(type);
      if (known != s_NoticeVersions.end() && !IsComparableVersion(known->second)) {
        // Remembered from a file that gave no version: kept, it would fail
        // every later notice of the kind. It counts as none and is replaced.
        engine::Debug::LogWarning("[Notice] the remembered " + NoticeInfoTypeName(type) + " notice version \"" +
                                  known->second + "\" is no version; it is forgotten");
        s_NoticeVersions.erase(known);
        known = s_NoticeVersions.end();
      }
      seen = known != s_NoticeVersions.end() && script::Util::VersionCompare(known->second, version, 3) >= 0 &&
             script::Util::VersionCompare(version, "0.0.0", 3) != 0;
      if (!seen) {
        SetNoticeVersion(type, version);
        SaveNoticeVersions();
      }
    }
    if (!forceShow) {
      if ((seen || version.empty()) && ShownToday(m_DailyTickKey)) return true;
      config::TypedPrefs::SaveNowTickByKey(m_DailyTickKey);
    }
  }

  const bool ownTexts = entry.GetInt(Key::stringconst) != 0;
  if (entry.GetInt(Key::messagebox) == 1) {
    std::string pattern;
    if (ownTexts) {
      pattern = entry.GetString(Key::content);
    } else if (const std::string* builtIn = config::StringConst::GetText(kUpdateSizeTextId)) {
      pattern = *builtIn;
    }
    const std::string message = config::FormatComposite(pattern, {MessageArgument(url)});
    // No box came (its template cannot make one): nothing is shown and
    // onClick never runs, as after an error.
    return ui::UI_MessageBox_Manager::GetInst()->ShowMessageBox_OK(
        std::string(), message,
        [onClick] {
          // Closed first: the callback may put up a box of its own (the
          // launcher's reconnection asks for a network), which must stay.
          ui::UI_MessageBox_Manager::GetInst()->CloseUI();
          if (onClick) onClick(nullptr);
        },
        std::string(), std::string(), false, true, true);
  }

  if (NoticePanel* panel = m_NoticePanel.get()) {
    panel->ShowByNoticeInfo(entry, std::move(onClick), btnText, url);
    return true;
  }
  const bool local = type == NoticeInfoType::CloseServerNotice || type == NoticeInfoType::ForceUpdateNotice;
  OpenNoticePanel(local, type, std::move(onClick), btnText, url);
  return true;
}

void NoticeManager::OpenNoticePanel(bool local, NoticeInfoType type, NoticeClick onClick, const std::string& btnText,
                                    const std::string& url) {
  const std::uint64_t generation = Generation();
  // The bundles' window did not load (its bundle missing or damaged, which a
  // patch may be about to mend): a notice whose button the launch may wait
  // on goes in the built-in window.
  auto notOpened = [local, type, onClick, btnText, url](NoticeManager& self) {
    if (local) return;
    engine::Debug::LogWarning(std::string("[Notice] ") + kBundlePanelName + " did not open; the " +
                              NoticeInfoTypeName(type) + " notice goes in the built-in window");
    self.OpenNoticePanel(true, type, onClick, btnText, url);
  };
  script::PanelManager::CreatePanel(
      local ? kLocalPanelPath : kBundlePanelName,
      [generation, type, onClick, btnText, url](engine::GameObject* created) {
        if (generation != Generation() || !InstanceSlot()) return;
        NoticeManager& self = Instance();
        self.OnPanelCreated(created);
        self.ShowOnHeldPanel(type, onClick, btnText, url);
      },
      local,
      [generation, notOpened] {
        if (generation != Generation() || !InstanceSlot()) return;
        NoticeManager& self = Instance();
        // An earlier request's window is open (the name was taken): that
        // window stays as it is, as before.
        if (self.m_NoticePanel) return;
        notOpened(self);
      },
      // A panel that carries no notice window shows nothing and has no
      // button: it is no window.
      script::PanelManager::NeedsView<NoticePanel>("notice window"));
}

void NoticeManager::ShowOnHeldPanel(NoticeInfoType type, const NoticeClick& onClick, const std::string& btnText,
                                    const std::string& url) {
  NoticePanel* panel = m_NoticePanel.get();
  if (!panel) return;
  // The entry as the map holds it now: a reload may have replaced it.
  auto now = m_NoticeDict.find(type);
  if (now == m_NoticeDict.end()) {
    LogTypeError("ShowNoticeUI Error: can't find _eNoticeType[{0}]", type);
    return;
  }
  try {
    panel->ShowByNoticeInfo(now->second, onClick, btnText, url);
  } catch (const std::exception& e) {
    LogShowError(type, e);
  }
}

void NoticeManager::ShowNoticeUICustom(const std::string& title, const std::string& content,
                                       const std::string& btnText, const std::string& url, NoticeClick onClick,
                                       bool skip) {
  if (NoticePanel* panel = m_NoticePanel.get()) {
    panel->ShowByCustom(title, content, btnText, url, std::move(onClick), skip);
    return;
  }
  const std::uint64_t generation = Generation();
  script::PanelManager::CreatePanel(
      kLocalPanelPath,
      [generation, title, content, btnText, url, onClick = std::move(onClick), skip](engine::GameObject* created) {
        if (generation != Generation() || !InstanceSlot()) return;
        NoticeManager& self = Instance();
        self.OnPanelCreated(created);
        if (NoticePanel* panel = self.m_NoticePanel.get()) panel->ShowByCustom(title, content, btnText, url, onClick, skip);
      },
      true, {},
      // As for the other notices: a panel without its notice window is none.
      script::PanelManager::NeedsView<NoticePanel>("notice window"));
}

void NoticeManager::OnPanelCreated(engine::GameObject* panel) {
  m_NoticePanel = engine::Ref<engine::GameObject>(panel) ? engine::Ref<NoticePanel>(panel->GetComponent<NoticePanel>())
                                                         : engine::Ref<NoticePanel>();
}

void NoticeManager::CloseNoticeUI() {
  if (NoticePanel* panel = m_NoticePanel.get()) panel->CloseUI();
  m_NoticePanel.reset();
}

namespace {
// The notices.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "launch::NoticeManager", engine::reset_rank::kLaunch, [] { NoticeManager::ResetForTests(); }};
}  // namespace

}  // namespace launch
