// Scripts reach the resource manager through the binding layer, and the
// script loader reads script files from the script bundles.
#include "assets/lua_bindings.h"

#include <gtest/gtest.h>

#include "assets/module_fixture.h"
#include "assets/resource_manager.h"
#include "engine/engine.h"
#include "script/lua_bindings.h"
#include "lua/state.h"
#include "lua/stack.h"
#include "script/lua_loader.h"

using namespace assets;
using assets_test::ModuleFixture;

class ScriptWiringTest : public ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    engine::Engine::Reset();
    ResourceManager::DestroyInst();
    Pack({{"tpl", {}, {{"tpl", "template"}}},
          {"lua_config_ui", {}, {{"UIPanelConfig.json.bytes", "text"}}},
          {"lua", {}, {{"Main.lua.bytes", "text"}}},
          {"lua_base", {}, {{"Game_C.lua.bytes", "text"}}}});
    auto& m = Init();
    for (const char* b : {"lua", "lua_base", "lua_config_ui"}) m.LoadBundleAsync(b, kRootReference, LoadedABType::RESIDENT, {});
    Settle();
  }
  void TearDown() override {
    ResourceManager::DestroyInst();
    engine::Engine::Reset();
    ModuleFixture::TearDown();
  }
};

TEST_F(ScriptWiringTest, ScriptsCallTheResourceManager) {
  lua::State state;
  script::BindScriptBridge(state);
  BindAssets(state);
  lua::PushBorrowed(state.L(), ResourceManager::GetInst());
  lua_setglobal(state.L(), "rm");
  ASSERT_TRUE(state.DoString(R"(
    cfg = rm:LoadConfig("ui/UIPanelConfig")
    md5 = rm:GetConfigFileMD5("ui/UIPanelConfig")
    missingOk = pcall(function() return rm:LoadMultiLngConfig("ui/Missing") end)
    id1 = rm:LoadPrefabAsync("tpl", function(go) gotTemplate = go ~= nil end)
    id2 = rm:LoadPrefabAsync("tpl", nil)
  )"));
  Settle();
  EXPECT_EQ(state.GetGlobal("cfg").AsString(), "content of UIPanelConfig.json.bytes");
  EXPECT_EQ(state.GetGlobal("md5").AsString().size(), 32u);
  EXPECT_FALSE(state.GetGlobal("missingOk").AsBool());
  EXPECT_EQ(state.GetGlobal("id1").AsNumber(), 1);
  EXPECT_EQ(state.GetGlobal("id2").AsNumber(), 2);
  EXPECT_TRUE(state.GetGlobal("gotTemplate").AsBool());
  EXPECT_EQ(ResourceManager::PreloadDict().at("tpl").count, 2);
}

TEST_F(ScriptWiringTest, TheScriptLoaderReadsFromTheScriptBundles) {
  InstallScriptServices();
  script::LuaLoader loader;
  EXPECT_EQ(*loader.ReadFile("Main"), "content of Main.lua.bytes");
  EXPECT_EQ(*loader.ReadFile("Base/Game_C"), "content of Game_C.lua.bytes");
  EXPECT_THROW(loader.ReadFile("Base/Secret_GS"), std::runtime_error);
  script::LuaLoader::SetSource(nullptr);
}
