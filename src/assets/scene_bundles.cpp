#include "assets/scene_bundles.h"

#include <algorithm>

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
  // The baked mesh beside it; one the index lists but that cannot be read
  // is attached empty, so that the load says so and leaves no mesh.
  const std::string meshName = name + std::string(kNavMeshAssetSuffix);
  const auto names = b->GetAllAssetNames();
  if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return ToLower(n) == ToLower(meshName); }))
    return asset->scene();
  auto mesh = std::dynamic_pointer_cast<engine::TextAsset>(b->LoadAsset(meshName, "navmesh"));
  const std::string_view bytes = mesh ? mesh->bytes() : std::string_view();
  return asset->scene()->WithNavMesh(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

void InstallSceneBundleSource() { engine::SceneManager::SetDescriptionSource(&FindLoadedScene); }

}  // namespace assets
