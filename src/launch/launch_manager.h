#pragma once
// The launcher's core: the state shared by the launch steps and the
// factories of those steps, each a routine the engine steps once per frame.
//
// The update screen runs Connect (wait for a network; fetch "package.json"
// and "group.json"; locate the client's group; fetch and load the group's
// "server_list.json", "notice.json" and "debug.json") and, when IsGetGroupOk,
// Download (the version gate: a forced update, or the resource update with
// or without the client version file, unless the close-server notice stops
// the launch). The game manager runs the two remote switch checks for the
// scripts. Every launch file is fetched from the file server's mirrors
// (Client.FileServerUrl, ";"-separated) into the game data folder
// (Util.DataPath), written atomically and never outside that folder.
//
// A factory only makes the routine; nothing runs until it is stepped, nested
// (co_await) or started on a component. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/objects/component.h"
#include "engine/objects/gameobject.h"
#include "engine/core/routine.h"
#include "launch/config/group_config.h"
#include "launch/config/notice_info.h"

namespace assets {
class HttpDownloader;
}

namespace launch {

inline constexpr const char* kLauncherScene = "Scenes_Launcher";
inline constexpr const char* kLoginScene = "Scenes_Login";
// The built-in text id of the launch screen's loading line.
inline constexpr int kLoadingTextId = 205;

// Raised by DebugFilePath while no group is located.
class LaunchFilesNotLoaded : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Raised by WriteFile for a path that leads out of the data folder.
class LaunchFileRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LaunchManager {
 public:
  using WebRespFinish = std::function<void()>;
  using WebRespFinishWithParam = std::function<void(bool)>;

  static constexpr const char* PackageFileName = "package.json";
  static constexpr const char* GroupFileName = "group.json";
  static constexpr const char* ServerListFileName = "server_list.json";
  static constexpr const char* NoticeFileName = "notice.json";
  static constexpr const char* DebugFileName = "debug.json";
  static constexpr const char* AssetsFolderName = "assets";
  // The first-run marker in the persistent data folder: while it exists the
  // close-server notice does not stop the launch.
  static constexpr const char* CloseServerMarker = "/zq.tmp";
  // Built-in texts of the launcher's boxes.
  static constexpr int kNoGroupTextId = 101;
  static constexpr int kNoNetworkTextId = 102;
  static constexpr int kDownloadFailedTextId = 103;
  // The forced update's message ({0} the client's version, {1} and {2} the
  // server list's lowest and highest), when its notice cannot be shown.
  static constexpr int kForceUpdateContentTextId = 303;
  // Requests per remote switch check.
  static constexpr int kAttempts = 3;
  // The largest launch file (package, group, server list, notice, debug)
  // accepted from the file server: a longer body fails the attempt.
  static constexpr std::uint64_t kLaunchFileMaxBytes = std::uint64_t{4} << 20;

  static LaunchManager& Instance();

  // True once a Connect run located the group and loaded all five files.
  // Every Connect run clears it first, so a run that fails part-way never
  // leaves the success of an earlier run standing.
  bool IsGetGroupOk = false;
  bool IsShowCloseServerNotice() const { return isShowCloseServerNotice_; }
  // The last Download could not compare the client version with the server
  // list's window: it asked the player to try again and the launch stops.
  bool IsVersionCheckRefused() const { return isVersionCheckRefused_; }
  // The launch file the last Connect run could not read (PackageFileName,
  // GroupFileName, ServerListFileName, NoticeFileName or DebugFileName);
  // empty after a run that loaded them all or found no group for the client.
  const std::string& FailedLaunchFile() const { return failedLaunchFile_; }
  // <data folder><group folder>/debug.json; LaunchFilesNotLoaded while no
  // group is located.
  std::string DebugFilePath() const;
  // The located group's debug file as this run fetched it (else as an
  // earlier run stored it); LaunchFilesNotLoaded while no group is located,
  // std::runtime_error when there is none.
  std::string DebugFileContent() const;

