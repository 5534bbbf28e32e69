/*
 * Passes the core's asset requests on to the resource manager and the bundle module, looking each
 * up again at every call, so the adapter keeps no pointer or state of its own. With no bundle
 * module, the loading query answers false, resets and releases do nothing, and a prefab load gives
 * null.
 */
#include "assets/core_layer.h"

#include "assets/asset_bundle_module.h"
#include "assets/resource_manager.h"

namespace assets {

namespace {
class Layer final : public core::IAssetLayer {
 public:
  core::IResourceManager* Resources() override { return ResourceManager::GetInst(); }
  bool IsLoadingBundle() override {
    AssetBundleModule* m = AssetBundleModule::GetInst();
    return m && m->IsLoadingAB();
  }
  void ResetBundles() override {
    if (AssetBundleModule* m = AssetBundleModule::GetInst()) m->AssetBundleModuleReset();
  }
  void ResetResourceTables() override { ResourceManager::Reset(); }
  engine::GameObject* LoadPrefabSync(const std::string& bundle, const std::string& user) override {
    AssetBundleModule* m = AssetBundleModule::GetInst();
    if (!m) return nullptr;
    return ResourceManager::PrototypeOf(m->LoadPrefabSync(bundle, user));
  }
  void ReleaseBundle(const std::string& bundle, const std::string& user) override {
    if (AssetBundleModule* m = AssetBundleModule::GetInst()) m->ReleaseResource(bundle, user);
  }
};
}  // namespace

// Built on the first call, so callers need not care about static initialisation order.
core::IAssetLayer& CoreLayer() {
  static Layer layer;
  return layer;
}

}  // namespace assets
