#pragma once
// The resource layer as the client wires it, for suites that load panels and
// bundles through it: singletons and hooks back to their defaults, then the
// frame hooks (added once per process, as the client does) and the script
// services installed. Suites that reset the whole world with
// engine::ResetWorld() call this after it, to wire the layer again.
#include "assets/asset_bundle_module.h"
#include "assets/bundle_load_manager.h"
#include "assets/resource_manager.h"
#include "assets/lua_bindings.h"
#include "script/panel_manager.h"

namespace test_support {

inline void ResetAssetLayer() {
  script::PanelManager::ResetForTests();
  assets::AssetBundleModule::ResetHooks();
  assets::ResourceManager::DestroyInst();
  assets::ResourceManager::ResetHooks();
  assets::BundleLoadManager::DestroyInst();
  assets::InstallAssetFrameHooks();
  assets::InstallScriptServices();
}

}  // namespace test_support
