#pragma once
// The resource update module: the component on the logo scene's update
// object that drives the launch once that object is switched on.
//
// This build carries the module's least share:
//  - where each bundle is read from (the download folder when it holds the
//    file, else the packaged bundles) and the base the bundle system reads
//    its manifest from (Url);
//  - the launch state the launcher reads and writes: the patch address it
//    sets (SetUrl), the special review mode, the mini-client flag, which
//    client version file is newest, and the completion flags of the client
//    version file and of the resource load;
//  - the update screen's state as the launcher steers it (loading pictures
//    paused or playing, the screen state), recorded without a screen;
//  - the update screen's sequence, in its simplest form: when the module
//    starts it loads the login scene and runs the launcher's Connect and
//    Download, then boots the framework (see Hooks::bootFramework).
// The local folders, the read folder of each bundle and the client version
// file are here (resource_update_paths.cpp, client_version.cpp). Not in this
// build: the file lists, patch downloads, unpacking and the update panel.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "launch/client_version.h"

namespace assets {
class HttpDownloader;
}

namespace launch {

// How the application package carries its resources: plain bundles, or zip
// archives that the first run unpacks into the download folder.
enum class DataLoadModeEnum : int { None = 0, SPathABMode = 1, ZipMode = 2 };

enum class UIResUpdateStateEnum : int {
  None = 0,
  ConnectServer = 1,
  FirstRunUnzip = 2,
  VerifyFiles = 3,
  ResTryUpdate = 4,
  ResUpdating = 5,
  ForceUpdate = 6,
  CloseServer = 7,
  LoadResource = 8,
};
const char* UIResUpdateStateName(UIResUpdateStateEnum state);

enum class ClientVersionNewType : int { None = 0, SPathNew = 1, DPathNew = 2, ServerNew_SPath = 3, ServerNew_DPath = 4 };
const char* ClientVersionNewTypeName(ClientVersionNewType type);

class ResourceUpdateModule : public engine::Behaviour {
 public:
  // The preference that marks a mini client (a value above 0).
  static constexpr const char* kMiniClientKey = "ThisisMiniClient";

  // What the module's sequence hands on to the layers above it.
  struct Hooks {
    // Boots the game framework once the launch has run. Default: a new scene
    // object "GameManager", kept across scene loads, with the framework's
    // entry component (whose start runs AppFacade::StartUp).
    std::function<void()> bootFramework;
    // Opens the login screen once the scripts allow it (LoginManager.ShowLoginPanel).
    std::function<void()> showLoginPanel;
    // Whether the cached file list and platform manifest of the download
    // folder pass their MD5 checks (and the file list has been read into its
    // tables). A cached client version is adopted only when this answers
    // true; unset, nothing cached can be proven and the package copy stands.
    std::function<bool(ResourceUpdateModule&)> verifyCachedFiles;
  };
  static Hooks& hooks();

  // Special iOS review mode: the waiting overlay stays silent at script start.
  static inline bool IsIOSSPMode = false;

  // ---- bundle read folders (class-wide) ----
  // The folder that holds the packaged "<platform>/" bundles (default: the
  // engine's data path).
  static void SetPackagedFolder(std::string folder);
  static std::string PackagedFolder();
  // Folder (ending with "/") from which the named bundle is read.
  static std::string GetDataReadPath(const std::string& name);
  // The base address of bundle loads ("<packaged folder>/"). The patch
  // address set by the launcher does not change it: no patch is fetched in
  // this build.
  static std::string Url();
  // Plugs the read folders into the bundle system.
  static void InstallBundleSource();

  // ---- local paths ----
  // The package's read-only folder of packaged resources, ending with "/"
  // (the packaged folder above stands in for the streaming-assets folder).
  static std::string SPath_Url();
  // The writable download folder: the game's data folder + "assets/".
  static std::string DPath_Url();
  // The platform folder name, taken when a module wakes; empty before.
  static const std::string& PlatformName();
  // DPath_Url + PlatformName (no trailing "/") and the same with "/", taken
  // when a module wakes; empty before.
  static const std::string& DPath_Url_WithPlatformName();
  static const std::string& DPath_Url_WithPlatformNameWithBackSlant();
  // How the package carries its resources; set once by the start sequence.
  // While it is None the package form is not known yet and bundles read
  // from the download folder when it holds their file, else packaged.
  static inline DataLoadModeEnum DataLoadMode = DataLoadModeEnum::None;

  // Names of the bundles to read from the package folder and from the
  // download folder; rebuilt by each local bundle check.
  std::vector<std::string> LoadFromSPathABFileList;
  std::vector<std::string> LoadFromDPathABFileList;
  bool CheckCanLoadFromSPath(const std::string& name) const;
  bool CheckCanLoadFromDPath(const std::string& name) const;

