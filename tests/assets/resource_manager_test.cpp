// The resource manager over the bundle module and real bundle files.
#include "assets/resource_manager.h"

#include <gtest/gtest.h>

#include "assets/bundle_load_manager.h"
#include "assets/file_util.h"
#include "assets/module_fixture.h"
#include "assets/upper_layers.h"
#include "core/pools/pool_module.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/resources/resources.h"
#include "util/md5.h"

using namespace assets;
using assets_test::ModuleFixture;

class ResourceManagerTest : public ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();  // the world reset
    Pack({{"tpl", {}, {{"tpl", "template"}}},
          {"ui_a_panel", {}, {{"UI_A_Panel", "template"}}},
          {"lua_config_ui", {}, {{"UIPanelConfig.json.bytes", "text"}}},
          {"lua", {}, {{"Main.lua.bytes", "text"}}}});
  }
};

TEST_F(ResourceManagerTest, RequestIdsAndRecordCountsWithReleaseOfTheLastRequestOnly) {
  Init();
  AssetPtr got;
  EXPECT_EQ(ResourceManager::LoadPrefabAsync("tpl", [&](const AssetPtr& a) { got = a; }), 1);
  EXPECT_EQ(ResourceManager::LoadPrefabAsync("tpl", nullptr), 2);
  EXPECT_EQ(ResourceManager::LoadPrefabAsync("UI_A_Panel", nullptr), 3);
  Settle();
  ASSERT_TRUE(got);
  EXPECT_EQ(ResourceManager::PreloadDict().at("tpl").count, 2);
  EXPECT_FALSE(ResourceManager::PreloadDict().count("UI_A_Panel"));  // panels get no record
  EXPECT_EQ(ResourceManager::PendingCallbacks(), 0u);
  EXPECT_EQ(Rec("tpl")->rootRefCount(), 2);
  ResourceManager::ReleaseResource("tpl");
  EXPECT_EQ(ResourceManager::PreloadDict().at("tpl").count, 1);
  EXPECT_EQ(Rec("tpl")->rootRefCount(), 1);  // the hold of one request given back; the other's stays
  ResourceManager::ReleaseResource("tpl");
  EXPECT_FALSE(ResourceManager::PreloadDict().count("tpl"));
  EXPECT_EQ(Rec("tpl")->rootRefCount(), 0);  // every request's hold given back
  ResourceManager::ReleaseResource("UI_A_Panel");  // a panel releases its bundle directly
  EXPECT_EQ(Rec("ui_a_panel")->rootRefCount(), 0);
}

TEST_F(ResourceManagerTest, ClosingARequestReleasesItsLoadOnceAndNeverCallsBack) {
  Init();
  int calls = 0;
  int id = ResourceManager::LoadPrefabAsync("tpl", [&](const AssetPtr&) { ++calls; });
  ResourceManager::CloseCallBack(id);
  Settle();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(ResourceManager::PreloadDict().at("tpl").count, 1);  // the record keeps its count
  auto rec = Rec("tpl");
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->rootRefCount(), 0);  // the load's hold was given back
  // The documented use, close then release: the bundle is given back once,
  // not a second time (which would take another holder's hold).
  ResourceManager::LoadPrefabAsync("tpl", nullptr);  // another holder
  Settle();
  EXPECT_EQ(rec->rootRefCount(), 1);
  ResourceManager::ReleaseResource("tpl");  // the closed request's release
  EXPECT_EQ(rec->rootRefCount(), 1);
  EXPECT_EQ(ResourceManager::PreloadDict().at("tpl").count, 1);
  ResourceManager::ReleaseResource("tpl");
  EXPECT_EQ(rec->rootRefCount(), 0);
  EXPECT_FALSE(ResourceManager::PreloadDict().count("tpl"));
  // A callback that closes its own id; closing unknown ids does nothing.
  int self = 0;
  self = ResourceManager::LoadPrefabAsync("tpl", [&](const AssetPtr&) { ResourceManager::CloseCallBack(self); ++calls; });
  Settle();
  EXPECT_EQ(calls, 1);
  ResourceManager::CloseCallBack(self);
  ResourceManager::CloseCallBack(999);
}

