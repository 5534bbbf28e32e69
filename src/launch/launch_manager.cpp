#include "launch/launch_manager.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "assets/file_util.h"
#include "assets/http_downloader.h"
#include "config/client_config.h"
#include "config/date_time.h"
#include "config/string_const.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/objects/scene.h"
#include "launch/config/notice_manager.h"
#include "launch/config/server_list_config.h"
#include "launch/resource_update_module.h"
#include "ui/root/messagebox/ui_messagebox_manager.h"
#include "util/files.h"

namespace launch {

namespace fs = std::filesystem;

namespace {

// The launcher core is one object for the application's life; tests swap in
// a fresh one.
std::unique_ptr<LaunchManager>& Slot() {
  static std::unique_ptr<LaunchManager> m;
  return m;
}

}  // namespace

LaunchManager& LaunchManager::Instance() {
  if (!Slot()) Slot().reset(new LaunchManager());
  return *Slot();
}

void LaunchManager::ResetForTests() {
  Slot().reset(new LaunchManager());
  closeServerNoticeCallback_ = nullptr;
}

std::string LaunchManager::DebugFilePath() const {
  if (!currentGroup_) throw LaunchFilesNotLoaded("启动文件未加载，当前可能是测试环境。");
  return dataPath_ + currentGroup_->group.value_or(std::string()) + "/" + DebugFileName;
}

std::string LaunchManager::DebugFileContent() const {
  const std::string path = DebugFilePath();
  const std::string relative = currentGroup_->group.value_or(std::string()) + "/" + DebugFileName;
  if (auto it = fetched_.find(relative); it != fetched_.end()) return it->second;
  std::optional<std::string> stored = assets::ReadFileBytes(path);
  if (!stored) throw std::runtime_error("Could not find file \"" + path + "\"");
  return *stored;
}

std::string LaunchManager::FetchedFile(const std::string& relativePath) const {
  auto it = fetched_.find(relativePath);
  return it == fetched_.end() ? std::string() : it->second;
}

std::string LaunchManager::RequestStamp() {
  const config::DateTime now = config::DateTime::Now();
  int hour12 = now.Hour() % 12;
  if (hour12 == 0) hour12 = 12;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", now.Year(), now.Minute(), now.Day(), hour12,
                now.Minute(), now.Second());
  return buf;
}

std::filesystem::path LaunchManager::WriteTarget(const std::string& dataPath, const std::string& relativePath) {
  const fs::path root = fs::path(dataPath).lexically_normal();
  fs::path target = fs::path(dataPath + relativePath).lexically_normal();
  // Followed through links too: a link in the data folder leads no name out.
  if (dataPath.empty() || !util::IsInside(target, root) || target.filename().empty())
    throw LaunchFileRefused("refused to write \"" + relativePath + "\": it leads out of the data folder " + dataPath);
  return target;
}

void LaunchManager::WriteFile(const std::string& dataPath, const std::string& relativePath, const std::string& bytes) {
  const fs::path target = WriteTarget(dataPath, relativePath);
  // The shared atomic writer: a temporary name beside the target, flushed to
  // the disk before the rename and the folder after it, so a crash leaves the
  // old file whole and a finished write survives a power loss.
  std::string why;
  if (!assets::TryWriteFileAtomic(target, bytes, why)) throw std::runtime_error(why);
}

void LaunchManager::SetPatchUrl(const std::string& groupName) {
  ResourceUpdateModule* ru = ResourceUpdateModule::GetInst();
  if (!ru) {
    engine::Debug::LogError("[LaunchManager] SetPatchUrl: no resource update module");
    return;
  }
  const std::string patch = ServerListConfig::Instance().GetPatchServerUrl();
  if (!patch.empty()) {
    ru->SetUrl(patch);
  } else {
    // The group's assets on the mirror the launch files came from: a text
    // that lists mirrors is no address itself.
    ru->SetUrl(FileServerInUse() + groupName + "/" + AssetsFolderName);
  }
}

