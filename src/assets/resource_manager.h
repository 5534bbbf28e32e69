#pragma once
// The service through which the game manager, panels and scripts reach
// resources: the start-up gate (LoadResource with ResourceLoadOk and
// ResourceLoading), template loads under request ids with a count of
// requests per template, pools made from templates, preload lists,
// configuration and script file reads, and the resource version.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_bundle_module.h"
#include "core/services.h"
#include "engine/core/pool_function.h"
#include "engine/resources/resources.h"

namespace engine {
class GameObject;
}
namespace core {
class GameObjectPool;
class PoolModule;
class PoolCtrl;
}  // namespace core

namespace assets {

struct PreloadRecord {
  std::int32_t count = 0;
  float time = 0;
  bool cache = false;
  bool isPool = false;
  // A pool was made for the record's requests (it may have gone since).
  bool poolMade = false;
};

class ResourceManager : public core::IResourceManager {
 public:
  // A waiting load: gets the template (engine::TemplateAsset) or nullptr.
  // Its captures live in the callbacks' pool (engine::PoolFunction).
  using LoadCallback = engine::PoolFunction<void(const AssetPtr&)>;
  using PoolCallback = engine::PoolFunction<void(core::GameObjectPool*)>;

  struct Hooks {
    // Reads the UI root's panel tables once the start-up bundles are loaded.
    std::function<void()> loadUIConfig;
    // Drop what upper layers keep from the configuration and asset bundles
    // (the dialogue table and its rows, the sorting controllers' panel
    // table, the emoji index, the audio manager's effect clips), with the
    // resource tables in Reset: after a patch the next read takes the new
    // bundles' contents. One entry per owner, by its name: an owner that
    // installs again replaces its own.
    std::map<std::string, std::function<void()>> resetTables;
    std::function<core::PoolModule*()> poolModule;   // the "PoolModule" game module
    // Parent of pooled instances: the battle's actor root for ACTOR, else
    // the skill root. Default: kept-across-scenes objects of those names.
    std::function<engine::GameObject*(PoolRootType)> poolRoot;
    // Initialiser of each new pooled clone (timeline preload of battle objects).
    std::function<void(engine::GameObject*)> initPooledClone;
    // The battle layer's actor controller of a clone: takes the clone's
    // controller or adds one, and initialises it with the formation and
    // force ids. Without it no actor controller can be made.
    std::function<core::PoolCtrl*(engine::GameObject* clone, int formationId, int forceId)> actorCtrl;
  };
  static Hooks& hooks();
  static void ResetHooks();

  static ResourceManager* GetInst();
  static void DestroyInst();

  // Start-up gate. A request made while the start-up runs is called back
  // when it ends, after the request that started it.
  void LoadResource(std::function<void()> onLoaded) override;
  bool ResourceLoadOk() const override { return resourceLoadOk_; }
  void SetResourceLoadOk(bool v) { resourceLoadOk_ = v; }
  bool ResourceLoading() const { return resourceLoading_; }
  void SetResourceLoading(bool v) { resourceLoading_ = v; }
  static void Reset();
  static std::string GetResourceSaveVersion();
  static std::string GetResourceSaveLastVersion();

  // Templates and the load-callback registry.
  static int LoadPrefabAsync(const std::string& name, LoadCallback cb);
  static void CloseCallBack(int id);
  static void ReleaseResource(const std::string& name);
  static AssetPtr LoadPrefabSync(const std::string& name);
  static AssetPtr LoadPrefabFromResource(const std::string& path);
  // An object of type T from the built-in resources, or null.
  template <class T>
  static std::shared_ptr<T> LoadFromLocalRes(const std::string& path) {
    auto a = engine::Resources::Load<T>(path);
    return a && a->IsAlive() ? a : nullptr;
  }
  // The object of type T at the index among all objects of that type at a
  // built-in resource path (the asset at the path itself, then the files of
  // the folder at the path in name order), or null when the index is
  // negative or at or past the end.
  template <class T>
  static std::shared_ptr<T> LoadAllFromLocalRes(const std::string& path, int index) {
    if (index < 0) return nullptr;
    int seen = 0;
    for (const std::string& p : LocalResPaths(path)) {
      auto a = LoadFromLocalRes<T>(p);
      if (a && seen++ == index) return a;
    }
    return nullptr;
  }
  // The resource paths at a built-in resource path: the path itself, then
  // "path/<name>" for each file of the folder at the path, in name order.
  static std::vector<std::string> LocalResPaths(const std::string& path);
  static bool CheckAndListenLoadFinish(std::function<void()> listener);
  static void PreloadLog() {}
  // `name` is the template the load finishes with (OnLoadFinish's name).
  static int RegisterCallBack(LoadCallback cb, std::string_view name = {});
  static void OnLoadFinish(int id, std::string_view name, const AssetPtr& loaded);
  // A request of the name counted back: the last one removes the record, its
  // pool and (unless `alreadyGiven`) the bundle's hold.
  static void ReleaseCounted(const std::string& name, bool alreadyGiven);

