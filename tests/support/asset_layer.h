#pragma once
// The resource layer as the client wires it, for suites that load panels and
// bundles through it: singletons and hooks back to their defaults, then the
// frame hooks and script services installed (once per process, as the
// client does).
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
  static const bool wired = [] {
    assets::InstallAssetFrameHooks();
    assets::InstallScriptServices();
    return true;
  }();
  (void)wired;
}

}  // namespace test_support
