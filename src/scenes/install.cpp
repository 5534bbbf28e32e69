/*
 * Connects the scene layer to the loading components, the script binders, the asset system and the
 * scheduler's source for the device's memory level.
 */
#include "scenes/install.h"

#include "assets/upper_layers.h"
#include "engine/core/resets.h"
#include "scenes/lua_bindings.h"
#include "scenes/ui_loading_update.h"
#include "script/lua_manager.h"

namespace scenes {

namespace {

// Released bundles go at once while a switch collects garbage.
class AssetsLayer final : public assets::IScenesLayer {
 public:
  bool IsGCInThisLoading() override { return SceneSchedulerNative::IsGCInThisLoading(); }
};

}  // namespace

void InstallScenes(std::function<DeviceLevel()> memoryLevel) {
  RegisterLoadingComponents();
  static engine::OncePerWorld bound;
  bound([] {
    script::LuaManager::AddBinder(&BindScenes);
  });
  // Static because the asset system is handed a plain pointer to it, which must stay valid after
  // this call returns.
  static AssetsLayer assetsLayer;
  assets::GetUpperLayers().scenes = &assetsLayer;
  SceneSchedulerNative::SetMemoryLevelSource(std::move(memoryLevel));
}

}  // namespace scenes