  // ---- public steps ----
  engine::Routine Connect();
  engine::Routine Download();
  // HEAD of Client.CheckOnlineUrl: 404 offline (2), 200 online (1), another
  // answer online; a transport failure is tried again, three in a row mean
  // offline. Sets Client.OnlineState, then calls back. An address without
  // "http" is logged and neither sets nor calls anything. A file server text
  // that lists mirrors is asked mirror by mirror, the next after a failure.
  engine::Routine CheckAppState(WebRespFinish onFinish);
  // HEAD of FileServerUrl + <group name> + "/switch/" + switchName (per
  // mirror, as above): true only for a 200 answer. No located group:
  // "Current group is invalid", false.
  engine::Routine CheckFunctionState(std::string switchName, WebRespFinishWithParam onFinish);

  // ---- what the steps leave (inspection) ----
  const std::string& dataPath() const { return dataPath_; }
  const std::shared_ptr<GroupConfig::Group>& currentGroup() const { return currentGroup_; }
  const std::shared_ptr<assets::HttpDownloader>& downloader() const { return downloader_; }

  // The request stamp of a launch file: "yyyymmddhhmmss" as the launcher has
  // always written it (minute where the month would be, 12-hour clock).
  static std::string RequestStamp();
  // Writes the bytes as the whole file at dataPath + relativePath: folders
  // made as needed, written to a temporary file beside it and renamed over
  // the old one. Throws LaunchFileRefused for a path that leads out of the
  // data folder and std::runtime_error for a file-system failure; the old
  // file is then unchanged.
  static void WriteFile(const std::string& dataPath, const std::string& relativePath, const std::string& bytes);
  // Where WriteFile writes that file; throws LaunchFileRefused as it does.
  static std::filesystem::path WriteTarget(const std::string& dataPath, const std::string& relativePath);
  // A launch file as this Connect run fetched it, by its path relative to
  // the data folder; empty when it was not fetched.
  std::string FetchedFile(const std::string& relativePath) const;

  // Forgets everything: a fresh launcher core (tests).
  static void ResetForTests();

 private:
  LaunchManager() = default;

  // ---- steps of the launch ----
  engine::Routine DownloadClientVersion(std::string groupName, bool downloadClientVersionFile);
  static engine::Routine ShowForceUpdate(std::string updateUrl);
  engine::Routine DownloadFile(std::string relativePath);
  static engine::Routine WaitForNetwork();
  engine::Routine DownloadPackageJson();
  engine::Routine DownloadGroupJson();
  engine::Routine DownloadGroupConfigFiles(std::string groupName);

  void SetPatchUrl(const std::string& groupName);
  bool CheckCloseServerNotice();
  static void OnCloseServerNoticeConfirmed(engine::GameObject* noticeObject);
  // The caption handed with a notice whose button is the launch's only way
  // on: none when the notice names its own, else the built-in OK text, so
  // that its window does not hide that button.
  static std::string WaitedNoticeCaption(NoticeInfoType type);
  // The file server mirror that served this run's launch files (the head of
  // the downloader's queue); before any Connect run, the first piece of
  // Client.FileServerUrl. Never the whole text when it lists mirrors.
  std::string FileServerInUse() const;
  // The first URL of the located group's channel Client.ChannelToLocateGroup, or "".
  std::string ForceUpdateUrl() const;
  void ShowNoGroupBox() const;

  std::string dataPath_;
  // The launch files of the running Connect as fetched: the launch reads
  // these, so that a data folder that cannot be written does not stop it.
  std::map<std::string, std::string> fetched_;
  std::shared_ptr<GroupConfig::Group> currentGroup_;
  std::shared_ptr<assets::HttpDownloader> downloader_;
  bool saidUnreachable_ = false;  // the hint for a file server that does not answer is given once
  bool isShowCloseServerNotice_ = false;
  bool isVersionCheckRefused_ = false;
  std::string failedLaunchFile_;
  static inline std::function<void(engine::GameObject*)> closeServerNoticeCallback_;
};

// The launcher scene "Scenes_Launcher" of a start without the resource
// update (--offline), where the login flow returns after a logout: it goes
// straight on to the login scene. A launch through the resource update
// registers its launch scene under this name instead
// (RegisterLauncherSceneOfTheUpdate), so that a return runs the update again.
class LauncherEntry : public engine::Behaviour {
 public:
  void Start() override;
};

// Registers "Scenes_Launcher" (an object "Launcher" with its entry).
void RegisterLauncherScene();

}  // namespace launch
