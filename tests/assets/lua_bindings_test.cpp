// Scripts reach the resource manager through the binding layer, and the
// script loader reads script files from the script bundles.
#include "assets/lua_bindings.h"

#include <gtest/gtest.h>

#include "assets/bundle.h"
#include "assets/module_fixture.h"
#include "assets/resource_manager.h"
#include "core/lua_bindings.h"
#include "core/pools/pool_module.h"
#include "core/services.h"
#include "engine/core/engine.h"
#include "script/lua_bindings.h"
#include "lua/state.h"
#include "lua/stack.h"
#include "script/lua_loader.h"

using namespace assets;
using assets_test::ModuleFixture;

class ScriptWiringTest : public ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();  // the world reset
    Pack({{"tpl", {}, {{"tpl", "template"}}},
          {"lua_config_ui", {}, {{"UIPanelConfig.json.bytes", "text"}}},
          {"lua", {}, {{"Main.lua.bytes", "text"}}},
          {"lua_base", {}, {{"Game_C.lua.bytes", "text"}, {"Secret_GS.lua.bytes", "text"}}},
          {"ui_broken_panel", {}, {{"UI_Broken_Panel", "text"}}}});
    auto& m = Init();
    for (const char* b : {"lua", "lua_base", "lua_config_ui"}) m.LoadBundleAsync(b, kRootReference, LoadedABType::RESIDENT, {});
    Settle();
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
  // With the extension the bundles hand out the very same server script, so
  // that name is refused too.
  ASSERT_TRUE(ResourceManager::LoadLuaFile("Base/Secret_GS.lua"));
  EXPECT_EQ(ResourceManager::LoadLuaFile("Base/Secret_GS.lua"), ResourceManager::LoadLuaFile("Base/Secret_GS"));
  EXPECT_THROW(loader.ReadFile("Base/Secret_GS.lua"), std::runtime_error);
  script::LuaLoader::SetSource(nullptr);
}

// A script's panel whose bundle loads without a template of the panel's
// name opens nothing, and its bundle goes back to nobody's hold: nothing
// else would ever give back the hold its load took.
TEST_F(ScriptWiringTest, APanelWhoseTemplateDidNotLoadLeavesItsBundleHeldByNobody) {
  InstallScriptServices();
  lua::State state;
  script::BindScriptBridge(state);
  BindAssets(state);
  engine::LogCapture log;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    ASSERT_TRUE(state.DoString(R"(
      opened = false
      ClientFramework.PanelManager.CreatePanel("UI_Broken_Panel", function() opened = true end, {})
    )"));
    Settle();
    EXPECT_FALSE(state.GetGlobal("opened").AsBool());
    auto rec = Rec("ui_broken_panel");
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->rootRefCount(), 0) << "attempt " << attempt;
    EXPECT_TRUE(rec->dependenciesBy().empty()) << "attempt " << attempt;
    EXPECT_TRUE(AssetBundleModule::GetInst()->CheckInDelayRemoveList(rec.get())) << "attempt " << attempt;
  }
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "PanelManager::LoadPrefab::InvalidPrefab, path=UI_Broken_Panel"));
  EXPECT_FALSE(log.Contains(engine::LogType::Error, "RemoveDependecciesBy"));
  script::LuaLoader::SetSource(nullptr);
}

