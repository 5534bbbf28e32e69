// Placeholder bodies; replaced file by file.
#include "launch/config/group_config.h"
#include "launch/config/install_launch_config.h"
#include "launch/config/launch_paths.h"
#include "launch/config/notice_info.h"
#include "launch/config/notice_manager.h"
#include "launch/config/notice_panel.h"
#include "launch/config/package_config.h"
#include "launch/config/server_list_config.h"

namespace launch {

// Refuses every path, whatever its text.
bool IsSafeRelativePath(std::string_view) { return false; }

// Returns false without reading the path or touching groups_, and logs nothing.
bool PackageConfig::Load(const std::string&) { return false; }
// Null is also the answer for a package that no group lists, so callers need no special case.
std::shared_ptr<PackageConfig::Group> PackageConfig::FindPackage(const std::string&) const { return nullptr; }
bool PackageConfig::ParseGroups(const std::optional<config::Value>&) { return false; }

bool GroupConfig::Load(const std::string&) { return false; }
std::shared_ptr<GroupConfig::Group> GroupConfig::FindGroup(const std::string&, std::int32_t) const { return nullptr; }
bool GroupConfig::ParseGroups(const std::optional<config::Value>&) { return false; }

// Starts with an empty list object whose servers pointer is null, so CurrentList is not null until
// Clear is called.
ServerListConfig::ServerListConfig() : list_(std::make_shared<ServerList>()) {}
ServerListConfig& ServerListConfig::Instance() {
  // Built on the first call and kept until the process ends; ResetForTests below leaves it in
  // place. After Clear its list stays null, because Load does not create a new one.
  static ServerListConfig c;
  return c;
}
bool ServerListConfig::Load(const std::string&) { return false; }
// This and the next two compare nothing and so do not throw: any version is at once outside the
// window, not the latest and not newer.
bool ServerListConfig::InVersion(const std::string&) const { return false; }
bool ServerListConfig::IsLatestVersion(const std::string&) const { return false; }
bool ServerListConfig::ClientVersionNewThenServer(const std::string&) const { return false; }
// With neither window end present, ShowByNoticeInfo's value_or would turn both into empty text.
std::optional<std::string> ServerListConfig::GetServerMinVersoin() const { return std::nullopt; }
std::optional<std::string> ServerListConfig::GetServerMaxVersoin() const { return std::nullopt; }
std::string ServerListConfig::GetPatchServerUrl() const { return {}; }
std::shared_ptr<const std::vector<ServerListConfig::Server>> ServerListConfig::GetServerList() const { return nullptr; }
const ServerListConfig::Server* ServerListConfig::GetServerConfig(std::int32_t) const { return nullptr; }
// Every id gets the text that stands for an unknown server, so the optional is never empty.
std::optional<std::string> ServerListConfig::GetServerNameByID(std::int32_t) const { return "Error"; }
// Value-initialised to 0, which is no enumerator, since ServerState begins at 1.
ServerListConfig::ServerState ServerListConfig::GetServerState(std::int32_t) const { return ServerState{}; }
void ServerListConfig::ResetForTests() {}
void ServerListConfig::ParseServerList(const std::optional<config::Value>&) {}

// Gives the number in decimal, not a word: a type with the value 3 becomes "3".
std::string NoticeInfoTypeName(NoticeInfoType t) { return std::to_string(static_cast<int>(t)); }
// A default string_view has a null data pointer, so its data must not be used as a C string.
std::string_view NoticeInfoKeyText(NoticeInfoValueEnum) { return {}; }
std::string NoticeInfo::GetString(NoticeInfoValueEnum) const { return {}; }
// Zero for each key, so a flag read through it counts as not set.
std::int32_t NoticeInfo::GetInt(NoticeInfoValueEnum) const { return 0; }

// Leaves the target value as it was passed in.
void to_json(config::Value&, const NoticeVersionRecord&) {}
NoticeManager& NoticeManager::Instance() {
  static NoticeManager m;
  return m;
}
bool NoticeManager::Load(const std::string&) { return false; }
bool NoticeManager::CheckNoticeExist(NoticeInfoType) const { return false; }
// The callback is dropped without being called, so a caller must not wait for it to continue.
void NoticeManager::ShowNoticeUI(NoticeInfoType, NoticeClick, const std::string&, const std::string&, bool) {}
void NoticeManager::ShowNoticeUICustom(const std::string&, const std::string&, const std::string&, const std::string&,
                                       NoticeClick, bool) {}
void NoticeManager::CloseNoticeUI() {}
void NoticeManager::ClearNoticeVersion() {}
void NoticeManager::ResetForTests() {}

// Attaches no click handler to the button.
void UI_LoginNotice_Panel_Update::Awake() {}
void UI_LoginNotice_Panel_Update::ShowByNoticeInfo(const NoticeInfo&, NoticeClick, const std::string&,
                                                   const std::string&) {}
void UI_LoginNotice_Panel_Update::ShowByCustom(const std::string&, const std::string&, const std::string&,
                                               const std::string&, NoticeClick, bool) {}
// Neither sets m_Closed nor calls the panel manager, so the panel stays open.
void UI_LoginNotice_Panel_Update::CloseUI() {}
engine::GameObject* UI_LoginNotice_Panel_Update::ButtonObject() const { return nullptr; }
void UI_LoginNotice_Panel_Update::OnButtonClick() {}

void InstallLaunchConfig() {}

}  // namespace launch
