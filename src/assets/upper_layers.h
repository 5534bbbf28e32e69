#pragma once
// How the bundle system reaches the layers above it (and the configuration
// beside it, through the client's wiring): the launcher's bundle source and
// its resource update, the configuration's variant names, language and
// launcher texts, the update screen's loading pictures, the scene loading's
// collection and the device's memory class. Each layer implements its
// interface and registers it once at start-up. A layer that is not
// registered is skipped: bundles are then read from the download folder when
// it holds them, else packaged (NoBundleSourceLayer); downloads are not
// checked and are stored in the download folder (NoResourceUpdateLayer); the
// configuration reads as the built-in defaults (NoConfigLayer); the loading
// pictures are left alone, no scene loading collects and the memory class is
// not high.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/bundle_load_manager.h"
#include "engine/core/routine.h"

namespace assets {

class AssetBundleManifest;

// The launcher: where bundles are read from and fetched from. Registering it
// tells the start-up sequence that a resource update runs.
class IBundleSourceLayer {
 public:
  virtual ~IBundleSourceLayer() = default;
  // The folder (ending with "/") a bundle is read from; the file is
  // folder + platform + "/" + name.
  virtual std::string DataReadPath(const std::string& name) = 0;
  // The address the start-up sequence fetches patch bundles from.
  virtual std::string PatchUrl() = 0;
};

// Where bundles come from while no launcher is registered: the download
// folder when it holds the bundle, else the packaged folder.
class NoBundleSourceLayer : public IBundleSourceLayer {
 public:
  std::string DataReadPath(const std::string& name) override;
  std::string PatchUrl() override;
};

// The launcher's resource update: its version state, the server's file
// lists, the patch list and the update screen's texts and states.
class IResourceUpdateLayer {
 public:
  virtual ~IResourceUpdateLayer() = default;
  // The main manifest of the data folder, or null when the update has none.
  virtual std::shared_ptr<AssetBundleManifest> MainManifest() = 0;
  // Whether downloads are checked against the server's file list.
  virtual bool ChecksDownloads() = 0;
  // The size and MD5 the server's file list gives a bundle, which every
  // download is checked against while ChecksDownloads; nullopt when the list
  // has no entry (the download is then refused).
  virtual std::optional<AssetBundleModule::ExpectedFile> ExpectedFile(const std::string& name) = 0;
  // Stores a checked download (atomically); false on failure.
  virtual bool SaveBytesToFile(const std::string& name, const std::string& bytes) = 0;
  // Where a bundle's download is streamed to and kept once it passes its
  // check; "" (the reason logged) when it cannot be stored.
  virtual std::string BundleFilePath(const std::string& name) = 0;
  // A bundle streamed to BundleFilePath passed its check and is in place,
  // flushed: its size and MD5 as written.
  virtual void OnBundleStored(const std::string& name, std::uint64_t size, const std::string& md5) = 0;
  // The body of a bundle the update already fetched for its own use (the
  // client version bundle), with the size and MD5 the file list gives it,
  // handed over once so that the bundle's download takes it instead of
  // fetching it again; nullopt when the bundle is to be fetched.
  virtual std::optional<std::string> TakeFetchedBundle(const std::string& name) = 0;
  // Stores a downloaded manifest bundle; the name to load it by ("" = none).
  virtual std::string SaveManifestToCache(const std::string& bytes) = 0;
  // How this client's version compares with the packaged and the server's.
  virtual ClientVersionNewType ClientVersionType() = 0;
  // The package form the update found (packaged bundles or a zip).
  virtual DataLoadModeEnum DataLoadMode() = 0;
  // Whether the package holds only part of the bundles.
  virtual bool IsMiniClient() = 0;
  // Clears (false) or sets the mini-client mark once the bundles are in.
  virtual void SetMiniClient(bool mini) = 0;
  // Fetches the server's file list (true: its retry count starts over).
  virtual void TryDownloadFileTxt(bool resetRetryCount) = 0;
  // Whether the fetched file list is proven.
  virtual bool CheckFileTxtMD5Ok() = 0;
  // Checks the packaged bundles against the file list.
  virtual void CheckLocalPathABFileList() = 0;
  // The listed bundles the packaged folder lacks.
  virtual std::vector<std::string> CannotFindABFileList() = 0;
  // Works out which bundles the patch has to fetch.
  virtual void CheckPatchABFileDiff() = 0;
  // Whether the player let the patch download go ahead.
  virtual bool IsContinueDownloadABFile() = 0;
  // The bundles the patch fetches.
  virtual std::vector<std::string> PatchABFileDiffList() = 0;
  // A bundle's size in the file list (0 when unknown).
  virtual std::int32_t ABFileSize(const std::string& name) = 0;
  // The patch's whole size in bytes, as the progress counts it (at most
  // INT32_MAX).
  virtual std::int32_t NeedDownLoadAllSize() = 0;
  // The same without the 32-bit bound, for what is told of the room the
  // patch needs (by default the bounded one).
  virtual std::int64_t NeedDownLoadAllBytes() { return NeedDownLoadAllSize(); }
  // Whether the update is starting over (the sequence then ends).
  virtual bool IsResetting() = 0;
  // Adds a fetched bundle to the verified file list.
  virtual void AddToFileTxtVerify(const std::string& name) = 0;
  // The update screen's three text lines.
  virtual void SetUIText(const std::string& a, const std::string& b, const std::string& c) = 0;
  // The update screen's state (kUIStateResUpdating, kUIStateLoadResource).
  virtual void ChangeUIState(int state) = 0;
  // Puts the patch's file list in the download folder.
  virtual void SetPatchFileListToDPath() = 0;
  // Copies the file list to the verified list.
  virtual void CopyFilsTextToFilesTextVerity(bool overwrite, bool fromPackage) = 0;
  // The same copy as a routine that ends once it is done (by default at
  // once, in the frame; the update's own runs off the frame).
  virtual engine::Routine CopyFilsTextToFilesTextVerityRoutine(bool overwrite, bool fromPackage);
  // Puts newly downloaded manifest and client JSON in place and stores the
  // client version data from the cached client JSON.
  virtual void RefreshClientData() = 0;
  // The file work of RefreshClientData as a routine that ends once it is
  // done, so that RefreshClientData then finds nothing to move (by default
  // nothing: RefreshClientData does it).
  virtual engine::Routine PromoteDownloadedFiles();
};

// What the bundle system does while no resource update is registered: the
// packaged main manifest, no file list, downloads stored in the download
// folder, and a start-up with nothing to patch. Tests derive from it to
// change a few answers.
class NoResourceUpdateLayer : public IResourceUpdateLayer {
 public:
  std::shared_ptr<AssetBundleManifest> MainManifest() override;
  bool ChecksDownloads() override { return false; }
  std::optional<AssetBundleModule::ExpectedFile> ExpectedFile(const std::string&) override { return std::nullopt; }
  bool SaveBytesToFile(const std::string& name, const std::string& bytes) override;
  std::string BundleFilePath(const std::string& name) override;
  void OnBundleStored(const std::string& name, std::uint64_t size, const std::string& md5) override;
  std::optional<std::string> TakeFetchedBundle(const std::string&) override { return std::nullopt; }
  std::string SaveManifestToCache(const std::string& bytes) override;
  ClientVersionNewType ClientVersionType() override { return ClientVersionNewType::None; }
  DataLoadModeEnum DataLoadMode() override { return DataLoadModeEnum::None; }
  bool IsMiniClient() override { return false; }
  void SetMiniClient(bool) override {}
  void TryDownloadFileTxt(bool) override {}
  bool CheckFileTxtMD5Ok() override { return false; }
  void CheckLocalPathABFileList() override {}
  std::vector<std::string> CannotFindABFileList() override { return {}; }
  void CheckPatchABFileDiff() override {}
  bool IsContinueDownloadABFile() override { return false; }
  std::vector<std::string> PatchABFileDiffList() override { return {}; }
  std::int32_t ABFileSize(const std::string&) override { return 0; }
  std::int32_t NeedDownLoadAllSize() override { return 0; }
  bool IsResetting() override { return false; }
  void AddToFileTxtVerify(const std::string&) override {}
  void SetUIText(const std::string&, const std::string&, const std::string&) override {}
  void ChangeUIState(int) override {}
  void SetPatchFileListToDPath() override {}
  void CopyFilsTextToFilesTextVerity(bool, bool) override {}
  void RefreshClientData() override {}
};

// The configuration: the debug configuration's variant names, the player's
// language and the launcher's texts.
class IConfigLayer {
 public:
  virtual ~IConfigLayer() = default;
  // The config variant the bundles are loaded with ("" when none is set).
  virtual std::string ConfigType() = 0;
  // The default UI config variant ("" keeps "main").
  virtual std::string DefaultUIConfigType() = 0;
  // The language the player plays in, which picks the language variant.
  virtual std::string CurrentLanguage() = 0;
  // The launcher's text of that number ("" when it has none).
  virtual std::string LauncherText(int id) = 0;
};

// What the bundle system reads while no configuration is registered: no
// variant names, the system language and the launcher's built-in English
// texts. Tests derive from it to change one answer.
class NoConfigLayer : public IConfigLayer {
 public:
  std::string ConfigType() override { return {}; }
  std::string DefaultUIConfigType() override { return {}; }
  std::string CurrentLanguage() override;
  std::string LauncherText(int id) override;
};

// The update screen: its loading-picture slideshow.
class IUpdateScreenLayer {
 public:
  virtual ~IUpdateScreenLayer() = default;
  // Pauses the slideshow while a failed download waits for the player.
  virtual void PauseLoadingImage() = 0;
  // Starts it again once the player retries.
  virtual void StartLoadingImage() = 0;
};

// The scene layer: the scene loading under way.
class IScenesLayer {
 public:
  virtual ~IScenesLayer() = default;
  // Whether this scene loading collects garbage, so that a released bundle
  // goes at once instead of after the removal delay.
  virtual bool IsGCInThisLoading() = 0;
};

// The device layer: what it knows of the device.
class IDeviceLayer {
 public:
  virtual ~IDeviceLayer() = default;
  // Whether the device has much memory, so that released bundles are kept a
  // while (the delayed release mode).
  virtual bool IsMemoryLevelHigh() = 0;
};

// The registered upper layers; null where none is registered.
struct UpperLayers {
  IBundleSourceLayer* bundleSource = nullptr;
  IResourceUpdateLayer* resourceUpdate = nullptr;
  IConfigLayer* config = nullptr;
  IUpdateScreenLayer* updateScreen = nullptr;
  IScenesLayer* scenes = nullptr;
  IDeviceLayer* device = nullptr;
};

// The registry (main thread).
UpperLayers& GetUpperLayers();

// The registered layer, or the built-in defaults while none is.
IBundleSourceLayer& BundleSource();
IResourceUpdateLayer& ResourceUpdate();
IConfigLayer& Config();

}  // namespace assets
