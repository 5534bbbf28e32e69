#include "assets/scene_bundles.h"

#include "assets/asset_bundle_module.h"
#include "assets/bundle.h"
#include "assets/file_util.h"

namespace assets {

std::shared_ptr<const engine::SceneDescription> FindLoadedScene(const std::string& name) {
  AssetBundleModule* m = AssetBundleModule::GetInst();
  if (!m || name.empty()) return nullptr;
  // A scene bundle is named after its scene (variants renamed as the module does).
  auto it = m->loadedBundles().find(m->RemapVariantName(ToLower(name)));
  if (it == m->loadedBundles().end() || !it->second) return nullptr;
  const std::shared_ptr<Bundle>& b = it->second->bundle();
  if (!b || b->unloaded() || !b->isStreamedSceneAssetBundle()) return nullptr;
  auto asset = std::dynamic_pointer_cast<engine::SceneAsset>(b->LoadAsset(name, "scene"));
  // Asset names match in any case; scene names do not.
  if (!asset || asset->name() != name) return nullptr;
  return asset->scene();
}

void InstallSceneBundleSource() { engine::SceneManager::SetDescriptionSource(&FindLoadedScene); }

}  // namespace assets