TEST_F(ResourceManagerTest, ReleaseOfAnUnknownNameLogsAndShowsTheScriptStack) {
  std::vector<std::string> chunks;
  AssetBundleModule::SetScriptRunner([&](const std::string& s) { chunks.push_back(s); });
  Init();
  ResourceManager::ReleaseResource("never");
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[ReleaseResource]not preload this assetbundle:never"));
  EXPECT_EQ(chunks, std::vector<std::string>{"Debug.LogWarning(debug.traceback())"});
}

TEST_F(ResourceManagerTest, LoadResourceGateRunsTheStartUpOnceAndCallsEveryRequesterBack) {
  int uiConfig = 0, first = 0, second = 0;
  ResourceManager::hooks().loadUIConfig = [&] { ++uiConfig; };
  auto* rm = ResourceManager::GetInst();
  rm->LoadResource([&] {
    EXPECT_TRUE(rm->ResourceLoadOk());
    EXPECT_EQ(uiConfig, 1);
    ++first;
  });
  rm->LoadResource([&] {
    EXPECT_EQ(first, 1);  // called back after the request that started the load
    ++second;
  });
  EXPECT_TRUE(rm->ResourceLoading());
  for (int i = 0; i < 20 && !rm->ResourceLoadOk(); ++i) StepAssetsFrame();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);  // the start-up ran once for both
  EXPECT_FALSE(rm->ResourceLoading());
  EXPECT_EQ(*ResourceManager::LoadLuaFile("Main"), "content of Main.lua.bytes");
  int third = 0;
  rm->LoadResource([&] { ++third; });
  EXPECT_EQ(third, 1);  // ready: at once
  // Cleared from outside: the next request starts again.
  rm->SetResourceLoadOk(false);
  rm->LoadResource([&] { ++third; });
  for (int i = 0; i < 20 && !rm->ResourceLoadOk(); ++i) StepAssetsFrame();
  EXPECT_EQ(third, 2);
}

TEST_F(ResourceManagerTest, ResetDropsPendingCallbacksAndRestartsIds) {
  Init();
  int calls = 0;
  ResourceManager::LoadPrefabAsync("tpl", [&](const AssetPtr&) { ++calls; });
  AssetBundleModule::GetInst()->AssetBundleModuleReset();
  ResourceManager::Reset();
  Settle();
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(ResourceManager::PreloadDict().empty());
  EXPECT_EQ(ResourceManager::LoadPrefabAsync("tpl", nullptr), 1);
}

TEST_F(ResourceManagerTest, ResourceVersionTable) {
  struct {
    const char* text;
    const char* version;
    const char* build;
  } cases[] = {{"  1.2.3.456 \n", "1.2.3.456", "456"}, {"1.2.3", "1.2.3", "0"}, {"1.2.3.4.5", "1.2.3.4.5", "4"}};
  for (const auto& c : cases) {
    ResourceManager::DestroyInst();
    engine::Resources::ClearCache();
    dir_.Write("data/Resources/BundleVer.txt", c.text);
    EXPECT_EQ(ResourceManager::GetResourceSaveVersion(), c.version);
    EXPECT_EQ(ResourceManager::GetResourceSaveLastVersion(), c.build);
  }
  ResourceManager::DestroyInst();
  engine::Resources::ClearCache();
  std::filesystem::remove(dir_.path() / "data/Resources/BundleVer.txt");
  EXPECT_EQ(ResourceManager::GetResourceSaveVersion(), "");
  EXPECT_EQ(ResourceManager::GetResourceSaveLastVersion(), "0");
}

