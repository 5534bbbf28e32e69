/*
 * Holds one file-wide reference to the host that steps the bundle module each frame. Ensure fills
 * it by reuse, search or creation, and Update checks itself against it before passing the frame
 * on.
 */
#include "assets/asset_bundle_module_host.h"

#include "assets/asset_bundle_module.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"

namespace assets {

namespace {
// Reads as null once the host's object is gone, which lets Ensure find or make another.
engine::Ref<AssetBundleModuleHost> current;

[[maybe_unused]] const engine::ResetRegistration kReset{"assets::AssetBundleModuleHost", engine::reset_rank::kAssets,
                                                        [] { current = {}; }};
}  // namespace

AssetBundleModuleHost* AssetBundleModuleHost::Current() { return current.get(); }

AssetBundleModuleHost* AssetBundleModuleHost::Ensure(bool* made) {
  if (made) *made = false;
  if (AssetBundleModuleHost* held = current.get()) return held;
  // An object of that name without the component is passed over, and a new one is made.
  if (engine::GameObject* found = engine::GameObject::Find(kObjectName))
    if (auto* host = found->GetComponent<AssetBundleModuleHost>()) {
      current = engine::Ref<AssetBundleModuleHost>(host);
      return host;
    }
  engine::GameObject* go = engine::GameObject::Create(std::string(kObjectName));
  auto* host = go->AddComponent<AssetBundleModuleHost>();
  // Without this a scene change would destroy the host and end the module's frame steps.
  engine::Object::DontDestroyOnLoad(go);
  current = engine::Ref<AssetBundleModuleHost>(host);
  if (made) *made = true;
  return host;
}

void AssetBundleModuleHost::Update() {
  // Only the host in use drives the module: a second object of that name
  // made by hand does not step it twice.
  if (current.get() != this) return;
  if (AssetBundleModule* m = AssetBundleModule::GetInst()) m->Update();
}

}  // namespace assets
