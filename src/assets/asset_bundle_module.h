#pragma once
// The single owner of every loaded bundle, pending bundle load, asset load
// and bundle download, and of the platform manifest (names, variants,
// dependencies). Its Update runs once per frame, from the Update of its kept
// scene object "AssetBundleModule" (asset_bundle_module_host.h): downloads,
// then bundle loads whose dependencies are in, then asset loads (at most 50
// in flight).
//
// The launcher, the configuration, the update screen, the scene loading and
// the device are reached through assets/upper_layers.h and the UI's boxes
// through assets/ui_layer.h, each with a default that works without that
// layer; the script state through the script runner set at start-up.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/loaded_ab.h"
#include "assets/loaded_ab_type.h"
#include "assets/ui_layer.h"
#include "assets/ui_ab_config.h"
#include "core/pools/pool_root_type.h"
#include "engine/core/routine.h"

namespace core {
class GameObjectPool;
}

namespace assets {

class AssetBundleManifest;
class AssetLoad;
class AssetBundleLoadRequest;
class BundleDownloadTask;

// The pool loads take the core's root kinds.
using core::PoolRootType;

class AssetBundleModule {
 public:
  struct ExpectedFile {
    std::uint64_t size = 0;
    std::string md5;
  };
  static AssetBundleModule* GetInst();
  // Creates (or re-uses) the module and its scene object, resets the module
  // and sets it up.
  static void Initialize();
  // Destroys the module (tests, shutdown).
  static void Destroy();
  // Runs a line of script text ("Debug.LogWarning(debug.traceback())") for
  // the script stack of a must-preload miss; the script state manager's by
  // default (InstallCoreServices), a test's own to see the lines.
  using ScriptRunner = std::function<void(const std::string&)>;
  static void SetScriptRunner(ScriptRunner run);
  static const ScriptRunner& scriptRunner();
  // Lets go of the script runner and of the registered upper layers (tests,
  // restart).
  static void ResetHooks();

  static void SetSourceAssetBundleURL(std::string url);
  // A development entry point: the URL from the built-in text resource
  // "AssetBundleServerURL", trimmed.
  static void SetDevelopmentAssetBundleServer();
  static const std::string& BaseDownloadingURL();
  static AssetBundleReleaseMode ReleaseMode();
  static void SetReleaseMode(AssetBundleReleaseMode m);
  // Platform folder name of bundles: "Android", "iOS", "Windows", "OSX" or
  // "WebGL" on those players, "" on any other platform.
  static std::string GetPlatformName();
  // The file name of a bundle: its bare name (the folder and the extension
  // are not used), so that the file lists, the manifest and the download
  // paths all name a bundle the same way.
  static std::string GetABFileName(const std::string& folder, const std::string& name, const std::string& ext);
  static std::string BundleFileName(const std::string& name);
  // The same name written into `out`, whose room is kept: a lookup made
  // every frame takes nothing from the heap once `out` has held the name.
  static void BundleFileNameInto(std::string_view name, std::string& out);
  std::string GetSavedLanguageName();

  // Variants.
  const std::shared_ptr<AssetBundleManifest>& AssetBundleManifestObject() const { return manifest_; }
  void SetManifest(std::shared_ptr<AssetBundleManifest> m);
  std::string ConfigVariantName() const { return VariantNames[0]; }
  std::string LanguageVariantName() const { return VariantNames[1]; }
  void SetConfigVariantName(std::string v) { VariantNames[0] = std::move(v); }
  void SetLanguageVariantName(std::string v) { VariantNames[1] = std::move(v); }
  void SetDefaultConfigVariantName(std::string v) { DefaultVariantNames[0] = std::move(v); }
  void SetDefaultLanguageVariantName(std::string v) { DefaultVariantNames[1] = std::move(v); }
  std::string RemapVariantName(const std::string& name) const;

  // Start-up preload; the caller starts the returned routine (on its own
  // runner, or on the module's with StartRoutine). The script bundles are
  // opened over several frames (kPreloadBundlesPerFrame).
  engine::Routine PreloadOnStart(std::function<void()> onDone);
  void ApplyLanguageVariant();
  engine::RoutineHandle StartRoutine(engine::Routine r);

  // Downloads.
  bool IsInDownLoadList(const std::string& name) const;
  void DownLoadAssetBundle(const std::string& name, const AssetBundleLoadCallBack& cb);
  float GetDownLoadFileInfo(const std::string& name) const;
  void OnDownloadRetry();
  bool downloadFailed() const { return DownloadFailed; }
  // With no box to ask the player, failed downloads are tried again after
  // this many seconds of real time.
  static constexpr float kUnaskedRetrySeconds = assets::kUnaskedRetrySeconds;
  // The retry box's text for a download the full disk stopped ("": none did).
  const std::string& noSpaceText() const { return noSpaceText_; }