TEST_F(ResourceManagerTest, ConfigurationReads) {
  // Before the bundle module exists.
  EXPECT_EQ(*ResourceManager::LoadConfig("ui/UIPanelConfig"), "");
  EXPECT_EQ(ResourceManager::GetConfigFileMD5("ui/UIPanelConfig"), util::Md5Hex(""));
  EXPECT_FALSE(ResourceManager::LoadMultiVersionConfigBytes("ui/UIPanelConfig"));
  EXPECT_THROW(ResourceManager::LoadLuaFile("Main"), std::runtime_error);
  auto& m = Init();
  m.LoadBundleAsync("lua_config_ui", kRootReference, LoadedABType::RESIDENT, {});
  Settle();
  const std::string text = "content of UIPanelConfig.json.bytes";
  EXPECT_EQ(*ResourceManager::LoadMultiVersionConfigBytes("ui/UIPanelConfig"), text);
  EXPECT_EQ(*ResourceManager::LoadMultiLngConfigBytes("ui/UIPanelConfig.json"), text);
  EXPECT_EQ(ResourceManager::GetConfigFileMD5("ui/UIPanelConfig"), util::Md5Hex(text));
  EXPECT_EQ(ResourceManager::GetConfigFileMD5("ui/UIPanelConfig").size(), 32u);
  log_.Clear();
  EXPECT_FALSE(ResourceManager::LoadConfig("ui/Missing"));
  EXPECT_FALSE(log_.Contains("LoadMultiVersionConfigBytes"));
  EXPECT_FALSE(ResourceManager::LoadMultiVersionConfig("ui/Missing"));
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "LoadMultiVersionConfigBytes找不到配置：ui/Missing"));
  EXPECT_THROW(ResourceManager::LoadMultiLngConfig("ui/Missing"), std::runtime_error);
  EXPECT_THROW(ResourceManager::LoadFile("ui/Missing", ".json"), std::runtime_error);
}

TEST_F(ResourceManagerTest, PoolLoadsShareOnePoolAndTheLastReleaseClearsIt) {
  core::PoolModule pools;
  ResourceManager::hooks().poolModule = [&] { return &pools; };
  InstallCoreServices();
  Init();
  std::vector<core::GameObjectPool*> got;
  ResourceManager::LoadPrefabAsyncAndCreatePool("tpl", [&](core::GameObjectPool* p) { got.push_back(p); },
                                                PoolRootType::ACTOR, true);
  ResourceManager::LoadPrefabAsync("tpl", nullptr);
  ResourceManager::LoadPrefabAsyncAndCreatePool("tpl", [&](core::GameObjectPool* p) { got.push_back(p); });
  Settle();
  ASSERT_EQ(got.size(), 2u);
  ASSERT_NE(got[0], nullptr);
  EXPECT_EQ(got[0], got[1]);
  const PreloadRecord& rec = ResourceManager::PreloadDict().at("tpl");
  EXPECT_EQ(rec.count, 3);
  EXPECT_TRUE(rec.isPool);
  EXPECT_TRUE(rec.cache);
  engine::GameObject* clone = got[0]->Spawn(engine::Vector3(0, 0, 0), engine::Quaternion(1, 0, 0, 0));
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->transform()->parent()->gameObject()->name(), "ActorRoot");
  ResourceManager::ReleaseResource("tpl");
  ResourceManager::ReleaseResource("tpl");
  EXPECT_TRUE(pools.CheckPoolExist("tpl"));
  ResourceManager::ReleaseResource("tpl");
  EXPECT_FALSE(pools.CheckPoolExist("tpl"));
  EXPECT_TRUE(ResourceManager::PreloadDict().empty());
  // ClearPoolByList skips names without a pool.
  ResourceManager::GetInst()->ClearPoolByList({"nope"});
  ResourceManager::GetInst()->Print();
  core::ResetServices();
}

namespace {
// A stand-in for the battle layer's actor controller.
class TestActor : public core::PoolCtrl {
 public:
  int formation = 0, force = 0;
};
}  // namespace

