#pragma once
// The record of one loaded resource bundle: its asset cache, who holds it
// (the bundles that depend on it and the game itself through the root
// token), and its unloading, which cascades down its dependencies.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assets/loaded_ab_type.h"

namespace assets {

class Bundle;
class AssetLoad;

inline constexpr const char* kRootReference = "_KyrelRoot";
inline constexpr float kDelayRemoveTime = 15.0f;

class LoadedAB : public std::enable_shared_from_this<LoadedAB> {
 public:
  LoadedAB(std::shared_ptr<Bundle> bundle, const std::string& holder, LoadedABType type);

  std::string name;
  LoadedABType Type;
  float DelayRemoveTime = 0;
  bool UnloadMode = true;

  // Cached asset, else a synchronous read that is cached when it succeeds.
  // `kind` filters by bundle index kind when not empty, for a cached asset
  // too: each asset is kept under the entry it was read from.
  AssetPtr GetAsset(const std::string& assetName, const std::string& kind = {});
  // Calls back at once with a cached asset and returns null; else returns a
  // request that has not been started.
  std::shared_ptr<AssetLoad> GetAssetAsync(std::string_view assetName, const AssetLoadCallBack& cb,
                                           std::string_view kind = {});
  void LoadAllAssets();
  void AddDependenciesBy(const std::string& holder);
  // A requester's hold, with the kind it asked for: a picture's hold
  // (RELEASE_ROOT_ON_CHANGE_SCENE) lasts until the scene changes, not for good.
  void AddRequesterHold(const std::string& holder, LoadedABType asked);
  void RemoveDependenciesBy(const std::string& holder);
  bool IsNoDependenciesBy() const { return DependenciesBy.empty(); }
  void RemoveRootReference();
  void Unload(bool skipDependencies);

  // Inspection (tests, diagnostics).
  const std::vector<std::string>& dependenciesBy() const { return DependenciesBy; }
  int rootRefCount() const { return RootRefCount; }
  std::size_t cachedCount() const { return AssetCache.size(); }
  // Whether the asset a request of the name (of any kind) reads is kept.
  bool hasCached(const std::string& lowerName) const;
  const std::shared_ptr<Bundle>& bundle() const { return Bundle_; }

  void CacheAsset(const std::string& key, const AssetPtr& obj);

 private:
  std::map<std::string, AssetPtr> AssetCache;
  std::vector<std::string> DependenciesBy;
  int RootRefCount = 0;
  std::shared_ptr<Bundle> Bundle_;
};

}  // namespace assets
