#pragma once
// The notices of the current server group ("notice.json"): one entry per
// kind, whether each kind is present, whether a notice is to be shown now
// (once a day, or once per notice version) and showing it, in the notice
// panel or in a one-button message box. The last notice version seen per
// kind ("NoticePrefsKey") and the time a once-a-day notice was last shown
// ("LoginNoticeDataTimeTick") live in the persistent preferences.
// A singleton; main thread only.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "config/value.h"
#include "engine/objects/object.h"
#include "launch/config/notice_info.h"
#include "launch/config/notice_panel.h"

namespace launch {

// One remembered notice version, as the saved list holds it.
class NoticeVersionRecord {
 public:
  NoticeInfoType type = NoticeInfoType::None;
  std::string version;
};
void to_json(config::Value& j, const NoticeVersionRecord& r);

class NoticeManager {
 public:
  static constexpr const char* kNoticePrefsKey = "NoticePrefsKey";
  static constexpr const char* kDailyTickKey = "LoginNoticeDataTimeTick";
  // The panels, by kind: the closed-server and forced-update notices come
  // from the built-in resources, every other kind from the bundles.
  static constexpr const char* kLocalPanelPath = "UIPrefab/UI_ServerNotice_Panel";
  static constexpr const char* kBundlePanelName = "UI_ServerNotice2_Panel";
  // Built-in pattern of an update notice's message box ("{0:0.00}MB ...").
  static constexpr int kUpdateSizeTextId = 301;

  static NoticeManager& Instance();

  // Replaces the entries by the file's and reloads the remembered versions.
  // A file that is missing or holds no array leaves no entries and still
  // answers true; an entry that cannot be read ends the reading with false,
  // keeping the entries before it.
  bool Load(const std::string& path);
  // The same from the file's bytes held in memory; `source` names it in the log.
  bool LoadBytes(std::string_view bytes, const std::string& source);
  // Empties the entries only.
  void Clear() { m_NoticeDict.clear(); }
  // True when the kind is 1 to 4 and an entry of it with "show" 1 was read.
  bool CheckNoticeExist(NoticeInfoType type) const;
  // Shows the kind's entry when its rules allow: forceShow skips the
  // once-a-day test. Errors (no entry, a version or pattern that cannot be
  // used) are logged; nothing escapes. False after such an error: nothing
  // is shown and onClick never runs (true too when the once-a-day rule
  // passes the notice over). A day mark that cannot be read, or one of a
  // day after today, counts as no showing today.
  bool ShowNoticeUI(NoticeInfoType type, NoticeClick onClick, const std::string& btnText, const std::string& url,
                    bool forceShow);
  // Shows the texts in the held panel, or in the built-in one.
  void ShowNoticeUICustom(const std::string& title, const std::string& content, const std::string& btnText,
                          const std::string& url, NoticeClick onClick, bool skip);
  // Closes the held panel, if any.
  void CloseNoticeUI();
  // Deletes the saved versions (the ones in memory stay until the next Load).
  static void ClearNoticeVersion();

  // ---- inspection (tests, diagnostics) ----
  const std::map<NoticeInfoType, NoticeInfo>& NoticeDict() const noexcept { return m_NoticeDict; }
  NoticePanel* HeldPanel() const { return m_NoticePanel.get(); }
  static const std::map<NoticeInfoType, std::string>& NoticeVersions() noexcept { return s_NoticeVersions; }
  // Forgets the instance and the remembered versions (tests).
  static void ResetForTests();

 private:
  NoticeManager() = default;

  static void LoadNoticeVersions();
  static void SaveNoticeVersions();
  static void SetNoticeVersion(NoticeInfoType type, const std::string& version);
  void ParseNotices(const std::optional<config::Value>& root);
  void ResetNoticeExist() { m_NoticeExist.emplace(); }
  void SetNoticeExist(NoticeInfoType type);
  bool ShowNotice(NoticeInfoType type, NoticeClick onClick, const std::string& btnText, const std::string& url,
                  bool forceShow);
  void OnPanelCreated(engine::GameObject* panel);
  // Opens the notice window (the built-in one when local) for the entry.
  void OpenNoticePanel(bool local, NoticeInfoType type, NoticeClick onClick, const std::string& btnText,
                       const std::string& url);
  // Puts the entry, as the map holds it now, on the held window.
  void ShowOnHeldPanel(NoticeInfoType type, const NoticeClick& onClick, const std::string& btnText,
                       const std::string& url);

  std::map<NoticeInfoType, NoticeInfo> m_NoticeDict;
  std::optional<std::array<bool, static_cast<std::size_t>(NoticeInfoType::Num)>> m_NoticeExist;
  engine::Ref<NoticePanel> m_NoticePanel;
  std::string m_DailyTickKey = kDailyTickKey;

  static inline std::map<NoticeInfoType, std::string> s_NoticeVersions;
};

}  // namespace launch