TEST_F(ResourceManagerTest, ActorControllersComeFromPooledClonesWithScaleFacingAndIds) {
  core::PoolModule pools;
  ResourceManager::hooks().poolModule = [&] { return &pools; };
  ResourceManager::hooks().actorCtrl = [](engine::GameObject* clone, int formation, int force) -> core::PoolCtrl* {
    auto* a = clone->GetComponent<TestActor>();
    if (!a) a = clone->AddComponent<TestActor>();
    a->formation = formation;
    a->force = force;
    return a;
  };
  InstallCoreServices();
  Init();
  // Asynchronous: the pool is made by the load, the callback gets the controller.
  core::PoolCtrl* asyncActor = nullptr;
  int id = ResourceManager::LoadPrefabAsyncAndCreateActorCtrl(1, 2, 0, 0, 0, 0, 1, "tpl", 50,
                                                              [&](core::PoolCtrl* c) { asyncActor = c; });
  EXPECT_EQ(id, 1);
  Settle();
  ASSERT_NE(asyncActor, nullptr);
  auto* a = static_cast<TestActor*>(asyncActor);
  EXPECT_EQ(a->formation, 1);
  EXPECT_EQ(a->force, 2);
  EXPECT_EQ(a->transform()->localScale(), engine::Vector3(0.5f, 0.5f, 0.5f));
  engine::Vector3 fwd = a->transform()->rotation() * engine::Vector3(0, 0, 1);
  EXPECT_NEAR(fwd.z, 1.0f, 1e-5);  // facing (0, 1): world +Z
  // Synchronous, with the pool now there: a second clone of the same pool.
  core::PoolCtrl* s = ResourceManager::LoadPrefabSyncAndCreateActorCtrl(3, 4, 1, 2, 3, 1, 0, "tpl", 100);
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s, asyncActor);
  EXPECT_EQ(s->transform()->localScale(), engine::Vector3(1, 1, 1));
  engine::Vector3 fwd2 = s->transform()->rotation() * engine::Vector3(0, 0, 1);
  EXPECT_NEAR(fwd2.x, 1.0f, 1e-5);  // facing (1, 0): world +X
  EXPECT_EQ(pools.GetPools().size(), 1u);
  EXPECT_FALSE(log_.Contains("pool not exist"));
  // Closing before the load finishes: the pool is still made, no callback.
  pools.Clear(true);
  AssetBundleModule::GetInst()->AssetBundleModuleReset();  // the template must load again
  int calls = 0;
  int id2 = ResourceManager::LoadPrefabAsyncAndCreateActorCtrl(1, 1, 0, 0, 0, 1, 0, "tpl", 100,
                                                               [&](core::PoolCtrl*) { ++calls; });
  ResourceManager::CloseCallBack(id2);
  Settle();
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(pools.CheckPoolExist("tpl"));
  core::ResetServices();
}

// A pool that gives no actor (the clone could not be made one) answers the
// asynchronous request with none instead of leaving it waiting.
TEST_F(ResourceManagerTest, AnActorThatCannotBeMadeIsAnsweredWithNone) {
  core::PoolModule pools;
  ResourceManager::hooks().poolModule = [&] { return &pools; };
  ResourceManager::hooks().actorCtrl = [](engine::GameObject*, int, int) -> core::PoolCtrl* { return nullptr; };
  InstallCoreServices();
  Init();
  int calls = 0;
  core::PoolCtrl* got = reinterpret_cast<core::PoolCtrl*>(&calls);
  ResourceManager::LoadPrefabAsyncAndCreateActorCtrl(1, 1, 0, 0, 0, 0, 1, "tpl", 100, [&](core::PoolCtrl* c) {
    ++calls;
    got = c;
  });
  Settle();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(got, nullptr);
  EXPECT_TRUE(log_.Contains("CreateActor:no actor controller for tpl"));
  core::ResetServices();
}

