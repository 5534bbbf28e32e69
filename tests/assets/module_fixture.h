/*
 * Packs small bundles into a temporary folder and drives the real bundle module over them. A test
 * describes its bundles to Pack, calls Init, starts loads, lets Settle run their frames and looks
 * at the outcome through Rec. Settle and Rec use the module's instance unchecked, so Init has to
 * come first.
 */
#pragma once
// A fixture with real bundle files in a temporary packaged-data folder, a
// fresh bundle module and a fake clock.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "assets/asset_bundle_module.h"
#include "assets/bundle.h"
#include "assets/test_util.h"
#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"

namespace assets_test {

struct BundleSpec {
  std::string name;
  std::vector<std::string> deps;
  std::vector<std::pair<std::string, std::string>> assets;  // name, kind ("text" content = name)
  bool scene = false;
};

class ModuleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    engine::Application::SetDataPath(dir_.str("data"));
    engine::Application::SetPersistentDataPath(dir_.str("persist"));
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
    assets::AssetBundleModule::SetReleaseMode(assets::AssetBundleReleaseMode::IMMEDIATELY);
  }
  void TearDown() override { engine::ResetWorld(); }

  // Writes the bundles and their manifest into the packaged folder.
  void Pack(const std::vector<BundleSpec>& specs, bool writeFiles = true) {
    assets::AssetBundleManifest m;
    for (const auto& s : specs) {
      m.AddBundle(s.name, s.deps);
      if (!writeFiles) continue;
      assets::BundleWriter w(s.name, s.scene);
      // A text asset "Main.lua.bytes" holds "content of Main.lua.bytes", a sprite holds "{}", and
      // any other kind, such as template "tpl", holds {"name":"tpl"}.
      for (const auto& [a, kind] : s.assets)
        w.AddAsset(a, kind, kind == "text" ? "content of " + a : (kind == "sprite" ? "{}" : "{\"name\":\"" + a + "\"}"));
      ASSERT_TRUE(w.Write(dir_.str("data/Android/" + s.name)));
    }
    // Written even when writeFiles is false, which leaves bundles that the manifest lists but that
    // have no file.
    assets::BundleWriter mw("Android");
    mw.AddAsset("AssetBundleManifest", "manifest", m.ToJson());
    ASSERT_TRUE(mw.Write(dir_.str("data/Android/Android")));
  }

  assets::AssetBundleModule& Init() {
    assets::AssetBundleModule::Initialize();
    return *assets::AssetBundleModule::GetInst();
  }
  // Runs frames until nothing is loading (bounded).
  void Settle(int maxFrames = 20) {
    // Reaching maxFrames ends the loop without a failure, so loads may still be running
    // afterwards.
    auto* m = assets::AssetBundleModule::GetInst();
    for (int i = 0; i < maxFrames && m->IsLoadingAB(); ++i) m->Update();
  }
  std::shared_ptr<assets::LoadedAB> Rec(const std::string& n) {
    auto& l = assets::AssetBundleModule::GetInst()->loadedBundles();
    auto it = l.find(n);
    // The shared pointer keeps a record readable after the module drops it.
    return it == l.end() ? nullptr : it->second;
  }

  TempDir dir_;
  // Declared before scoped_, which is built from it and destroyed first.
  engine::ManualClock clock_{1000.0};
  engine::ScopedClock scoped_{clock_};
  engine::LogCapture log_;
};

}  // namespace assets_test