  // ---- client version ----
  // Name of the text asset inside a client version bundle.
  static constexpr const char* ClientJsonAssetName = "client.json.bytes";
  // "/" + the client version bundle's file name.
  static std::string ClientVersionABName();
  // The preference holding the version code the cache was built with.
  static constexpr const char* kVersionCodeKey = "VersionCodeOrBuildNumber";

  // The readers of each copy: true when the copy was found and parsed.
  // `out` starts at the record's defaults in every case.
  static bool LoadVersionFileFromLocalABFile(ClientVersionRecord& out);
  static bool LoadVersionFileFromCacheJsonFile(ClientVersionRecord& out);
  static bool LoadVersionFileFromCacheABFile(ClientVersionRecord& out);

  // The start's client version step: reads the package copy, adopts the
  // cached JSON when it is at least as new and the cached files are proven,
  // and hands the chosen record to the client configuration.
  void LoadClientVersion();
  // Adopts the cached client version bundle when the cached files are proven.
  void ReadDPathVersinFile();
  // The running build's version code as text (set by the start, or on first read).
  const std::string& NowVersionCodeOrBuildNumber();
  void SaveBundleIdentifierVersionToPlayerPrefs();
  void SetIsMiniClient(bool mini);
  // The start's version-code check: takes the running build's version code
  // and resets the cache when the cache was built by another (or unknown) build.
  void CheckVersionCodeChanged();
  // Cache reset: deletes the files directly inside the download folder with
  // platform name (subfolders stay; errors are logged and the rest goes on),
  // forgets the remembered notice versions, and deletes the preferences of
  // the version code, the mini-client mark and the packaged-file copy. The
  // module's own state stays as it is.
  void DeleteLocalCache();
  // Closes the message box on screen (the action of the start's error tip).
  static void CloseMessageBox();

  // ---- the module ----
  // The live module, or null while none has started (and after it is gone).
  static ResourceUpdateModule* GetInst();

  // Set by the scene data: whether starting runs the update sequence (the
  // logo scene's module does; a module made only to hold the launch state,
  // as in tests, does not).
  bool playUpdateSequence = true;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // The base address under which patch files are fetched; the launcher sets it.
  void SetUrl(std::string url) { url_ = std::move(url); }
  const std::string& GetUrl() const { return url_; }

  bool IsMiniClient() const;
  ClientVersionNewType ClientVersionType() const { return clientVersionType_; }
  void SetClientVersionType(ClientVersionNewType t) { clientVersionType_ = t; }

  // Marks the server's copy of the client version file as the one to use
  // and fetches "/<platform>/<client version bundle>" below the patch
  // address (GetUrl) on the module; isClientFileDown turns true once the
  // fetched bundle opens. A failed fetch is logged and leaves it false.
  void TryDownloadClientVersionFile();
  // The downloader of the last client version fetch (null before).
  const std::shared_ptr<assets::HttpDownloader>& Downloader() const { return downloader_; }
  // Takes a downloaded client version bundle: its text becomes the pending
  // cached copy "client.jsonNew" and isClientFileDown turns true. Bytes that
  // are no bundle change nothing. True when taken.
  bool OnClientVersionABDownloaded(const std::string& bytes);
  bool isClientFileDown() const { return isClientFileDown_; }
  // Asks the resource manager to load the resources; isDown follows its completion.
  void StartCheckABFile();
  bool isDown() const { return isDown_; }

  // The update screen as the launcher steers it.
  void PausePlayLoadingImage();
  void StartPlayLoadingImage(bool keepTiming);
  void ChangeUIState(UIResUpdateStateEnum state);
  // Stops the module's routines and runs the update sequence again.
  void ReConnectServerAndDownload();

  // ---- inspection (tests, diagnostics) ----
  bool IsLoadingImagePaused() const { return loadingPaused_; }
  // Scaled time at which the loading pictures last restarted their timing.
  double LoadingImageStartTime() const { return loadingStart_; }
  UIResUpdateStateEnum UIState() const { return uiState_; }
  int ConnectRuns() const { return connectRuns_; }

  // Back to the defaults: no module, no hooks, packaged folder unset (tests).
  static void ResetForTests();

 private:
  engine::Routine UpdateSequence();
  engine::Routine DownloadClientVersionRoutine(std::shared_ptr<assets::HttpDownloader> downloader, std::string path);
  void ApplyClientVersion(const ClientVersionRecord& r, ClientVersionNewType type);
  bool CachedFilesVerified();

  std::string url_;
  ClientVersionNewType clientVersionType_ = ClientVersionNewType::None;
  bool isClientFileDown_ = false;
  bool isDown_ = false;
  bool loadingPaused_ = false;
  double loadingStart_ = 0.0;
  UIResUpdateStateEnum uiState_ = UIResUpdateStateEnum::None;
  int connectRuns_ = 0;
  std::shared_ptr<assets::HttpDownloader> downloader_;
  std::string nowVersionCode_;
  bool nowVersionCodeSet_ = false;
};

}  // namespace launch
