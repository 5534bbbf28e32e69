/*
 * Serves a bundle's assets through a cache and decides from the list of holders when the bundle
 * may go. Synchronous reads fill the cache directly, while asynchronous ones fill it from a relay
 * callback when the load reports. Adding and removing holders must be paired. When the last holder
 * leaves, the record is either removed from the module at once or handed to its delayed-removal
 * list. Unloading then releases this bundle's hold on its direct dependencies, which may set off
 * the same decision in them.
 */
#include "assets/loaded_ab.h"

#include <algorithm>

#include "assets/asset_bundle_module.h"
#include "assets/asset_load.h"
#include "assets/bundle.h"
#include "assets/file_util.h"
#include "assets/upper_layers.h"
#include "engine/resources/asset.h"
#include "engine/core/debug.h"
#include "engine/core/kept_string.h"

namespace assets {

using engine::Debug;

LoadedAB::LoadedAB(std::shared_ptr<Bundle> bundle, const std::string& holder, LoadedABType type)
    : Type(type), Bundle_(std::move(bundle)) {
  name = Bundle_ ? Bundle_->name() : std::string();
  AddDependenciesBy(holder);
  // With another bundle as holder the root token is added as well, so the end of that bundle alone
  // does not release this one; the token stays until RemoveRootReference.
  if (Type == LoadedABType::RELEASE_ROOT_ON_CHANGE_SCENE && holder != kRootReference)
    AddDependenciesBy(kRootReference);
}

void LoadedAB::CacheAsset(const std::string& key, const AssetPtr& obj) {
  // The first asset under a key stays: if GetAsset caches an entry while an asynchronous load of
  // it is pending, the relay's later call changes nothing.
  if (!AssetCache.count(key)) AssetCache.emplace(key, obj);
}

// Assets are kept under the lower-cased name of the entry they were read
// from, so that a request of one kind never gets an asset of another kind
// that shares its bare name.
AssetPtr LoadedAB::GetAsset(const std::string& assetName, const std::string& kind) {
  const std::string* entry = Bundle_ ? Bundle_->EntryKey(ToLower(assetName), kind) : nullptr;
  if (!entry) return nullptr;
  const std::string key = *entry;
  auto it = AssetCache.find(key);
  if (it != AssetCache.end()) return it->second;
  AssetPtr obj = Bundle_->LoadAsset(key, kind);
  // A failed read is not cached, so the next request tries the bundle again.
  if (obj && obj->IsAlive()) CacheAsset(key, obj);
  return obj;
}

bool LoadedAB::hasCached(const std::string& lowerName) const {
  const std::string* entry = Bundle_ ? Bundle_->EntryKey(lowerName) : nullptr;
  return AssetCache.count(entry ? *entry : lowerName) != 0;
}

std::shared_ptr<AssetLoad> LoadedAB::GetAssetAsync(std::string_view assetName, const AssetLoadCallBack& cb,
                                                   std::string_view kind) {
  engine::KeptString lower;
  ToLowerInto(assetName, lower.str());
  // No entry of the name and kind: the load finds none, in its turn.
  const std::string* entry = Bundle_ ? Bundle_->EntryKey(lower.str(), kind) : nullptr;
  auto it = entry ? AssetCache.find(*entry) : AssetCache.end();
  if (it != AssetCache.end()) {
    // Held: a target may unload this record, and its cache with it.
    const AssetPtr cached = it->second;
    cb(cached);
    return nullptr;
  }
  std::string key = entry ? *entry : lower.str();
  // The relay caches the asset in this record (if it still exists) and then
  // calls the caller back.
  std::weak_ptr<LoadedAB> owner = weak_from_this();
  // The weak pointer lets the record go while the load is pending; the asset is then passed on
  // without being cached. The caller is told of a null result too.
  AssetLoadCallBack relay([owner, key, cb](const AssetPtr& asset) {
    if (asset && asset->IsAlive())
      if (auto o = owner.lock()) o->CacheAsset(key, asset);
    cb(asset);
  });
  return std::make_shared<AssetLoad>(key, Bundle_, std::string(kind), relay);
}

void LoadedAB::LoadAllAssets() {
  if (!Bundle_) return;
  for (const std::string& n : Bundle_->GetAllAssetNames()) GetAsset(n);
}

void LoadedAB::AddDependenciesBy(const std::string& holder) {
  if (Type == LoadedABType::RESIDENT) return;
  if (holder == kRootReference) {
    if (std::find(DependenciesBy.begin(), DependenciesBy.end(), holder) == DependenciesBy.end())
      DependenciesBy.push_back(holder);
    // The token is listed once and its holds are counted: two root adds give one token and a count
    // of 2, the first removal stops at 1, and the second reaches 0 and erases the token.
    if (Type != LoadedABType::RELEASE_ROOT_ON_CHANGE_SCENE) ++RootRefCount;
    return;
  }
  if (std::find(DependenciesBy.begin(), DependenciesBy.end(), holder) != DependenciesBy.end())
    Debug::LogError("[AddDependenciesBy]already have this dependencies by, bundle:" + name +
                    ", dependencies by:" + holder);
  if (!holder.empty())
    DependenciesBy.push_back(holder);
  else
    Debug::LogError("[AddDependenciesBy]_sDependenciesBy is empty:" + name);
}

void LoadedAB::AddRequesterHold(const std::string& holder, LoadedABType asked) {
  // Set before the hold is added, because AddDependenciesBy reads Type: a root hold of this kind
  // is listed but not counted.
  if (asked == LoadedABType::RELEASE_ROOT_ON_CHANGE_SCENE) Type = asked;
  AddDependenciesBy(holder);
}

void LoadedAB::RemoveDependenciesBy(const std::string& holder) {
  if (Type == LoadedABType::RESIDENT) return;
  if (Type == LoadedABType::RELEASE_ROOT_ON_CHANGE_SCENE && holder == kRootReference) return;
  if (holder == kRootReference) {
    // The count never drops below zero: a release without a matching hold
    // only takes the token out of the list.
    if (RootRefCount > 0) --RootRefCount;
    if (RootRefCount > 0) return;
    auto it = std::find(DependenciesBy.begin(), DependenciesBy.end(), holder);
    if (it != DependenciesBy.end()) DependenciesBy.erase(it);
  } else {
    auto it = std::find(DependenciesBy.begin(), DependenciesBy.end(), holder);
    if (it != DependenciesBy.end())
      DependenciesBy.erase(it);
    else
      Debug::LogError("[RemoveDependecciesBy]no this dependencies by, bundle:" + name + ", dependencies by:" + holder);
  }
  if (!DependenciesBy.empty()) return;
  AssetBundleModule* m = AssetBundleModule::GetInst();
  if (!m) return;
  bool scene = Bundle_ && Bundle_->isStreamedSceneAssetBundle();
  if (!scene) {
    IScenesLayer* scenes = GetUpperLayers().scenes;
    bool gc = scenes && scenes->IsGCInThisLoading();
    // Unless the mode is immediate and this loading collects garbage, the record waits: released
    // at 100 s, it gets a deadline of 115 s. Streamed scene bundles skip this wait.
    if (AssetBundleModule::ReleaseMode() == AssetBundleReleaseMode::DELAY || !gc) {
      DelayRemoveTime = static_cast<float>(RealTimeSinceStartup()) + kDelayRemoveTime;
      m->DelayRemoveAssetBundle(shared_from_this());
      return;
    }
    // A record already in the delay list is left for that list to remove, with its deadline
    // brought down to 0.
    if (m->CheckInDelayRemoveList(this)) {
      DelayRemoveTime = 0;
      return;
    }
  }
  auto keep = shared_from_this();  // the removal drops the module's reference
  m->RemoveAssetBundle(name);
}

void LoadedAB::RemoveRootReference() {
  if (Type != LoadedABType::RELEASE_ROOT_ON_CHANGE_SCENE)
    Debug::LogError("[RemoveRootReference]this LoadedAB is not RELEASE_ROOT_ON_CHANGE_SCENE type,name:" + name);
  // The type must change first, since RemoveDependenciesBy ignores the root token while the old
  // type stands.
  Type = LoadedABType::UNLOAD_BY_DEPENDENCES;
  RemoveDependenciesBy(kRootReference);
}

void LoadedAB::Unload(bool skipDependencies) {
  AssetBundleModule* m = AssetBundleModule::GetInst();
  if (!skipDependencies && m && m->AssetBundleManifestObject()) {
    for (const auto& d : m->AssetBundleManifestObject()->GetDirectDependencies(name)) {
      // Records are looked up by the remapped variant name, while the hold to drop is listed under
      // this bundle's own name.
      std::string dep = m->RemapVariantName(d);
      if (auto rec = m->LoadedRecord(dep)) rec->RemoveDependenciesBy(name);
    }
  }
  AssetCache.clear();
  DependenciesBy.clear();
  if (Bundle_ && !Bundle_->unloaded()) Bundle_->Unload(UnloadMode);
}

}  // namespace assets