// Templates come in the update's bundles. One holding a value nested tens of
// thousands of levels deep is refused as damaged when it is read, so that
// the script's request is answered with none (the prototype made from it
// copied the value one call deeper per level until the stack ran out),
// while one nested a few hundred levels deep still loads.
TEST_F(ScriptWiringTest, ATemplateNestedTooDeepIsAnsweredWithNoneNotACrash) {
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  struct Case {
    const char* name;
    int depth;
    bool loads;
  } cases[] = {{"shallow", 200, true}, {"deep", 50000, false}};
  for (const auto& c : cases) {
    BundleWriter w(c.name);
    w.AddAsset(c.name, "template", std::string(R"({"name":")") + c.name + R"(","junk":)" + nested(c.depth) + "}");
    ASSERT_TRUE(w.Write(dir_.str(std::string("data/Android/") + c.name)));
  }
  lua::State state;
  script::BindScriptBridge(state);
  BindAssets(state);
  lua::PushBorrowed(state.L(), ResourceManager::GetInst());
  lua_setglobal(state.L(), "rm");
  for (const auto& c : cases) {
    ASSERT_TRUE(state.DoString(std::string("answered, got = false, nil\n") + "rm:LoadPrefabAsync(\"" + c.name +
                               "\", function(go) answered = true; got = go end)"));
    Settle();
    EXPECT_TRUE(state.GetGlobal("answered").AsBool()) << c.name;
    EXPECT_EQ(!state.GetGlobal("got").IsNil(), c.loads) << c.name;
  }
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "template asset deep in bundle deep does not fit its format"));
  EXPECT_FALSE(log_.Contains(engine::LogType::Error, "template asset shallow"));
}

namespace {

// A stand-in for the battle layer's actor controller.
class ScriptActor : public core::PoolCtrl {
 public:
  int formation = 0, force = 0;
};

class ScriptPoolTest : public ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();  // the world reset
    Pack({{"tpl", {}, {{"tpl", "template"}}},
          {"tpl2", {}, {{"tpl2", "template"}}},
          {"tpl3", {}, {{"tpl3", "template"}}},
          {"notpl", {}, {{"notpl", "text"}}}});
    ResourceManager::hooks().poolModule = [this] { return &pools; };
    ResourceManager::hooks().actorCtrl = [](engine::GameObject* clone, int formation, int force) -> core::PoolCtrl* {
      auto* a = clone->GetComponent<ScriptActor>();
      if (!a) a = clone->AddComponent<ScriptActor>();
      a->formation = formation;
      a->force = force;
      return a;
    };
    InstallCoreServices();
    Init();
    script::BindScriptBridge(state);
    core::RegisterCoreBindings(state.L());
    BindAssets(state);
    lua::PushBorrowed(state.L(), ResourceManager::GetInst());
    lua_setglobal(state.L(), "rm");
  }
  void TearDown() override {
    state.Close();
    ModuleFixture::TearDown();  // the world reset
  }
  // The parent of the pool's clones.
  std::string RootOf(const std::string& pool) {
    core::GameObjectPool* p = pools.GetPools().count(pool) ? pools.GetPools().at(pool).get() : nullptr;
    if (!p || p->GetAllObjects().empty() || !p->GetAllObjects()[0]) return "<none>";
    return p->GetAllObjects()[0]->transform()->parent()->gameObject()->name();
  }
  core::PoolModule pools;
  lua::State state;
};

}  // namespace