// Every object of a kind at a built-in resource path, by index: the folder's
// files in name order (an asset at the path itself comes first).
TEST(LocalResources, LoadAllFromLocalResGivesTheObjectAtAnIndex) {
  assets_test::TempDir dir;
  const std::string tpl = R"({"name":"X","components":[]})";
  dir.Write("Resources/Shots/B_Shot.prefab.json", tpl);
  dir.Write("Resources/Shots/A_Shot.prefab.json", tpl);
  dir.Write("Resources/Shots/readme.txt", "notes");
  dir.Write("Resources/Single.prefab.json", tpl);
  engine::Application::SetDataPath(dir.str());
  engine::Resources::ClearCache();
  using engine::TemplateAsset;
  using engine::TextAsset;
  auto name = [](const std::shared_ptr<engine::Asset>& a) { return a ? a->name() : std::string("<none>"); };
  const struct {
    std::string path;
    int index;
    bool text;
    std::string expected;
  } rows[] = {
      {"Shots", 0, false, "A_Shot"}, {"Shots", 1, false, "B_Shot"}, {"Shots", 2, false, "<none>"},
      {"Shots", 0, true, "readme"},  {"Shots", 1, true, "<none>"},  {"Single", 0, false, "Single"},
      {"Single", 1, false, "<none>"}, {"Missing", 0, false, "<none>"}, {"../etc", 0, true, "<none>"},
      {"Shots", -1, false, "<none>"},
  };
  for (const auto& r : rows) {
    auto got = r.text ? std::shared_ptr<engine::Asset>(ResourceManager::LoadAllFromLocalRes<TextAsset>(r.path, r.index))
                      : std::shared_ptr<engine::Asset>(ResourceManager::LoadAllFromLocalRes<TemplateAsset>(r.path, r.index));
    EXPECT_EQ(name(got), r.expected) << r.path << " " << r.index;
  }
  engine::Resources::ClearCache();
  engine::Application::ResetForTests();
}

// The bundle module makes a script's or a panel's pool directly from a
// template that is loaded already.
TEST_F(ResourceManagerTest, PreloadPrefabSyncMakesThePoolUnderTheRootOfItsKind) {
  core::PoolModule pools;
  ResourceManager::hooks().poolModule = [&] { return &pools; };
  InstallCoreServices();
  auto& m = Init();
  m.LoadBundleAsync("tpl", kRootReference, LoadedABType::RESIDENT, {});
  Settle();
  for (int root : {0, 1, 2, 9}) {
    core::GameObjectPool* pool = m.PreloadPrefabSync("tpl", static_cast<PoolRootType>(root));
    ASSERT_NE(pool, nullptr) << root;
    engine::GameObject* clone = pool->Spawn(engine::Vector3(0, 0, 0), engine::Quaternion(1, 0, 0, 0));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->transform()->parent()->gameObject()->name(), root == 0 ? "ActorRoot" : "SkillRoot") << root;
    pools.Clear(true, "tpl");
  }
  ResourceManager::hooks().poolModule = [] { return static_cast<core::PoolModule*>(nullptr); };
  engine::LogCapture log;
  EXPECT_EQ(m.PreloadPrefabSync("tpl", PoolRootType::OTHER), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "no pool module:tpl"));
  core::ResetServices();
}

