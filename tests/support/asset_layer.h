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
#include "engine/core/application.h"
#include "script/panel_manager.h"
#include "support/temp_dir.h"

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

// A device whose folders lie in `dir` (data/ and persist/) and whose bundles
// are read as the phone reads them and let go as soon as they are unused,
// with the resource layer wired again and its pools loading their templates
// from those bundles: the start of every suite that plays packed bundles.
inline void UsePackedBundles(const TempDir& dir) {
  engine::Application::SetPlatform(engine::RuntimePlatform::Android);
  engine::Application::SetDataPath(dir.str("data"));
  engine::Application::SetPersistentDataPath(dir.str("persist"));
  assets::AssetBundleModule::SetReleaseMode(assets::AssetBundleReleaseMode::IMMEDIATELY);
  ResetAssetLayer();
  assets::InstallCoreServices();
}

}  // namespace test_support
