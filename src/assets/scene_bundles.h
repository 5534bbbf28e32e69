#pragma once
// The scenes of the loaded scene bundles, offered to the engine's scene
// manager: once the bundle module holds the bundle of a scene, the engine
// can load that scene by name (engine::SceneManager::CanStreamedLevelBeLoaded,
// LoadSceneAsync).
#include <memory>
#include <string>
#include <string_view>

#include "engine/objects/scene.h"

namespace assets {

// The asset beside a scene in its bundle that holds the scene's baked
// navigation mesh: "<Scene>" + this ("Scenes_Town.navmesh.bytes").
inline constexpr std::string_view kNavMeshAssetSuffix = ".navmesh.bytes";

// The description of the scene of that name (exact case) in a loaded scene
// bundle, with the baked navigation mesh of the bundle attached, or null.
std::shared_ptr<const engine::SceneDescription> FindLoadedScene(const std::string& name);
// Makes the engine ask FindLoadedScene for the scenes it has not registered.
void InstallSceneBundleSource();

}  // namespace assets