  // Synchronous reads (Part of the must-preload rule).
  std::shared_ptr<LoadedAB> GetLoadedAssetBundle(const std::string& name, const std::string& holder);
  // The record of a loaded bundle, whatever its dependencies: the one a hold
  // is given back to. A hold taken is given back even when a dependency of
  // the bundle has gone since (a manifest whose dependencies go round in a
  // cycle leaves one out).
  std::shared_ptr<LoadedAB> LoadedRecord(const std::string& name) const;
  AssetPtr LoadAssetBundleSync(const std::string& bundle, const std::string& asset, const std::string& holder);
  AssetPtr LoadPrefabSync(const std::string& name, const std::string& holder);
  AssetPtr LoadSE(const std::string& name);
  std::shared_ptr<engine::Asset> LoadTextAsset(const std::string& path, const std::string& ext);
  std::optional<std::string> LoadTextBytes(const std::string& path, const std::string& ext);
  std::optional<std::string> LoadTextString(const std::string& path, const std::string& ext);
  std::optional<std::string> LoadConfig(const std::string& name, const std::string& ext);
  std::optional<std::string> LoadConfigBytes(const std::string& name, const std::string& ext);
  std::optional<std::string> LoadConfigString(const std::string& name, const std::string& ext);
  std::optional<std::string> LoadLua(const std::string& name);
  // The pool module's pool of the template (made, or found and counted once
  // more), under the battle's actor root for ACTOR and under the skill root
  // for every other value; none when the pool module cannot make it.
  core::GameObjectPool* PreloadPrefabSync(const std::string& name, PoolRootType root);

  // Asynchronous loads.
  void LoadBundleAsync(const std::string& name, const std::string& holder, LoadedABType type,
                       const AssetBundleLoadCallBack& cb);
  // A loaded bundle calls back within the call; a cached asset then calls
  // back at once too.
  void LoadBundleAssetAsync(const std::string& bundle, const std::string& asset, LoadedABType type,
                            AssetLoadCallBack cb, const std::string& holder, const std::string& kind,
                            bool unloadObjects);
  void LoadPrefabAsync(const std::string& name, AssetCallback cb, const std::string& holder);
  void LoadBGM(const std::string& name, AssetCallback cb);
  void LoadSceneAsync(const std::string& scene, std::function<void()> action);
  void LoadSprite(const std::string& bundle, const std::string& asset, AssetCallback cb, bool unloadObjects);
  // A UI picture named by its table type and row id. Without a row (the
  // lookup logs why) nothing loads and cb is never called.
  void LoadSprite(int type, int id, AssetCallback cb, bool unloadObjects);
  // The asset of that name and kind in the first bundle loaded now that
  // holds it (in the order of the bundles' names), read through that
  // bundle's cache; null when none does. Nothing is loaded for it.
  AssetPtr FindLoadedAsset(const std::string& assetName, const std::string& kind);
  // The UI root's table lookup (type, id) -> row or null; set by the UI layer.
  using UIConfigLookup = std::function<std::shared_ptr<const UIABConfigClass>(int type, int id)>;
  static void SetUIConfigLookup(UIConfigLookup lookup);
  // Whether the lookup has a row for (type, id), the row LoadSprite would
  // load; true when no lookup is set, for then nobody can tell. A missing row
  // is logged by the lookup, as LoadSprite's is.
  static bool HasUIConfig(int type, int id);
  bool IsLoadingAB() const;
  bool CheckAndListenLoadFinish(std::function<void()> listener);

  // Release.
  void ReleaseResource(const std::string& name, const std::string& holder);
  void RemoveAssetBundle(const std::string& name);
  void DelayRemoveAssetBundle(const std::shared_ptr<LoadedAB>& ab);
  bool CheckInDelayRemoveList(const LoadedAB* ab) const;
  void CheckDelayRemoveAB();
  void ReleaseDependenceOnChangeScene();
  void AssetBundleModuleReset();

  // The per-frame step: hosted routines, downloads, bundle loads, asset loads.
  void Update();

  // Inspection (tests, benchmarks).
  const std::map<std::string, std::shared_ptr<LoadedAB>>& loadedBundles() const { return LoadedBundles; }
  std::size_t pendingBundleLoads() const { return BundleLoadRequests.size(); }
  bool bundleLoadPending(const std::string& name) const {
    for (const auto& r : BundleLoadRequests)
      if (r.first == name) return true;
    return false;
  }
  std::size_t pendingAssetLoads() const { return AssetLoads.size(); }
  std::size_t startedAssetLoads() const;
  std::size_t downloadTasks() const { return DownloadTasks.size(); }
  const std::map<std::string, std::shared_ptr<BundleDownloadTask>>& downloadTaskTable() const {
    return DownloadTasks;
  }
  const std::vector<std::shared_ptr<LoadedAB>>& delayRemoveList() const { return DelayRemoveList; }
  const std::vector<std::string>& bundlesWithVariant() const { return BundlesWithVariant; }

