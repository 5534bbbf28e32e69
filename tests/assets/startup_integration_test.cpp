// The game manager's script start waits for the real ResourceLoadOk: the
// start-up sequence runs in engine frames over packed bundles, and the
// scripts it starts are read from those bundles.
#include <gtest/gtest.h>

#include "assets/asset_bundle_module.h"
#include "assets/bundle_load_manager.h"
#include "assets/bundle_packer.h"
#include "assets/resource_manager.h"
#include "assets/test_util.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/manager_types.h"
#include "core/services.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"

namespace {

// A script-state manager that reads every file through the resource manager.
class BundleReadingLua : public engine::Behaviour, public core::ILuaManager {
 public:
  bool InitStart() override {
    ++starts;
    return true;
  }
  void Close() override {}
  // Keeps the name and the text together in `ran`, so one comparison checks both which script was
  // asked for and what the bundles gave. A null result is recorded as `<missing>` instead of being
  // dereferenced.
  bool DoFile(std::string_view file) override {
    auto bytes = assets::ResourceManager::LoadLuaFile(std::string(file));
    ran.push_back(std::string(file) + "=" + (bytes ? *bytes : "<missing>"));
    return true;
  }
  void DoString(std::string_view) override {}
  // Calls go into the same list as files, in call order, so `ran` may hold entries such as `m.f`
  // after the scripts.
  void CallMethod(std::string_view m, std::string_view f) override { ran.push_back(std::string(m) + "." + std::string(f)); }
  int starts = 0;
  std::vector<std::string> ran;
};

}  // namespace

TEST(StartUpIntegrationTest, ScriptsStartFromBundlesOnlyOnceResourcesAreReady) {
  assets_test::TempDir dir;
  dir.Write("src/lua/PreLoad.lua", "-- preload");
  dir.Write("src/lua/Base/Game_C.lua", "-- game");
  dir.Write("src/lua/Base/EventManager.lua", "-- events");
  // The `en` here is what the language check at the end expects back, so the two must change
  // together.
  dir.Write("src/config/ui/LanguageType.json", R"([{"language_name":"English","variant_name":"en"}])");
  assets::PackOptions o;
  o.outDir = dir.str("data");
  // Scripts are asked for by their path below this root without the extension:
  // `src/lua/Base/Game_C.lua` is read as `Base/Game_C`.
  o.scriptRoots = {dir.str("src/lua")};
  o.configRoots = {{dir.str("src/config"), ""}};
  ASSERT_TRUE(assets::PackBundles(o).ok);

  engine::ResetWorld();
  engine::Application::SetPlatform(engine::RuntimePlatform::Android);
  // Must name the folder the packer wrote to, `o.outDir`.
  engine::Application::SetDataPath(dir.str("data"));
  engine::Application::SetPersistentDataPath(dir.str("persist"));
  engine::LogCapture log;
  assets::InstallCoreServices();
  assets::InstallAssetFrameHooks();

  engine::GameObject* host = engine::GameObject::Create("GameManager");
  auto* lua = host->AddComponent<BundleReadingLua>();
  // Registered before the game manager is added and initialised. The facade and the test share
  // this one component, so the counters can be read through `lua`.
  core::AppFacade::Instance().AddManager("LuaManager", lua);
  auto* gm = core::AppFacade::Instance().AddManager<core::GameManager>("GameManager");
  ASSERT_NE(gm, nullptr);
  gm->Init();
  EXPECT_FALSE(assets::ResourceManager::GetInst()->ResourceLoadOk());
  engine::Engine::Get().Step(1.0f / 60);
  EXPECT_EQ(lua->starts, 0);  // not before the bundles are in
  // Stops at the frame that starts the scripts. The limit of 30 turns a start that never comes
  // into a failed assertion below, not an endless loop.
  for (int i = 0; i < 30 && lua->starts == 0; ++i) engine::Engine::Get().Step(1.0f / 60);
  ASSERT_EQ(lua->starts, 1);
  EXPECT_TRUE(assets::ResourceManager::GetInst()->ResourceLoadOk());
  EXPECT_TRUE(assets::BundleLoadManager::IsBundleInitOk());
  // At least two, because later files and method calls may add entries; only the first two have a
  // fixed place.
  ASSERT_GE(lua->ran.size(), 2u);
  EXPECT_EQ(lua->ran[0], "PreLoad=-- preload");
  EXPECT_EQ(lua->ran[1], "Base/Game_C=-- game");
  EXPECT_EQ(assets::AssetBundleModule::GetInst()->LanguageVariantName(), "en");

  engine::ResetWorld();
}
