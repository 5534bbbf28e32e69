// Fetching the launch files and waiting for a network: the launcher's
// routines that ask the player to retry.
#include <array>
#include <filesystem>
#include <functional>
#include <memory>

#include "assets/background_write.h"
#include "assets/http_downloader.h"
#include "config/client_config.h"
#include "config/string_const.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "launch/launch_manager.h"
#include "launch/resource_update_module.h"

namespace launch {

namespace {

std::string LauncherText(int id) {
  const std::string* t = config::StringConst::GetText(id);
  return t ? *t : std::string();
}

// Steps one download of the downloader once per frame until it ends; after
// an attempt that found no server, `unreachable` runs. The routine keeps the
// downloader alive, so a new Connect run that replaces the launcher's
// downloader does not pull it from under a running fetch.
engine::Routine RunDownload(std::shared_ptr<assets::HttpDownloader> downloader, std::string path,
                            std::function<void()> unreachable) {
  std::unique_ptr<assets::DownloadRoutine> fetch =
      downloader->Download(std::move(path), LaunchManager::kLaunchFileMaxBytes);
  while (fetch->MoveNext()) {
    if (downloader->unreachable()) unreachable();
    co_await engine::NextFrame{};
  }
}

}  // namespace

engine::Routine LaunchManager::DownloadFile(std::string relativePath) {
  for (;;) {
    // Held for this attempt: a later Connect run may replace both.
    std::shared_ptr<assets::HttpDownloader> downloader = downloader_;
    const std::string dataPath = dataPath_;
    std::string error;
    if (!downloader) {
      error = "no file server downloader";
    } else {
      engine::Routine fetch = RunDownload(downloader, relativePath + "?v=" + RequestStamp(), [this] {
        if (saidUnreachable_) return;
        // What a developer who started the client without a file server needs to know, once.
        saidUnreachable_ = true;
        engine::Debug::LogError("[Launch] no file server answers at " + config::Client::FileServerUrl() +
                                ": start one (./run.sh starts the demo's; build/src/devtools/fileserver ROOT serves a "
                                "folder) and give its address with --file-server URL, or start the client with "
                                "--offline");
      });
      co_await fetch;
      error = downloader->error();
      if (error.empty()) {
        std::filesystem::path target;
        try {
          target = WriteTarget(dataPath, relativePath);
        } catch (const LaunchFileRefused& e) {
          // A path out of the data folder is refused like a file that could not be fetched.
          error = e.what();
        }
        if (error.empty()) {
          // The flushes of the atomic write run off the frame; this step goes
          // on (and records the file as fetched) once the file is durable.
          auto written = std::make_shared<assets::BackgroundWriteResult>();
          engine::Routine write = assets::WriteFileAtomicOffFrame(target, downloader->bytes(), written);
          co_await write;
          // The stored copy is only a cache: the launch reads what it fetched.
          if (!written->ok)
            engine::Debug::LogWarning("[LaunchManager] " + relativePath + " cannot be stored (" + written->why +
                                      "); the launch goes on with the copy it fetched");
          fetched_[relativePath] = downloader->bytes();
          co_return;
        }
      }
    }
    engine::Debug::LogError("[DownloadAndWriteToFile]" + error);
    // The loading pictures stay paused after the OK: the next attempt follows at once.
    engine::Routine ask = ResourceUpdateModule::AskPlayerToRetry(LauncherText(kDownloadFailedTextId), false);
    co_await ask;
  }
}

engine::Routine LaunchManager::WaitForNetwork() {
  for (;;) {
    if (engine::Application::internetReachability() != engine::NetworkReachability::NotReachable) co_return;
    engine::Routine ask = ResourceUpdateModule::AskPlayerToRetry(LauncherText(kNoNetworkTextId), true);
    co_await ask;
  }
}

engine::Routine LaunchManager::DownloadPackageJson() {
  engine::Routine file = DownloadFile(PackageFileName);
  co_await file;
}

engine::Routine LaunchManager::DownloadGroupJson() {
  engine::Routine file = DownloadFile(GroupFileName);
  co_await file;
}

engine::Routine LaunchManager::DownloadGroupConfigFiles(std::string groupName) {
  static constexpr std::array<const char*, 3> kFiles{ServerListFileName, NoticeFileName, DebugFileName};
  for (int index = 0; index < static_cast<int>(kFiles.size()); ++index) {
    engine::Routine file = DownloadFile(groupName + "/" + kFiles[index]);
    co_await file;
  }
}

}  // namespace launch