  static constexpr int kMaxAssetLoadsInFlight = 50;
  // The start-up preload opens at most this many script bundles a frame, and
  // starts no further one in a frame once that much time has gone on them.
  static constexpr int kPreloadBundlesPerFrame = 4;
  static constexpr double kPreloadSecondsPerFrame = 0.002;
  // How deep the dependencies of a requested bundle may go; real chains are
  // a few levels deep.
  static constexpr int kMaxDependencyDepth = 256;

  ~AssetBundleModule();

 private:
  AssetBundleModule();
  // Once a frame, before the objects' updates: work under way whose host
  // object a script destroyed gets the object again, so that it ends.
  void KeepHostWhileWorking();
  void OnManifestBundleLoaded(LoadedAB* ab);
  // Requests the bundle's dependencies and returns those requested, which its
  // load waits for. Empty names, and those that lead back to a bundle whose
  // dependencies are being requested (a cycle), are logged and left out. A
  // dependency that would have to be loaded past kMaxDependencyDepth levels
  // is returned unrequested, so that the loads above it fail.
  std::vector<std::string> LoadDependencies(const std::string& name);
  void RequestBundleLoad(const std::string& name, const std::string& holder, LoadedABType type,
                         const AssetBundleLoadCallBack& cb);
  void UpdateDownloads();
  // Logs the one line of a download a full disk stopped and keeps the retry
  // box's text: the folder, the room the rest of the patch needs, the room free.
  void ReportNoSpace(const BundleDownloadTask& task, const std::string& name);
  void UpdateAssetBundleLoad();
  void UpdateAssetLoads();
  void CheckLoadFinishListener();
  void LogScriptStack();
  // A synchronous read that answers none gives back the hold its lookup
  // took: its caller, holding nothing, never releases it.
  void GiveBackHold(const std::string& name, const std::string& holder);
  // Reports, once for each table, a table that lacks a column the client reads.
  void CheckTableColumns(const std::string& name, const std::optional<std::string>& bytes);

  std::map<std::string, std::shared_ptr<LoadedAB>> LoadedBundles;
  // The bundles whose dependencies are being requested, outermost first.
  std::vector<std::string> requestingDependencies_;
  // Pending bundle loads in the order they were requested.
  std::vector<std::pair<std::string, std::shared_ptr<AssetBundleLoadRequest>>> BundleLoadRequests;
  std::map<std::string, std::shared_ptr<AssetLoad>> AssetLoads;
  // The same loads in insertion order (the order in which they are started).
  std::vector<std::pair<std::string, std::shared_ptr<AssetLoad>>> AssetLoadOrder;
  std::map<std::string, std::shared_ptr<BundleDownloadTask>> DownloadTasks;
  std::vector<std::shared_ptr<LoadedAB>> DelayRemoveList;
  std::string SavedLanguageName;
  std::shared_ptr<AssetBundleManifest> manifest_;
  std::string VariantNames[2] = {"", ""};
  std::string DefaultVariantNames[2] = {"main", ""};
  std::vector<std::string> BundlesWithVariant;
  std::function<void()> LoadFinishListener;
  bool DownloadFailed = false;
  // The failure is a full disk: the retry box says so (and what room the
  // rest of the patch needs) instead of asking to retry the network.
  std::string noSpaceText_;
  // The text of the retry box asked for since the failure, while it is
  // asked: a box that stands is not asked for again at every frame.
  std::string retryBoxText_;
  bool retryBoxAsked_ = false;
  // The module's routines; they stop when the module goes.
  engine::RoutineRunner routines_{"AssetBundleModule"};
  // The pause before failed downloads are tried again unasked (no box came).
  engine::RoutineHandle unaskedRetry_;
  // The start-up preloads' requests of script bundles, made over frames;
  // a reset ends them with the requests they made.
  std::vector<engine::RoutineHandle> preloadRequests_;
  engine::Routine RetryDownloadsUnasked();
  // The engine's frame hook of KeepHostWhileWorking.
  int hostWatch_ = 0;

  AssetBundleLoadRequest* FindRequest(const std::string& name);
  // RemapVariantName into `out`, whose room is reused.
  void RemapVariantNameInto(std::string_view name, std::string& out) const;
  // Whether every bundle the manifest has the name depend on is loaded.
  bool DependenciesLoaded(const std::string& name);
  // Buffers of the release and of the dependency lookup, kept with their room.
  std::string releaseName_;
  std::string depName_;
  std::vector<const std::string*> depWalk_;
  std::vector<std::string> checkedTables_;
};

// The engine's real time since start-up, in seconds (small whatever the
// machine's uptime, so that a float keeps fractions of a second).
double RealTimeSinceStartup();

}  // namespace assets
