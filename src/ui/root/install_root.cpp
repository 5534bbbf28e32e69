/*
 * Fills the hooks through which the tween, panel, resource and bundle code reach the UI root. Each
 * hook asks UIManager when it runs instead of keeping a pointer, and those that need the root
 * object return null or do nothing when there is none.
 */
#include "ui/root/install_root.h"

#include "assets/asset_bundle_module.h"
#include "assets/resource_manager.h"
#include "engine/objects/component_registry.h"
#include "engine/input/input_module.h"
#include "script/panel_manager.h"
#include "ui/root/ui_manager.h"
#include "ui/tween/ui_root_access.h"

namespace ui {

namespace {
// What the tweens read of the root (they sit below it).
class TweenRootAccess : public UiRootAccess {
 public:
  float ScreenWidthScale() override { return UIManager::ScreenWidthScale(); }
  float ScreenHeightScale() override { return UIManager::ScreenHeightScale(); }
  engine::Camera* UICamera() override {
    UIManager* root = UIManager::GetInst();
    return root ? root->UICamera() : nullptr;
  }
};
}  // namespace

void InstallUiRoot() {
  // Registered by address, so it is static and outlives this call.
  static TweenRootAccess tweenAccess;
  UiRootAccess::Set(&tweenAccess);
  // The first hook drops the result: it is called only for what GetInst does.
  script::PanelManager::SetUiRoot([] { UIManager::GetInst(); },
                                  []() -> engine::Camera* {
                                    UIManager* root = UIManager::GetInst();
                                    return root ? root->UICamera() : nullptr;
                                  });
  assets::ResourceManager::hooks().loadUIConfig = [] {
    if (UIManager* root = UIManager::GetInst()) root->LoadUIConfig();
  };
  assets::AssetBundleModule::SetUIConfigLookup([](int type, int id) -> std::shared_ptr<const assets::UIABConfigClass> {
    UIManager* root = UIManager::GetInst();
    return root ? root->GetUIConfig(type, id) : nullptr;
  });
  // The lookup keeps a repeated call from registering the type twice.
  if (!engine::ComponentRegistry::Find(typeid(engine::StandaloneInputModule)))
    engine::ComponentRegistry::Register<engine::StandaloneInputModule>("StandaloneInputModule");
}

}  // namespace ui