std::string LaunchManager::FileServerInUse() const {
  if (downloader_ && !downloader_->urlQueue().empty()) return downloader_->urlQueue().front();
  const std::string& text = config::Client::FileServerUrl();
  return text.substr(0, text.find(';'));
}

bool LaunchManager::CheckCloseServerNotice() {
  bool show = false;
  std::error_code ec;
  const bool marker = fs::exists(engine::Application::persistentDataPath() + CloseServerMarker, ec);
  if (!marker && NoticeManager::Instance().CheckNoticeExist(NoticeInfoType::CloseServerNotice)) {
    if (ResourceUpdateModule* ru = ResourceUpdateModule::GetInst()) ru->PausePlayLoadingImage();
    if (!closeServerNoticeCallback_) closeServerNoticeCallback_ = &LaunchManager::OnCloseServerNoticeConfirmed;
    // Shown even when its once-a-day mark says it was seen today: the launch
    // stops here, and the notice's button is the player's only way on.
    if (!NoticeManager::Instance().ShowNoticeUI(NoticeInfoType::CloseServerNotice, closeServerNoticeCallback_,
                                                WaitedNoticeCaption(NoticeInfoType::CloseServerNotice), "", true)) {
      // The server's notice cannot be put (a broken message, a field of the
      // wrong kind; logged): the launch stops all the same, so the player is
      // told in the built-in words that the notice file failed, and the OK
      // goes on as the notice's button does.
      NoticeClick onConfirm = closeServerNoticeCallback_;
      ResourceUpdateModule::ShowLoadFailedBox(std::string(NoticeFileName), [onConfirm] {
        if (onConfirm) onConfirm(nullptr);
      }, ResourceUpdateModule::GetInst());
    }
    show = true;
  }
  isShowCloseServerNotice_ = show;
  return show;
}

std::string LaunchManager::WaitedNoticeCaption(NoticeInfoType type) {
  const auto& notices = NoticeManager::Instance().NoticeDict();
  auto it = notices.find(type);
  if (it == notices.end()) return {};
  try {
    if (!it->second.GetString(NoticeInfoValueEnum::btntext).empty()) return {};
  } catch (const std::exception&) {
    return {};  // a notice that cannot be read is told by the notice manager
  }
  const std::string* ok = config::StringConst::GetText(ui::UI_MessageBox_Manager::kOkTextId);
  return ok ? *ok : std::string();
}

void LaunchManager::OnCloseServerNoticeConfirmed(engine::GameObject*) {
  ResourceUpdateModule* ru = ResourceUpdateModule::GetInst();
  if (ru) ru->StartPlayLoadingImage(false);
  NoticeManager::Instance().CloseNoticeUI();
  if (ru) ru->ReConnectServerAndDownload();
}

std::string LaunchManager::ForceUpdateUrl() const {
  if (!currentGroup_) return {};
  auto it = currentGroup_->channels.find(config::Client::ChannelToLocateGroup());
  if (it == currentGroup_->channels.end() || it->second.urls.empty()) {
    engine::Debug::LogError("[LaunchManager] the located group has no update address for channel " +
                            std::to_string(config::Client::ChannelToLocateGroup()));
    return {};
  }
  return it->second.urls.front();
}

// ---- the launcher scene ----

void LauncherEntry::Start() {
  // The first text the launch screen shows, from the built-in tables in the
  // settled language (nothing downloaded is needed for it).
  if (const std::string* text = config::StringConst::GetText(kLoadingTextId))
    engine::Debug::Log("[Launcher] " + *text);
  engine::SceneManager::LoadScene(kLoginScene);
}

void RegisterLauncherScene() {
  engine::SceneManager::RegisterScene(kLauncherScene, [] {
    engine::GameObject::Create("Launcher")->AddComponent<LauncherEntry>();
  });
}

namespace {
// The launch state.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "launch::LaunchManager", engine::reset_rank::kLaunch, [] { LaunchManager::ResetForTests(); }};
}  // namespace

}  // namespace launch
