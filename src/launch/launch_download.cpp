// The version gate: the client's version against the server list's window
// decides between a forced update and the resource update.
#include <exception>
#include <string>

#include "config/client_config.h"
#include "config/string_const.h"
#include "config/value.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "launch/config/launch_paths.h"
#include "launch/config/notice_manager.h"
#include "launch/config/server_list_config.h"
#include "launch/launch_manager.h"
#include "launch/resource_update_module.h"
#include "ui/root/messagebox/ui_messagebox_manager.h"
#include "util/debug_log.h"

namespace launch {

namespace {

bool ResourcesLoaded() {
  ResourceUpdateModule* ru = ResourceUpdateModule::GetInst();
  return ru && ru->isDown();
}

bool ClientVersionFileDown() {
  ResourceUpdateModule* ru = ResourceUpdateModule::GetInst();
  return ru && ru->isClientFileDown();
}

// The built-in forced-update message (text 303): the client's version and the
// server list's window. A translation with a broken placeholder shows as written.
std::string BuiltInForceUpdateText() {
  const std::string* text = config::StringConst::GetText(LaunchManager::kForceUpdateContentTextId);
  const std::string pattern = text ? *text : std::string();
  const ServerListConfig& servers = ServerListConfig::Instance();
  try {
    return config::FormatComposite(pattern, {config::Value(config::Client::Version()),
                                             config::Value(servers.GetServerMinVersoin().value_or(std::string())),
                                             config::Value(servers.GetServerMaxVersoin().value_or(std::string()))});
  } catch (const std::exception&) {
    return pattern;
  }
}

}  // namespace

engine::Routine LaunchManager::Download() {
  ResourceUpdateModule* ru = ResourceUpdateModule::GetInst();
  ServerListConfig& servers = ServerListConfig::Instance();
  const std::string clientVersion = config::Client::Version();
  const std::string serverMinVersion = servers.GetServerMinVersoin().value_or(std::string());
  const std::string serverMaxVersion = servers.GetServerMaxVersoin().value_or(std::string());
  util::DebugLog::LogFormat(
      "ClientVer({0})[{1}],ServerMinVer[{2}],ServerMaxVer[{3}],FileServerUrl[{4}]",
      {ClientVersionNewTypeName(ru ? ru->ClientVersionType() : ClientVersionNewType::None), clientVersion,
       serverMinVersion, serverMaxVersion, config::Client::FileServerUrl()});
  if (!currentGroup_) {
    engine::Debug::LogError("[LaunchManager] Download needs a located group: run Connect first");
    co_return;
  }
  const std::string group = currentGroup_->group.value_or(std::string());

  enum class Outcome { Update, UpdateWithVersionFile, ForceUpdate, Refused };
  Outcome outcome = Outcome::ForceUpdate;
  isVersionCheckRefused_ = false;
  if (ResourceUpdateModule::IsIOSSPMode) {
    outcome = Outcome::Update;
  } else {
    try {
      if (servers.ClientVersionNewThenServer(config::Client::Version())) {
        outcome = Outcome::ForceUpdate;
      } else {
        const bool miniClient = ru && ru->IsMiniClient();
        if (!miniClient && servers.IsLatestVersion(config::Client::Version())) {
          outcome = Outcome::Update;
        } else if (servers.InVersion(config::Client::Version())) {
          outcome = Outcome::UpdateWithVersionFile;
        } else {
          outcome = Outcome::ForceUpdate;
        }
      }
    } catch (const std::exception& e) {
      // A version that cannot be compared is an error of the launch files,
      // not a forced update: the client never goes on unchecked, and the
      // player is asked to try again (a fixed server list lets it through).
      engine::Debug::LogError(std::string("[LaunchManager] the client version cannot be checked: ") + e.what());
      outcome = Outcome::Refused;
    }
  }

  if (outcome == Outcome::Refused) {
    isVersionCheckRefused_ = true;
    isShowCloseServerNotice_ = false;
    if (ru) ru->PausePlayLoadingImage();
    ResourceUpdateModule::ShowLoadFailedBox(std::string(ServerListFileName), [] {
      if (ResourceUpdateModule* m = ResourceUpdateModule::GetInst()) {
        m->StartPlayLoadingImage(false);
        m->ReConnectServerAndDownload();
      }
    }, ru);
    co_return;
  }

  if (outcome == Outcome::ForceUpdate) {
    isShowCloseServerNotice_ = false;
    engine::Routine force = ShowForceUpdate(ForceUpdateUrl());
    co_await force;
  } else {
    engine::Routine update = DownloadClientVersion(group, outcome == Outcome::UpdateWithVersionFile);
    co_await update;
  }
}

engine::Routine LaunchManager::DownloadClientVersion(std::string groupName, bool downloadClientVersionFile) {
  SetPatchUrl(groupName);
  if (CheckCloseServerNotice()) co_return;
  // Steps that go as they should are information, not warnings.
  util::DebugLog::LogFormat("DownloadPatchFiles Continue");
  if (downloadClientVersionFile) {
    util::DebugLog::LogFormat("[ResUpdate] TryDownloadClientVersionFile");
    if (ResourceUpdateModule* ru = ResourceUpdateModule::GetInst()) ru->TryDownloadClientVersionFile();
    co_await engine::WaitUntil{&ClientVersionFileDown};
    util::DebugLog::LogFormat("[ResUpdate] DownloadClientVersionFile OK");
  }
  if (ResourceUpdateModule* ru = ResourceUpdateModule::GetInst()) ru->StartCheckABFile();
  co_await engine::WaitUntil{&ResourcesLoaded};
}

engine::Routine LaunchManager::ShowForceUpdate(std::string updateUrl) {
  if (ResourceUpdateModule* ru = ResourceUpdateModule::GetInst()) ru->ChangeUIState(UIResUpdateStateEnum::ForceUpdate);
  // The client stays here for good: the player is always told, and the OK
  // (of the notice or of the built-in box) is the way to the update address.
  if (ResourceUpdateModule* ru = ResourceUpdateModule::GetInst()) ru->PausePlayLoadingImage();
  NoticeClick onConfirm = [updateUrl](engine::GameObject*) {
    if (ResourceUpdateModule* ru = ResourceUpdateModule::GetInst()) ru->StartPlayLoadingImage(false);
    if (updateUrl.empty()) return;
    if (IsOpenableUrl(updateUrl)) {
      engine::Application::OpenURL(updateUrl);
    } else {
      engine::Debug::LogError("[LaunchManager] refused to open the update address " + updateUrl);
    }
  };
  bool shown = false;
  if (NoticeManager::Instance().CheckNoticeExist(NoticeInfoType::ForceUpdateNotice)) {
    // Shown even when its once-a-day mark says it was seen today.
    // False when the server's notice cannot be put (a broken message, a
    // field of the wrong kind; logged).
    shown = NoticeManager::Instance().ShowNoticeUI(NoticeInfoType::ForceUpdateNotice, onConfirm,
                                                   WaitedNoticeCaption(NoticeInfoType::ForceUpdateNotice), updateUrl,
                                                   true);
  } else {
    engine::Debug::LogWarning("[LaunchManager] the notices hold no forced-update notice to show; the forced update "
                              "is told in the built-in words");
  }
  if (!shown) {
    // The built-in words of a forced update; the OK opens the update address all the same.
    ui::UI_MessageBox_Manager::GetInst()->ShowMessageBox_OK(
        "", BuiltInForceUpdateText(),
        [onConfirm] {
          ui::UI_MessageBox_Manager::GetInst()->CloseUI();
          onConfirm(nullptr);
        },
        "", "", true, true, true);
  }
  // The launch stands here for good. This road starts no resource load, and
  // the one an earlier round of the same module finished (the update screen's
  // cache reset starts the launch over) is no reason to go on: past this
  // wait the client would boot and reach the login screen unchecked.
  co_await engine::WaitUntil{[] { return false; }};
}

}  // namespace launch
