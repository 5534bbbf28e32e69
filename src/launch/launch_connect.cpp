// The launch configuration sequence: from the file server's package and
// group tables to the located group's server list, notices and debug
// switches.
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/http_downloader.h"
#include "config/client_config.h"
#include "config/debug_config.h"
#include "config/string_const.h"
#include "config/value.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "launch/config/group_config.h"
#include "launch/config/notice_manager.h"
#include "launch/config/package_config.h"
#include "launch/config/server_list_config.h"
#include "launch/crash_reporter.h"
#include "launch/launch_manager.h"
#include "script/util.h"
#include "ui/root/messagebox/ui_messagebox_manager.h"
#include "util/debug_log.h"

namespace launch {

namespace {

std::string NoGroupValues(const std::string& format) {
  try {
    return config::FormatComposite(format, {config::Value(config::Client::FileServerUrl()),
                                            config::Value(config::Client::Version()),
                                            config::Value(config::Client::ChannelToLocateGroup())});
  } catch (const std::exception&) {
    return format;  // a translation with a broken placeholder shows as written
  }
}

}  // namespace

void LaunchManager::ShowNoGroupBox() const {
  const std::string* text = config::StringConst::GetText(kNoGroupTextId);
  std::weak_ptr<ui::UI_MessageBox_Manager> service = ui::UI_MessageBox_Manager::GetInst();
  ui::UI_MessageBox_Manager::GetInst()->ShowMessageBox_OK(
      "", NoGroupValues(text ? *text : std::string()),
      [service] {
        if (auto s = service.lock()) s->CloseUI();
      },
      "", "", true, true, true);
}

engine::Routine LaunchManager::Connect() {
  // Cleared first: only a run that loads every file reports success.
  IsGetGroupOk = false;
  fetched_.clear();
  failedLaunchFile_.clear();

  // Stage 1: data folder, file-server mirrors, a network.
  dataPath_ = script::Util::DataPath();
  downloader_ = std::make_shared<assets::HttpDownloader>(config::Client::FileServerMirrors());
  engine::Routine network = WaitForNetwork();
  co_await network;

  // Stage 2 and 3: the package table gives the package id, which is part of
  // the channel id under which the group is looked up.
  engine::Routine packageFile = DownloadPackageJson();
  co_await packageFile;
  PackageConfig packageConfig;
  if (!packageConfig.LoadBytes(FetchedFile(PackageFileName), dataPath_ + PackageFileName)) {
    engine::Debug::LogError("Failed to load package config!");
    failedLaunchFile_ = PackageFileName;
    co_return;
  }
  std::int32_t packageId = 0;
  if (auto packageGroup = packageConfig.FindPackage(engine::Application::identifier())) packageId = packageGroup->id;
  // The package id comes from the file server: the sum is taken in 64 bits,
  // and one past a channel number's range is a broken package table, not a
  // wrapped channel under which some other group would be found.
  const std::int64_t channelToLocate = std::int64_t{config::Client::Channel()} +
                                       std::int64_t{config::Client::groupSuffix} * 100 + std::int64_t{packageId};
  if (channelToLocate < INT32_MIN || channelToLocate > INT32_MAX) {
    engine::Debug::LogError("[LaunchManager] the package id " + std::to_string(packageId) + " of " +
                            std::string(PackageFileName) + " gives the channel " + std::to_string(channelToLocate) +
                            ", past the range of a channel number");
    engine::Debug::LogError("Failed to load package config!");
    failedLaunchFile_ = PackageFileName;
    co_return;
  }
  config::Client::SetChannelToLocateGroup(static_cast<std::int32_t>(channelToLocate));
  // Crash reports carry the channel the group is found under.
  CrashReporter::Instance().SetChannel(CrashReporter::ChannelText(config::Client::ChannelToLocateGroup()));

  engine::Routine groupFile = DownloadGroupJson();
  co_await groupFile;

  // Stage 4: locate the group.
  GroupConfig groupConfig;
  if (!groupConfig.LoadBytes(FetchedFile(GroupFileName), dataPath_ + GroupFileName)) {
    engine::Debug::LogError("Failed to load group config!");
    failedLaunchFile_ = GroupFileName;
    co_return;
  }
  const std::string channel = std::to_string(config::Client::ChannelToLocateGroup());
  util::DebugLog::LogFormat("FindGroup:Url[{0}],Version[{1}],Channel[{2}]",
                            {config::Client::FileServerUrl(), config::Client::Version(), channel});
  try {
    currentGroup_ = groupConfig.FindGroup(config::Client::Version(), config::Client::ChannelToLocateGroup());
  } catch (const std::exception& e) {
    // A version that cannot be compared fits no group.
    engine::Debug::LogError(std::string("[LaunchManager] FindGroup: ") + e.what());
    currentGroup_ = nullptr;
  }
  if (!currentGroup_) {
    ShowNoGroupBox();
    engine::Debug::LogError(NoGroupValues("Failed to location group! Url[{0}],Client.version[{1}],Channel[{2}]"));
    IsGetGroupOk = false;
    co_return;
  }
  const std::string group = currentGroup_->group.value_or(std::string());
  engine::Routine groupFiles = DownloadGroupConfigFiles(group);
  co_await groupFiles;

  // Stage 5: load the group's files, as fetched (the copies in the data
  // folder are a cache that may not have been written).
  const std::string folder = group + "/";
  auto fetched = [&](const char* name) { return FetchedFile(folder + name); };
  auto source = [&](const char* name) { return dataPath_ + folder + name; };
  if (!ServerListConfig::Instance().LoadBytes(fetched(ServerListFileName), source(ServerListFileName))) {
    engine::Debug::LogError("Failed to load serverlist config!");
    failedLaunchFile_ = ServerListFileName;
    co_return;
  }
  if (!NoticeManager::Instance().LoadBytes(fetched(NoticeFileName), source(NoticeFileName))) {
    util::DebugLog::LogErrorFormat("Failed to load server notice list config!");
    failedLaunchFile_ = NoticeFileName;
    co_return;
  }
  if (!config::DebugConfig::Instance().LoadBytes(fetched(DebugFileName), source(DebugFileName))) {
    util::DebugLog::LogErrorFormat("Failed to load server debug config!");
    failedLaunchFile_ = DebugFileName;
    co_return;
  }
  IsGetGroupOk = true;
}

}  // namespace launch