// A template's prototype belongs to that template: once its bundle has gone
// and its asset with it, a template loaded later (whose asset may take the
// memory the gone one had) gets a prototype of its own, never the gone one's,
// and the gone one's prototype goes with its template.
TEST_F(ResourceManagerTest, ATemplateLoadedAfterAnotherWentGetsItsOwnPrototype) {
  Pack({{"tpl_a", {}, {{"Tpl_A", "template"}}}, {"tpl_b", {}, {{"Tpl_B", "template"}}}});
  auto& m = Init();
  engine::Ref<engine::GameObject> previous;
  for (int round = 0; round < 8; ++round) {
    for (const std::string name : {"Tpl_A", "Tpl_B"}) {
      SCOPED_TRACE(name + " in round " + std::to_string(round));
      engine::GameObject* proto = nullptr;
      ResourceManager::LoadPrefabAsync(name, [&](const AssetPtr& a) { proto = ResourceManager::PrototypeOf(a); });
      Settle();
      ASSERT_NE(proto, nullptr);
      EXPECT_EQ(proto->name(), name);
      engine::Engine::Get().Step(0.0f);  // a destroyed object goes at the frame's end
      EXPECT_FALSE(previous);
      previous = engine::Ref<engine::GameObject>(proto);
      ResourceManager::ReleaseResource(name);
      clock_.Advance(kDelayRemoveTime + 1);
      m.CheckDelayRemoveAB();
      ASSERT_FALSE(Rec(ToLower(name)));
    }
  }
}

namespace {
// A scene loading that collects unused resources: a bundle whose last hold
// goes is unloaded at once.
class CollectingScenes final : public IScenesLayer {
 public:
  bool IsGCInThisLoading() override { return true; }
};
}  // namespace

// A template a scene asks for more than once (two bubbles, a pool and a
// plain load, a preload list beside a pool) and gives back as often: once
// every request of it is released, the bundle has none of their holds left,
// and it goes, scene after scene. The last release gave back one hold
// whatever the number of requests, so each scene left the bundle one more
// hold and it stayed loaded, with its template, for good.
TEST_F(ResourceManagerTest, ATemplateAskedForSeveralTimesGoesOnceEveryRequestIsReleased) {
  core::PoolModule pools;
  ResourceManager::hooks().poolModule = [&] { return &pools; };
  InstallCoreServices();
  CollectingScenes scenes;
  GetUpperLayers().scenes = &scenes;
  auto& m = Init();
  enum class Ask { Plain, Pool, List, Closed };
  struct Case {
    const char* name;
    std::vector<Ask> asks;
  };
  const Case cases[] = {
      {"two plain loads", {Ask::Plain, Ask::Plain}},
      {"a pool and a plain load", {Ask::Pool, Ask::Plain}},
      {"a preload list and a pool", {Ask::List, Ask::Pool}},
      {"three pools", {Ask::Pool, Ask::Pool, Ask::Pool}},
      {"a closed request and an open one", {Ask::Closed, Ask::Plain}},
      {"an open request and a closed one", {Ask::Plain, Ask::Closed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int scene = 0; scene < 3; ++scene) {
      SCOPED_TRACE("scene " + std::to_string(scene));
      AssetPtr tpl;
      for (Ask a : c.asks) {
        switch (a) {
          case Ask::Plain: ResourceManager::LoadPrefabAsync("tpl", [&](const AssetPtr& t) { tpl = t; }); break;
          case Ask::Pool: ResourceManager::LoadPrefabAsyncAndCreatePool("tpl", nullptr); break;
          case Ask::List: ResourceManager::GetInst()->PreloadPrefabListAsync({{"tpl", 1}}, nullptr); break;
          case Ask::Closed: ResourceManager::CloseCallBack(ResourceManager::LoadPrefabAsync("tpl", nullptr)); break;
        }
      }
      Settle();
      ASSERT_TRUE(Rec("tpl"));
      if (!tpl) tpl = Rec("tpl")->GetAsset("tpl");
      ASSERT_TRUE(tpl);
      for (std::size_t i = 0; i < c.asks.size(); ++i) ResourceManager::ReleaseResource("tpl");
      EXPECT_FALSE(ResourceManager::PreloadDict().count("tpl"));
      EXPECT_FALSE(pools.CheckPoolExist("tpl"));
      m.ReleaseDependenceOnChangeScene();
      m.CheckDelayRemoveAB();
      EXPECT_FALSE(Rec("tpl")) << "the bundle goes with the last request's release";
      EXPECT_FALSE(tpl->IsAlive()) << "and its template with it";
    }
  }
  core::ResetServices();
}