TEST_F(ScriptPoolTest, ScriptsGetThePoolsTheyAskForAndClearThemByList) {
  ASSERT_TRUE(state.DoString(R"(
    got = {}
    id2 = rm:LoadPrefabAsyncAndCreatePool("tpl", function(p) got.two = type(p) end)
    id4 = rm:LoadPrefabAsyncAndCreatePool("tpl2", function(p) got.four = type(p) end, GameBase.PoolRootType.ACTOR, true)
    preloaded = 0
    rm:PreloadPrefabListAsync({tpl3 = 7}, function(p) if p then preloaded = preloaded + 1 end end)
  )"));
  Settle();
  EXPECT_EQ(state.GetGlobal("got.two").AsString(), "userdata");  // the pool itself, not a flag
  EXPECT_EQ(state.GetGlobal("got.four").AsString(), "userdata");
  EXPECT_EQ(state.GetGlobal("preloaded").AsNumber(), 1);
  EXPECT_EQ(state.GetGlobal("id4").AsNumber(), state.GetGlobal("id2").AsNumber() + 1);
  EXPECT_TRUE(ResourceManager::PreloadDict().at("tpl2").cache);
  EXPECT_FALSE(ResourceManager::PreloadDict().at("tpl").cache);
  EXPECT_TRUE(ResourceManager::PreloadDict().at("tpl3").cache);
  EXPECT_EQ(RootOf("tpl"), "SkillRoot");  // OTHER
  EXPECT_EQ(RootOf("tpl2"), "ActorRoot");
  EXPECT_EQ(RootOf("tpl3"), "SkillRoot");  // a root value past 2 goes under the skill root

  ASSERT_TRUE(state.DoString(R"(rm:ClearPoolByList({tpl2 = true, tpl3 = 0, nope = 1}))"));
  EXPECT_FALSE(pools.CheckPoolExist("tpl2"));
  EXPECT_FALSE(pools.CheckPoolExist("tpl3"));
  EXPECT_TRUE(pools.CheckPoolExist("tpl"));
  EXPECT_FALSE(state.DoString(R"(rm:PreloadPrefabListAsync({tpl = "actor"}, nil))"));  // no root type
  // Nor is a number past an int, or no number at all.
  for (const char* bad : {"1e10", "-1e300", "0/0", "math.huge", "2^31"})
    EXPECT_FALSE(state.DoString(std::string("rm:PreloadPrefabListAsync({tpl = ") + bad + "}, nil)")) << bad;
  // The entries before a bad value have started their loads; none after it.
  EXPECT_FALSE(state.DoString(R"(rm:PreloadPrefabListAsync({0, "actor", 1}, nil))"));
  EXPECT_EQ(ResourceManager::PreloadDict().at("1").count, 1);
  EXPECT_FALSE(ResourceManager::PreloadDict().count("2"));
  EXPECT_FALSE(ResourceManager::PreloadDict().count("3"));
  EXPECT_FALSE(state.DoString(R"(rm:PreloadPrefabListAsync(nil, nil))"));
}

TEST_F(ScriptPoolTest, ScriptsMakeActorControllersBothWays) {
  ASSERT_TRUE(state.DoString(R"(
    rm:LoadPrefabAsyncAndCreateActorCtrl(3, 4, 0, 0, 0, 1, 0, "tpl", 50, function(c) asyncActor = c end)
  )"));
  Settle();
  auto* a = state.GetGlobal("asyncActor").AsObject<core::PoolCtrl>();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(static_cast<ScriptActor*>(a)->formation, 3);
  EXPECT_EQ(a->transform()->localScale(), engine::Vector3(0.5f, 0.5f, 0.5f));
  ASSERT_TRUE(state.DoString(R"(syncActor = rm:LoadPrefabSyncAndCreateActorCtrl(1, 2, 0, 0, 0, 0, 1, "tpl", 100))"));
  auto* s = state.GetGlobal("syncActor").AsObject<core::PoolCtrl>();
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s, a);
  EXPECT_EQ(static_cast<ScriptActor*>(s)->force, 2);
}

// A pool asked for a template its bundle does not hold as one gives the
// bundle back with the script's release: the pool module's hold, taken by
// the read that found no template, does not keep the bundle loaded for good.
TEST_F(ScriptPoolTest, APoolThatFindsNoTemplateKeepsNoHoldOnItsBundle) {
  ASSERT_TRUE(state.DoString(R"(
    calls = 0
    rm:LoadPrefabAsyncAndCreatePool("notpl", function(p) calls = calls + 1; gotPool = p ~= nil end)
  )"));
  Settle();
  EXPECT_EQ(state.GetGlobal("calls").AsNumber(), 1);
  EXPECT_FALSE(state.GetGlobal("gotPool").AsBool());
  EXPECT_FALSE(pools.CheckPoolExist("notpl"));
  ASSERT_TRUE(state.DoString(R"(rm:ReleaseResource("notpl"))"));
  auto rec = Rec("notpl");
  ASSERT_NE(rec, nullptr);  // waits for its removal
  EXPECT_TRUE(rec->dependenciesBy().empty()) << rec->dependenciesBy().front();
  AssetBundleModule& m = *AssetBundleModule::GetInst();
  clock_.Advance(kDelayRemoveTime + 1);
  m.CheckDelayRemoveAB();
  EXPECT_FALSE(Rec("notpl"));
}