  // Pools and preload lists.
  static int LoadPrefabAsyncAndCreatePool(const std::string& name, PoolCallback cb, PoolRootType root, bool keep);
  static int LoadPrefabAsyncAndCreatePool(const std::string& name, PoolCallback cb) {
    return LoadPrefabAsyncAndCreatePool(name, std::move(cb), PoolRootType::OTHER, false);
  }
  // (name, root type) entries, in the order the table yields them; a root
  // value other than ACTOR puts its pool under the skill root.
  void PreloadPrefabListAsync(const std::vector<std::pair<std::string, int>>& table, PoolCallback cb);
  // Releases each name that has a pool, and each whose pool was made for its
  // requests and has gone since (cleared by the battle's teardown or by the
  // pool module): those requests would otherwise hold the record and the
  // bundle for good. Other names are skipped.
  void ClearPoolByList(const std::vector<std::string>& names);
  void Print();

  // Actor controllers on pooled clones of a template.
  using ActorCallback = std::function<void(core::PoolCtrl*)>;
  static core::PoolCtrl* LoadPrefabSyncAndCreateActorCtrl(int formationId, int forceId, float x, float y, float z,
                                                          float dirX, float dirZ, const std::string& templateName,
                                                          int scalePercent);
  static int LoadPrefabAsyncAndCreateActorCtrl(int formationId, int forceId, float x, float y, float z, float dirX,
                                               float dirZ, const std::string& templateName, int scalePercent,
                                               ActorCallback cb);

  // Configuration and script files (already-loaded bundles only).
  static std::optional<std::string> LoadMultiVersionConfigBytes(const std::string& name);
  static std::optional<std::string> LoadMultiLngConfigBytes(const std::string& name);
  static std::optional<std::string> LoadMultiVersionConfig(const std::string& name);
  // Raises std::runtime_error when the file is missing.
  static std::string LoadMultiLngConfig(const std::string& name);
  static std::optional<std::string> LoadConfig(const std::string& name);
  static std::optional<std::string> LoadConfigFile(const std::string& name, const std::string& ext);
  static std::string LoadFile(const std::string& name, const std::string& ext);
  static std::string GetConfigFileMD5(const std::string& name);
  static std::optional<std::string> LoadLuaFile(const std::string& name);
  static std::string GetConfigVariantName();

  // Inspection.
  static const std::map<std::string, PreloadRecord>& PreloadDict();
  static std::size_t PendingCallbacks();

  // The template's prototype object for the pool module and other callers
  // that clone live objects: made once per template asset, inactive, kept
  // across scene loads, destroyed with the template.
  static engine::GameObject* PrototypeOf(const AssetPtr& templateAsset);

 private:
  ResourceManager() = default;
  bool resourceLoadOk_ = false;
  bool resourceLoading_ = false;
  // Requests made while the start-up runs: called back when it ends.
  std::vector<std::function<void()>> waiting_;
};

// Registers the asset layer with the core (core::IAssetLayer: the resource
// manager, bundle loading state and resets, template loads for pools).
void InstallCoreServices();
// Runs the bundle load manager's accounting after each frame's LateUpdates
// (the bundle module runs in the Update of its own scene object), and offers
// the scenes of loaded scene bundles to the engine's scene manager
// (scene_bundles.h). Idempotent.
void InstallAssetFrameHooks();

}  // namespace assets
