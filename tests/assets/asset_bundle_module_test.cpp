// The bundle module over real bundle files: variants, holders and root
// counts, delayed removal, dependency cascades, asynchronous loads.
#include "assets/asset_bundle_module.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "assets/asset_bundle_module_host.h"
#include "assets/bundle.h"
#include "assets/bundle_load_manager.h"
#include "assets/file_util.h"
#include "assets/loaded_ab.h"
#include "assets/resource_manager.h"
#include "assets/module_fixture.h"
#include "assets/scene_bundles.h"
#include "assets/upper_layers.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"
#include "engine/objects/scene.h"
#include "engine/resources/prefs.h"
#include "engine/resources/resources.h"
#include "util/debug_log.h"

using namespace assets;
using assets_test::BundleSpec;
using assets_test::ModuleFixture;

using AssetBundleModuleTest = ModuleFixture;

namespace {
// A scene loading that collects garbage while `gc` says so.
class TestScenes final : public IScenesLayer {
 public:
  explicit TestScenes(const bool& gc) : gc_(gc) {}
  bool IsGCInThisLoading() override { return gc_; }

 private:
  const bool& gc_;
};
// A configuration whose player plays in `language`; the rest as built in.
class TestLanguage final : public NoConfigLayer {
 public:
  explicit TestLanguage(std::string language) : language_(std::move(language)) {}
  std::string CurrentLanguage() override { return language_; }

 private:
  std::string language_;
};
}  // namespace

TEST_F(AssetBundleModuleTest, RemapVariantNameTable) {
  Pack({{"ui/login.big", {}, {}}, {"ui/login.main", {}, {}}, {"build/x.a", {}, {}}, {"sound.cn", {}, {}},
        {"sound.en", {}, {}}, {"plain", {}, {}}},
       false);
  auto& m = Init();
  const std::string noVariant = "[RemapVariantName] error,can't find asset bundle variant: ";
  struct Case {
    std::string config, language, input, expected;
    std::string logged;  // the error line, through the debug logging library
  } cases[] = {
      {"", "", "UI/Login", "ui/login.main", ""},      // second pass with the defaults
      {"big", "", "UI/Login", "ui/login.big", ""},    // first pass
      {"", "", "ui/login.other", "ui/login.main", ""},
      {"", "en", "Sound", "sound.en", ""},            // language variant
      {"cn", "en", "sound", "sound.cn", ""},          // configuration variant first
      // No "ui": first candidate, logged.
      {"", "", "sound", "sound.cn",
       noVariant + "baseName[sound],ConfigVariantName[],LanguageVariantName[],now return [sound.cn]"},
      // Holds "ui": the second pass finds nothing either.
      {"jp", "fr", "build/x", "build/x.a",
       noVariant + "baseName[build/x],ConfigVariantName[jp],LanguageVariantName[fr],now return [build/x.a]"},
      {"", "", "Plain.Var", "plain.var", ""},         // no variants of that base
      {"", "", "Nothing", "nothing", ""},
  };
  for (const auto& c : cases) {
    m.SetConfigVariantName(c.config);
    m.SetLanguageVariantName(c.language);
    log_.Clear();
    const std::string before = util::DebugLog::OutStr();
    EXPECT_EQ(m.RemapVariantName(c.input), c.expected) << c.input << " " << c.config << "/" << c.language;
    EXPECT_EQ(log_.Contains(engine::LogType::Error, "[RemapVariantName] error"), !c.logged.empty()) << c.input;
    // The library's on-screen buffer ends with the line.
    const std::string after = util::DebugLog::OutStr();
    if (c.logged.empty()) {
      EXPECT_EQ(after, before) << c.input;
    } else {
      EXPECT_TRUE(after.ends_with("=========>\n" + c.logged + "\n")) << c.input << ": " << after;
    }
  }
}

TEST_F(AssetBundleModuleTest, HolderAndRootCountTablePerKind) {
  Pack({{"a", {}, {{"a", "text"}}}});
  auto& m = Init();
  struct Step {
    const char* op;  // "add:<holder>" or "rm:<holder>" or "scene"
    int root;
    std::size_t holders;
  };
  struct Case {
    LoadedABType type;
    std::vector<Step> steps;
  } cases[] = {
      {LoadedABType::NONE,
       {{"add:_KyrelRoot", 2, 1}, {"add:b", 2, 2}, {"rm:_KyrelRoot", 1, 2}, {"rm:_KyrelRoot", 0, 1}, {"rm:_KyrelRoot", 0, 1}}},
      {LoadedABType::RESIDENT, {{"add:_KyrelRoot", 0, 0}, {"rm:_KyrelRoot", 0, 0}}},
      {LoadedABType::RELEASE_ROOT_ON_CHANGE_SCENE,
       {{"add:_KyrelRoot", 0, 1}, {"rm:_KyrelRoot", 0, 1}, {"add:b", 0, 2}, {"scene", 0, 1}}},
      {LoadedABType::UNLOAD_BY_DEPENDENCES, {{"add:b", 1, 2}, {"add:b", 1, 3}, {"rm:b", 1, 2}}},
  };
  for (const auto& c : cases) {
    m.AssetBundleModuleReset();
    m.LoadBundleAsync("a", kRootReference, c.type, {});
    Settle();
    auto rec = Rec("a");
    ASSERT_TRUE(rec);
    for (const auto& s : c.steps) {
      std::string op = s.op;
      if (op.rfind("add:", 0) == 0) rec->AddDependenciesBy(op.substr(4));
      else if (op.rfind("rm:", 0) == 0) rec->RemoveDependenciesBy(op.substr(3));
      else rec->RemoveRootReference();
      EXPECT_EQ(rec->rootRefCount(), s.root) << static_cast<int>(c.type) << " " << op;
      EXPECT_EQ(rec->dependenciesBy().size(), s.holders) << static_cast<int>(c.type) << " " << op;
    }
  }
  // The root count never goes below zero, and the extra release was logged nowhere else.
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[AddDependenciesBy]already have this dependencies by, bundle:a"));
}

// The due times count from the engine's start, not from the machine's: on a
// machine up for a year the fifteen seconds still hold to the tenth.
TEST_F(AssetBundleModuleTest, DelayedRemovalOnTheFakeClock) {
  clock_.Advance(3.0e7);  // the machine's clock before the client started
  ASSERT_LT(engine::Time::realtimeSinceStartupAsDouble(), 1.0);
  Pack({{"a", {}, {{"a", "text"}}}});
  auto& m = Init();
  for (auto mode : {AssetBundleReleaseMode::DELAY, AssetBundleReleaseMode::IMMEDIATELY}) {
    AssetBundleModule::SetReleaseMode(mode);
    m.LoadBundleAsync("a", kRootReference, LoadedABType::NONE, {});
    Settle();
    m.ReleaseResource("a", "");
    ASSERT_TRUE(Rec("a"));  // no collecting scene load: it waits
    EXPECT_EQ(m.delayRemoveList().size(), 1u);
    clock_.Advance(14.9);
    m.CheckDelayRemoveAB();
    EXPECT_TRUE(Rec("a"));
    clock_.Advance(0.2);
    m.CheckDelayRemoveAB();
    EXPECT_FALSE(Rec("a"));
    EXPECT_TRUE(m.delayRemoveList().empty());
  }
  // Taken again while waiting: dropped from the list, stays loaded, and a
  // new request is answered at once.
  m.LoadBundleAsync("a", kRootReference, LoadedABType::NONE, {});
  Settle();
  m.ReleaseResource("a", "");
  bool answered = false;
  m.LoadBundleAsync("a", kRootReference, LoadedABType::NONE, [&](LoadedAB* ab) { answered = ab != nullptr; });
  EXPECT_TRUE(answered);
  clock_.Advance(20);
  m.CheckDelayRemoveAB();
  EXPECT_TRUE(Rec("a"));
  EXPECT_TRUE(m.delayRemoveList().empty());
  m.CheckDelayRemoveAB();  // empty list: nothing happens
}

TEST_F(AssetBundleModuleTest, CollectingSceneLoadRemovesAtOnceAndSceneBundlesAlwaysDo) {
  Pack({{"a", {}, {{"a", "text"}}}, {"scn", {}, {}, true}});
  bool gc = true;
  TestScenes scenes(gc);
  GetUpperLayers().scenes = &scenes;
  auto& m = Init();
  m.LoadBundleAsync("a", kRootReference, LoadedABType::NONE, {});
  Settle();
  m.ReleaseResource("a", "");
  EXPECT_FALSE(Rec("a"));
  gc = false;
  m.LoadSceneAsync("SCN", [] {});
  Settle();
  ASSERT_TRUE(Rec("scn"));
  m.ReleaseResource("Scn", "");
  EXPECT_FALSE(Rec("scn"));
}

// A template load in flight when its bundle goes at once (a collecting scene
// load): a request made after that loads the bundle anew and gets the
// template from it, not the none of the load that lost its bundle.
TEST_F(AssetBundleModuleTest, ARequestAfterItsBundleWentMidLoadGetsTheAssetOfTheNewLoad) {
  Pack({{"tpl", {}, {{"tpl", "template"}}}});
  bool gc = true;
  TestScenes scenes(gc);
  GetUpperLayers().scenes = &scenes;
  auto& m = Init();
  auto step = [] { engine::Engine::Get().Step(0.02f); };
  int firstCalls = 0;
  m.LoadPrefabAsync("tpl", [&](const AssetPtr&) { ++firstCalls; }, "");
  step();  // the bundle is in, its asset read started
  ASSERT_TRUE(Rec("tpl"));
  ASSERT_EQ(m.startedAssetLoads(), 1u);
  m.ReleaseResource("tpl", "");  // the first requester gives up
  ASSERT_FALSE(Rec("tpl"));
  AssetPtr second;
  int secondCalls = 0;
  m.LoadPrefabAsync("tpl", [&](const AssetPtr& a) {
    ++secondCalls;
    second = a;
  }, "");
  for (int i = 0; i < 4 && m.IsLoadingAB(); ++i) step();
  EXPECT_FALSE(m.IsLoadingAB());
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(secondCalls, 1);
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->IsAlive());
  ASSERT_TRUE(Rec("tpl"));
  EXPECT_TRUE(Rec("tpl")->hasCached("tpl"));
  EXPECT_EQ(Rec("tpl")->GetAsset("tpl"), second);
}

// Two requesters of one bundle whose load is under way in a collecting
// scene load (a release lets the bundle go at once): the first requester's
// callback gives its hold back. The second requester's hold is the
// bundle's from the moment the load ends, so the bundle stays for it, and
// its reads find what they ask for. The second hold was taken only when its
// own callback ran: the first release let the bundle go under it, and the
// second requester got a record unloaded and out of the table.
TEST_F(AssetBundleModuleTest, ASecondRequesterOfALoadingBundleKeepsItWhenTheFirstGivesItBackOnArrival) {
  Pack({{"a", {}, {{"a", "text"}}}});
  bool gc = true;
  TestScenes scenes(gc);
  GetUpperLayers().scenes = &scenes;
  auto& m = Init();
  for (const char* first : {kRootReference, "h1"}) {
    SCOPED_TRACE(first);
    m.AssetBundleModuleReset();
    bool secondFound = false;
    std::string secondText;
    m.LoadBundleAsync("a", first, LoadedABType::NONE, [&](LoadedAB* ab) {
      ASSERT_NE(ab, nullptr);
      m.ReleaseResource("a", first);
    });
    m.LoadBundleAsync("a", "h2", LoadedABType::NONE, [&](LoadedAB* ab) {
      ASSERT_NE(ab, nullptr);
      secondFound = Rec("a").get() == ab;
      if (auto* t = dynamic_cast<engine::TextAsset*>(ab->GetAsset("a").get())) secondText = t->text();
    });
    Settle();
    EXPECT_TRUE(secondFound) << "the bundle stays loaded for the second requester";
    EXPECT_FALSE(secondText.empty()) << "its read finds the asset";
    ASSERT_TRUE(Rec("a"));
    EXPECT_EQ(Rec("a")->dependenciesBy(), std::vector<std::string>{"h2"});
    m.ReleaseResource("a", "h2");
    EXPECT_FALSE(Rec("a")) << "the last hold given back lets the bundle go";
  }
}

TEST_F(AssetBundleModuleTest, DependencyCascadesDownTheTree) {
  // top -> mid -> leaf; other -> leaf
  Pack({{"leaf", {}, {{"l", "text"}}}, {"mid", {"leaf"}, {}}, {"top", {"mid"}, {{"t", "template"}}},
        {"other", {"leaf"}, {}}});
  bool gc = true;
  TestScenes scenes(gc);
  GetUpperLayers().scenes = &scenes;
  auto& m = Init();
  m.LoadPrefabAsync("top", nullptr, "");
  m.LoadBundleAsync("other", kRootReference, LoadedABType::NONE, {});
  EXPECT_TRUE(m.IsLoadingAB());
  EXPECT_EQ(m.pendingBundleLoads(), 4u);  // dependencies are requested first
  m.Update();  // in request order: leaf, mid (leaf is in), top, other
  EXPECT_EQ(m.pendingBundleLoads(), 0u);
  Settle();
  ASSERT_TRUE(Rec("top") && Rec("mid") && Rec("leaf") && Rec("other"));
  EXPECT_EQ(Rec("leaf")->dependenciesBy(), (std::vector<std::string>{"mid", "other"}));
  m.ReleaseResource("top", "");
  EXPECT_FALSE(Rec("top"));
  EXPECT_FALSE(Rec("mid"));
  ASSERT_TRUE(Rec("leaf"));  // still held by "other"
  EXPECT_EQ(Rec("leaf")->dependenciesBy(), std::vector<std::string>{"other"});
  m.ReleaseResource("other", "");
  EXPECT_TRUE(m.loadedBundles().empty());
}

// A table that lacks a column the client reads (renamed, or left out by a
// tool other than ours) is an error naming the table and the column when the
// client first loads it; a whole table, a table of no listed columns and a
// second load say nothing.
TEST_F(AssetBundleModuleTest, ATableLackingAColumnTheClientReadsIsNamedOnItsFirstLoad) {
  Pack({{"lua_config_ui", {}, {}}, {"lua_config_normal", {}, {}}});
  assets::BundleWriter ui("lua_config_ui", false);
  ui.AddAsset("UIPanelConfig.json.bytes", "text", R"({"id":[1],"layer_name":["Default"],"layer_ordr":[100]})");
  ui.AddAsset("AudioConfig.json.bytes", "text",
              R"({"id":[6],"priority":[1],"ctrl_fadein":[0],"ctrl_fadeout":[0],"ctrl_time":[0],"content":[[]]})");
  ASSERT_TRUE(ui.Write(dir_.str("data/Android/lua_config_ui")));
  assets::BundleWriter normal("lua_config_normal", false);
  normal.AddAsset("DialogueBase.json.bytes", "text", R"({"id":[1001],"steps":[[1101]]})");
  normal.AddAsset("Other.json.bytes", "text", R"({"anything":[1]})");
  ASSERT_TRUE(normal.Write(dir_.str("data/Android/lua_config_normal")));
  auto& m = Init();
  m.LoadBundleAsync("lua_config_ui", kRootReference, LoadedABType::RESIDENT, {});
  m.LoadBundleAsync("lua_config_normal", kRootReference, LoadedABType::RESIDENT, {});
  Settle();
  log_.Clear();
  struct Case {
    const char* table;
    const char* said;  // empty: nothing
  } cases[] = {
      {"ui/UIPanelConfig", "the table ui/UIPanelConfig has no column \"layer_order\", which the client reads"},
      {"normal/DialogueBase", "the table normal/DialogueBase has no column \"step_index\", which the client reads"},
      {"ui/AudioConfig", ""},
      {"normal/Other", ""},
  };
  for (const auto& c : cases) {
    log_.Clear();
    ASSERT_TRUE(m.LoadConfigBytes(c.table, ".json")) << c.table;
    if (*c.said) {
      EXPECT_TRUE(log_.Contains(engine::LogType::Error, c.said)) << c.table;
      EXPECT_EQ(log_.Count(engine::LogType::Error), 1u) << c.table;
    } else {
      EXPECT_EQ(log_.Count(engine::LogType::Error), 0u) << c.table;
    }
    log_.Clear();
    ASSERT_TRUE(m.LoadConfigBytes(c.table, ".json"));
    EXPECT_EQ(log_.Count(engine::LogType::Error), 0u) << c.table << ": reported once";
  }
}

TEST_F(AssetBundleModuleTest, SyncReadsNeedEveryDependencyLoaded) {
  Pack({{"lua", {}, {{"Main.lua.bytes", "text"}}},
        {"lua_config_ui", {"dep"}, {{"UIPanelConfig.json.bytes", "text"}}},
        {"dep", {}, {}}});
  std::vector<std::string> scripts;
  AssetBundleModule::SetScriptRunner([&](const std::string& s) { scripts.push_back(s); });
  auto& m = Init();
  m.LoadBundleAsync("lua", kRootReference, LoadedABType::RESIDENT, {});
  m.LoadBundleAsync("lua_config_ui", kRootReference, LoadedABType::NONE, {});
  Settle();
  EXPECT_EQ(*m.LoadLua("Main"), "content of Main.lua.bytes");
  EXPECT_EQ(*m.LoadConfigBytes("ui/UIPanelConfig", ".json"), "content of UIPanelConfig.json.bytes");
  EXPECT_EQ(*m.LoadConfigBytes("ui/UIPanelConfig.json", ".json"), "content of UIPanelConfig.json.bytes");
  m.RemoveAssetBundle("dep");
  EXPECT_FALSE(m.LoadConfigBytes("ui/UIPanelConfig", ".json"));
  EXPECT_TRUE(log_.Contains(engine::LogType::Error,
                            "[LoadAssetBundleSync]must preload before use this method:lua_config_ui,"
                            "UIPanelConfig.json.bytes"));
  EXPECT_EQ(scripts, std::vector<std::string>{"Debug.LogWarning(debug.traceback())"});
  EXPECT_FALSE(m.LoadLua("Base/Game_C"));  // bundle lua_base never loaded
}

TEST_F(AssetBundleModuleTest, SixtyPendingAssetLoadsStartFiftyAtATime) {
  std::vector<std::pair<std::string, std::string>> many;
  for (int i = 0; i < 60; ++i) many.emplace_back("t" + std::to_string(i), "text");
  Pack({{"big", {}, many}});
  auto& m = Init();
  int done = 0;
  for (int i = 0; i < 60; ++i)
    m.LoadBundleAssetAsync("big", "t" + std::to_string(i), LoadedABType::NONE,
                           AssetLoadCallBack([&](const AssetPtr& a) { done += a ? 1 : 0; }), "", "", true);
  m.Update();  // the bundle completes and the 60 loads are queued, 50 start
  EXPECT_EQ(m.pendingAssetLoads(), 60u);
  EXPECT_EQ(m.startedAssetLoads(), 50u);
  m.Update();  // 50 finish; their places free up in the next frame
  EXPECT_EQ(done, 50);
  EXPECT_EQ(m.startedAssetLoads(), 0u);
  m.Update();
  EXPECT_EQ(m.startedAssetLoads(), 10u);
  m.Update();
  EXPECT_EQ(done, 60);
  EXPECT_FALSE(m.IsLoadingAB());
}

// An error thrown by a callback is logged and the step goes on: the bundle
// step names itself and the module's object before the message, the asset
// step logs the message alone.
TEST_F(AssetBundleModuleTest, AnErrorThrownByACallbackIsLoggedAndTheOtherLoadsGoOn) {
  Pack({{"a", {}, {{"x", "text"}, {"y", "text"}}}, {"b", {}, {}}});
  auto& m = Init();
  bool bundleB = false;
  m.LoadBundleAsync("a", kRootReference, LoadedABType::NONE,
                    [](LoadedAB*) { throw std::runtime_error("bundle callback failed"); });
  m.LoadBundleAsync("b", kRootReference, LoadedABType::NONE, [&](LoadedAB* ab) { bundleB = ab != nullptr; });
  m.Update();
  EXPECT_TRUE(bundleB);
  EXPECT_TRUE(log_.Contains(engine::LogType::Error,
                            "[UpdateAssetBundleLoad] asset:AssetBundleModule,error:bundle callback failed"));
  log_.Clear();
  bool y = false;
  m.LoadBundleAssetAsync("a", "x", LoadedABType::NONE,
                         AssetLoadCallBack([](const AssetPtr&) { throw std::runtime_error("asset callback failed"); }),
                         "", "", true);
  m.LoadBundleAssetAsync("a", "y", LoadedABType::NONE, AssetLoadCallBack([&](const AssetPtr& a) { y = a != nullptr; }),
                         "", "", true);
  Settle();
  EXPECT_TRUE(y);
  std::vector<std::string> errors;
  for (const auto& l : log_.lines())
    if (l.type == engine::LogType::Error) errors.push_back(l.text);
  EXPECT_EQ(errors, std::vector<std::string>{"asset callback failed"});
}

TEST_F(AssetBundleModuleTest, MergedLoadsCallBackInCallOrderAndCachedAssetsAnswerAtOnce) {
  Pack({{"ui_x_panel", {}, {{"UI_X_Panel", "template"}}}});
  auto& m = Init();
  std::vector<int> order;
  AssetPtr first, second;
  m.LoadPrefabAsync("UI_X_Panel", [&](const AssetPtr& a) { order.push_back(1); first = a; }, "");
  m.LoadPrefabAsync("UI_X_Panel", [&](const AssetPtr& a) { order.push_back(2); second = a; }, "");
  m.Update();
  EXPECT_EQ(m.pendingAssetLoads(), 1u);  // one AssetLoad for both
  Settle();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  ASSERT_TRUE(first);
  EXPECT_EQ(first, second);
  EXPECT_EQ(Rec("ui_x_panel")->rootRefCount(), 2);
  bool now = false;
  m.LoadPrefabAsync("UI_X_Panel", [&](const AssetPtr& a) { now = a == first; }, "");
  EXPECT_TRUE(now);  // before returning, nothing queued
  EXPECT_FALSE(m.IsLoadingAB());
}

TEST_F(AssetBundleModuleTest, MissingBundleFileIsAFailedLoadNotACrash) {
  Pack({{"here", {"gone"}, {{"h", "template"}}}, {"gone", {}, {}}});
  std::filesystem::remove(dir_.path() / "data/Android/gone");
  auto& m = Init();
  int calls = 0;
  AssetPtr got = std::make_shared<engine::TextAsset>("x", "x");
  m.LoadPrefabAsync("gone", [&](const AssetPtr& a) { ++calls; got = a; }, "");
  m.LoadPrefabAsync("here", [&](const AssetPtr& a) { ++calls; got = a; }, "");
  Settle();
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(got);
  EXPECT_FALSE(m.IsLoadingAB());
  EXPECT_FALSE(Rec("gone"));
  EXPECT_FALSE(Rec("here"));
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[UpdateAssetBundleLoad]bundle failed to load:gone"));
}

// The manifest comes from the file server. A bundle that depends on itself,
// two that depend on each other, and an empty dependency name: each is
// logged, the edge left out, and every bundle loads (a cycle used to recurse
// until the stack ran out; an empty name failed its bundle).
TEST_F(AssetBundleModuleTest, DependencyCyclesAndEmptyNamesAreLeftOutAndTheBundlesLoad) {
  Pack({{"self", {"self"}, {{"self", "template"}}},
        {"hero", {"traveler"}, {{"hero", "template"}}},
        {"traveler", {"hero"}, {}},
        {"door", {"", "leaf"}, {{"door", "template"}}},
        {"leaf", {}, {}}});
  bool gc = true;  // released bundles go at once
  TestScenes scenes(gc);
  GetUpperLayers().scenes = &scenes;
  auto& m = Init();
  std::vector<std::string> got;
  for (const char* name : {"self", "hero", "door"})
    m.LoadPrefabAsync(name, [&, name](const AssetPtr& a) { got.push_back(std::string(name) + (a ? ":ok" : ":none")); },
                      "");
  Settle();
  EXPECT_EQ(got, (std::vector<std::string>{"self:ok", "hero:ok", "door:ok"}));
  EXPECT_FALSE(m.IsLoadingAB());
  ASSERT_TRUE(Rec("traveler") && Rec("leaf"));
  EXPECT_EQ(Rec("traveler")->dependenciesBy(), std::vector<std::string>{"hero"});
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[LoadDependencies] a dependency cycle: self depends on self"));
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[LoadDependencies] a dependency cycle: traveler depends on hero"));
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[LoadDependencies] there is an empty dependence:door"));
  EXPECT_FALSE(log_.Contains(engine::LogType::Error, "bundle failed to load"));
  // Released, the bundles on the cycle go as well.
  m.ReleaseResource("hero", "");
  m.ReleaseResource("self", "");
  m.ReleaseResource("door", "");
  std::string left;
  for (const auto& [name, rec] : m.loadedBundles()) left += name + " ";
  EXPECT_EQ(left, "");
}

// A manifest whose bundles depend on one another in a chain deeper than any
// real one: the load of its head is refused with a line that says why and
// calls back with none, and no bundle of the chain is left loaded or held
// (each level used to request the next inside the call, until the stack ran
// out some ten thousand levels down).
TEST_F(AssetBundleModuleTest, ADependencyChainDeeperThanTheLimitFailsItsLoadAndHoldsNothing) {
  constexpr int kChain = 50000;
  AssetBundleManifest chain;
  for (int i = 0; i < kChain; ++i)
    chain.AddBundle("link" + std::to_string(i),
                    i + 1 < kChain ? std::vector<std::string>{"link" + std::to_string(i + 1)} : std::vector<std::string>{});
  BundleWriter mw("Android");
  mw.AddAsset("AssetBundleManifest", "manifest", chain.ToJson());
  ASSERT_TRUE(mw.Write(dir_.str("data/Android/Android")));
  // The head and the links down past the limit are real bundles.
  for (int i = 0; i < 300; ++i) {
    BundleWriter w("link" + std::to_string(i));
    w.AddAsset("link" + std::to_string(i), "template", "{\"name\":\"link" + std::to_string(i) + "\"}");
    ASSERT_TRUE(w.Write(dir_.str("data/Android/link" + std::to_string(i))));
  }
  auto& m = Init();
  int calls = 0;
  AssetPtr got = std::make_shared<engine::TextAsset>("x", "x");
  m.LoadPrefabAsync("link0", [&](const AssetPtr& a) {
    ++calls;
    got = a;
  }, "");
  Settle();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(got);
  EXPECT_FALSE(m.IsLoadingAB());
  EXPECT_TRUE(m.loadedBundles().empty());
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[LoadDependencies] the dependencies of link0 go deeper than "));
}

TEST_F(AssetBundleModuleTest, LoadFinishListenerRunsOnceWhenTheLastLoadEnds) {
  Pack({{"a", {}, {{"a", "template"}}}});
  auto& m = Init();
  int first = 0, second = 0;
  EXPECT_FALSE(m.CheckAndListenLoadFinish([&] { ++first; }));
  m.LoadPrefabAsync("a", nullptr, "");
  EXPECT_TRUE(m.CheckAndListenLoadFinish([&] { ++first; }));
  EXPECT_TRUE(m.CheckAndListenLoadFinish([&] { ++second; }));  // replaces the first
  Settle();
  m.Update();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST_F(AssetBundleModuleTest, SceneChangeReleasesSpritesAndResetDropsEverything) {
  Pack({{"icons", {}, {{"star", "sprite"}}}, {"res", {}, {}}});
  auto& m = Init();
  AssetPtr sprite;
  m.LoadSprite("Icons", "star", [&](const AssetPtr& a) { sprite = a; }, true);
  m.LoadBundleAsync("res", kRootReference, LoadedABType::RESIDENT, {});
  Settle();
  ASSERT_TRUE(sprite);
  engine::Ref<engine::Asset> handle(sprite.get());
  m.ReleaseResource("icons", "");  // root releases are ignored for this kind
  EXPECT_TRUE(Rec("icons"));
  m.ReleaseDependenceOnChangeScene();
  EXPECT_EQ(Rec("icons")->Type, LoadedABType::UNLOAD_BY_DEPENDENCES);
  clock_.Advance(16);
  m.CheckDelayRemoveAB();
  EXPECT_FALSE(Rec("icons"));
  EXPECT_FALSE(handle);  // unloaded with its objects
  auto manifest = m.AssetBundleManifestObject();
  m.AssetBundleModuleReset();
  EXPECT_TRUE(m.loadedBundles().empty());
  EXPECT_FALSE(m.IsLoadingAB());
  EXPECT_EQ(m.AssetBundleManifestObject(), manifest);
}

// A picture asked of a bundle that a template request also loads holds the
// bundle until the scene changes, whether the template's load was still
// reading the bundle or had brought it in: once the template is given back
// and the scene changes, the bundle goes.
TEST_F(AssetBundleModuleTest, ASpriteSharingATemplatesBundleGoesAtTheSceneChangeWhetherTheBundleWasLoadingOrIn) {
  Pack({{"icons", {}, {{"icons", "template"}, {"star", "sprite"}}}});
  bool gc = true;  // released bundles go at once
  TestScenes scenes(gc);
  GetUpperLayers().scenes = &scenes;
  auto& m = Init();
  for (const bool loading : {false, true}) {
    m.AssetBundleModuleReset();
    ResourceManager::Reset();
    AssetPtr tpl, sprite;
    ResourceManager::LoadPrefabAsync("icons", [&](const AssetPtr& a) { tpl = a; });
    if (!loading) Settle();
    m.LoadSprite("icons", "star", [&](const AssetPtr& a) { sprite = a; }, true);
    Settle();
    ASSERT_TRUE(tpl && sprite) << "loading " << loading;
    ResourceManager::ReleaseResource("icons");
    EXPECT_TRUE(Rec("icons")) << "loading " << loading;  // the picture holds it
    m.ReleaseDependenceOnChangeScene();
    EXPECT_FALSE(Rec("icons")) << "loading " << loading;
  }
}

TEST_F(AssetBundleModuleTest, PreloadOnStartLoadsScriptsConfigAndTheLanguageVariant) {
  Pack({{"lua", {}, {{"Main.lua.bytes", "text"}}},
        {"lua_base", {}, {{"Game_C.lua.bytes", "text"}}},
        {"lua_config_client", {}, {}},
        {"lua_config_normal", {}, {}},
        {"lua_config_proto", {}, {}},
        {"lua_config_ui", {}, {}},
        {"lua_config_string.en", {}, {{"Hint.json.bytes", "text"}}},
        {"lua_config_string.cn", {}, {}}});
  // The language table: write it with real rows.
  {
    BundleWriter w("lua_config_ui");
    w.AddAsset("LanguageType.json.bytes", "text",
               R"([{"language_name":"Chinese","variant_name":"cn"},{"language_name":"English","variant_name":"en"}])");
    ASSERT_TRUE(w.Write(dir_.str("data/Android/lua_config_ui")));
  }
  static TestLanguage english("English");
  GetUpperLayers().config = &english;
  auto& m = Init();
  bool done = false;
  m.StartRoutine(m.PreloadOnStart([&] { done = true; }));
  for (int i = 0; i < 30 && !done; ++i) StepAssetsFrame();  // the routine runs on the engine frame
  EXPECT_TRUE(done);
  EXPECT_EQ(m.LanguageVariantName(), "en");
  EXPECT_TRUE(Rec("lua_config_string.en"));
  EXPECT_FALSE(Rec("lua_config_string.cn"));
  // Resident: an asset is read out of its archive when first asked for (the
  // load inflates nothing), kept from then on, and the bundle never released.
  EXPECT_FALSE(Rec("lua")->hasCached("main.lua.bytes"));
  EXPECT_EQ(*m.LoadLua("Base/Game_C"), "content of Game_C.lua.bytes");
  EXPECT_EQ(*m.LoadConfig("string/Hint", ".json"), "content of Hint.json.bytes");
  EXPECT_EQ(*m.LoadLua("Main"), "content of Main.lua.bytes");
  EXPECT_TRUE(Rec("lua")->hasCached("main.lua.bytes"));
  m.ReleaseResource("lua", "");
  EXPECT_TRUE(Rec("lua"));
  // What is read from a preloaded bundle outlives its unloading at a reset.
  for (const char* name : {"lua", "lua_base", "lua_config_ui", "lua_config_string.en"})
    EXPECT_FALSE(Rec(name)->UnloadMode) << name;
}

// A patch of many script bundles is not opened in one frame: each frame of
// the preload opens a bounded number of them, and all are in at the end.
TEST_F(AssetBundleModuleTest, PreloadOnStartOpensTheScriptBundlesOverSeveralFrames) {
  constexpr int kScripts = 18;
  std::vector<BundleSpec> specs = {{"lua_config_client", {}, {}}, {"lua_config_normal", {}, {}},
                                   {"lua_config_proto", {}, {}},  {"lua_config_ui", {}, {}},
                                   {"lua_config_string", {}, {}}};
  for (int i = 0; i < kScripts; ++i)
    specs.push_back({"lua_m" + std::to_string(i), {}, {{"M" + std::to_string(i) + ".lua.bytes", "text"}}});
  Pack(specs);
  auto& m = Init();
  // The script bundles opened so far: a request opens its bundle at once,
  // and the bundle is in a frame later.
  auto opened = [&] {
    int n = 0;
    for (int i = 0; i < kScripts; ++i) {
      const std::string name = "lua_m" + std::to_string(i);
      n += m.loadedBundles().count(name) || m.bundleLoadPending(name) ? 1 : 0;
    }
    return n;
  };
  bool done = false;
  m.StartRoutine(m.PreloadOnStart([&] { done = true; }));
  std::vector<int> perFrame{opened()};
  for (int i = 0; i < 60 && !done; ++i) {
    StepAssetsFrame();
    perFrame.push_back(opened());
  }
  ASSERT_TRUE(done);
  for (int i = 0; i < kScripts; ++i) EXPECT_TRUE(Rec("lua_m" + std::to_string(i))) << i;
  // The first slice runs when the routine starts, then one slice a frame.
  EXPECT_LE(perFrame[0], AssetBundleModule::kPreloadBundlesPerFrame);
  int framesOpening = 0;
  for (std::size_t f = 1; f < perFrame.size(); ++f) {
    const int newlyOpened = std::max(0, perFrame[f] - perFrame[f - 1]);
    EXPECT_LE(newlyOpened, AssetBundleModule::kPreloadBundlesPerFrame) << "frame " << f;
    if (perFrame[f] > perFrame[f - 1]) ++framesOpening;
  }
  EXPECT_GE(framesOpening, kScripts / AssetBundleModule::kPreloadBundlesPerFrame - 1);
}

// The game resets the bundles (a cleared cache, a return to the launcher)
// while the start-up preload is still opening its script bundles over
// frames. The ones it had not opened yet stay unopened: opened after the
// reset, they stood loaded into the next session with the files of the one
// before, and that session's preload took them as they were, not as its
// patch had them.
TEST_F(AssetBundleModuleTest, AResetDuringThePreloadOpensNoScriptBundleAfterIt) {
  constexpr int kScripts = 12;
  std::vector<BundleSpec> specs = {{"lua_config_client", {}, {}}, {"lua_config_normal", {}, {}},
                                   {"lua_config_proto", {}, {}},  {"lua_config_ui", {}, {}},
                                   {"lua_config_string", {}, {}}};
  for (int i = 0; i < kScripts; ++i) specs.push_back({"lua_m" + std::to_string(i), {}, {{"M.lua.bytes", "text"}}});
  Pack(specs);
  auto& m = Init();
  m.StartRoutine(m.PreloadOnStart(nullptr));
  StepAssetsFrame();
  ASSERT_FALSE(Rec("lua_m" + std::to_string(kScripts - 1)));  // still to come
  m.AssetBundleModuleReset();
  for (int i = 0; i < 10; ++i) StepAssetsFrame();
  EXPECT_TRUE(m.loadedBundles().empty()) << m.loadedBundles().size() << " bundles loaded after the reset";
  EXPECT_FALSE(m.IsLoadingAB());

  // The next session's patch changed the last script bundle.
  BundleWriter w("lua_m" + std::to_string(kScripts - 1));
  w.AddAsset("M.lua.bytes", "text", "patched");
  ASSERT_TRUE(w.Write(dir_.str("data/Android/lua_m" + std::to_string(kScripts - 1))));
  bool done = false;
  m.StartRoutine(m.PreloadOnStart([&] { done = true; }));
  for (int i = 0; i < 60 && !done; ++i) StepAssetsFrame();
  ASSERT_TRUE(done);
  EXPECT_EQ(m.LoadLua("m" + std::to_string(kScripts - 1) + "/M").value_or("none"), "patched");
  EXPECT_EQ(m.LoadLua("m0/M").value_or("none"), "content of M.lua.bytes");
}

// The shipped tables are in the data tables' column form (one array per
// column); the language row must be found in that form as in the row form.
TEST_F(AssetBundleModuleTest, LanguageVariantFromTheColumnFormOfTheTable) {
  struct Case {
    const char* language;
    const char* expected;
  } cases[] = {{"Korean", "kr"}, {"Chinese", "cn"}, {"Klingon", "cn"}};
  for (const auto& c : cases) {
    Pack({{"lua", {}, {{"Main.lua.bytes", "text"}}},
          {"lua_config_client", {}, {}},
          {"lua_config_normal", {}, {}},
          {"lua_config_proto", {}, {}},
          {"lua_config_ui", {}, {}},
          {"lua_config_string.kr", {}, {}},
          {"lua_config_string.cn", {}, {}}});
    {
      BundleWriter w("lua_config_ui");
      w.AddAsset("LanguageType.json.bytes", "text",
                 R"({"id":[1,2],"language_name":["Chinese","Korean"],"variant_name":["cn","kr"]})");
      ASSERT_TRUE(w.Write(dir_.str("data/Android/lua_config_ui")));
    }
    const std::string lang = c.language;
    TestLanguage playing(lang);
    GetUpperLayers().config = &playing;
    engine::LogCapture log;
    auto& m = Init();
    bool done = false;
    m.StartRoutine(m.PreloadOnStart([&] { done = true; }));
    for (int i = 0; i < 30 && !done; ++i) StepAssetsFrame();  // the routine runs on the engine frame
    EXPECT_TRUE(done) << c.language;
    EXPECT_EQ(m.LanguageVariantName(), c.expected) << c.language;
    EXPECT_FALSE(log.Contains("Can't find language Variant")) << c.language;
    GetUpperLayers().config = nullptr;  // `playing` goes with this pass
  }
}

// The language table comes with the update. Picking the rows copies them,
// one call deeper per level, so a member nested 50,000 deep ran the stack
// out on every start; past 256 levels the table is refused as unreadable
// and no variant is chosen, while 200 levels still read.
TEST_F(AssetBundleModuleTest, ALanguageTableNestedTooDeepIsRefusedNotACrash) {
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  struct Case {
    std::string table;
    const char* expected;  // the variant, or none when the table is refused
  } cases[] = {
      {R"([{"language_name":"Korean","variant_name":"kr","x":)" + nested(50000) + "}]", ""},
      {R"({"id":[1],"language_name":["Korean"],"variant_name":["kr"],"x":[)" + nested(50000) + "]}", ""},
      {R"({"a":{"language_name":"Korean","variant_name":"kr","x":)" + nested(50000) + "}}", ""},
      {R"([{"language_name":"Korean","variant_name":"kr","x":)" + nested(200) + "}]", "kr"},
      {R"({"id":[1],"language_name":["Korean"],"variant_name":["kr"],"x":[)" + nested(200) + "]}", "kr"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table.substr(0, 40));
    Pack({{"lua", {}, {{"Main.lua.bytes", "text"}}},
          {"lua_config_client", {}, {}},
          {"lua_config_normal", {}, {}},
          {"lua_config_proto", {}, {}},
          {"lua_config_ui", {}, {}},
          {"lua_config_string.kr", {}, {}}});
    {
      BundleWriter w("lua_config_ui");
      w.AddAsset("LanguageType.json.bytes", "text", c.table);
      ASSERT_TRUE(w.Write(dir_.str("data/Android/lua_config_ui")));
    }
    TestLanguage playing("Korean");
    GetUpperLayers().config = &playing;
    engine::LogCapture log;
    auto& m = Init();
    bool done = false;
    m.StartRoutine(m.PreloadOnStart([&] { done = true; }));
    for (int i = 0; i < 30 && !done; ++i) StepAssetsFrame();
    EXPECT_TRUE(done);
    EXPECT_EQ(m.LanguageVariantName(), c.expected);
    const bool refused = std::string(c.expected).empty();
    EXPECT_EQ(log.Contains(engine::LogType::Error, "ui/LanguageType nests deeper than 256 levels"), refused);
    EXPECT_EQ(log.Contains(engine::LogType::Error, "Can't find language Variant"), refused);
    GetUpperLayers().config = nullptr;  // `playing` goes with this pass
  }
}

TEST_F(AssetBundleModuleTest, SavedLanguageAndDevelopmentServer) {
  auto& m = Init();
  engine::PlayerPrefs::SetString("GameSetting", R"({"LanguageType":"English","Other":1})");
  EXPECT_EQ(m.GetSavedLanguageName(), "English");
  engine::PlayerPrefs::SetString("GameSetting", R"({"LanguageType":"Chinese"})");
  EXPECT_EQ(m.GetSavedLanguageName(), "English");  // kept until the next reset
  m.AssetBundleModuleReset();
  EXPECT_EQ(m.GetSavedLanguageName(), "Chinese");
  // As the typed preference store writes it: a JSON string holding the object.
  engine::PlayerPrefs::SetString("GameSetting", R"("{\"LanguageType\":\"Korean\"}")");
  m.AssetBundleModuleReset();
  EXPECT_EQ(m.GetSavedLanguageName(), "Korean");
  engine::PlayerPrefs::DeleteKey("GameSetting");

  engine::Resources::ClearCache();
  AssetBundleModule::SetDevelopmentAssetBundleServer();
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "Development Server URL could not be found."));
  // Through the debug logging library: its on-screen buffer ends with the line.
  EXPECT_TRUE(util::DebugLog::OutStr().ends_with("=========>\nDevelopment Server URL could not be found.\n"))
      << util::DebugLog::OutStr();
  dir_.Write("data/Resources/AssetBundleServerURL.txt", "  http://dev.local/res \n");
  engine::Resources::ClearCache();
  AssetBundleModule::SetDevelopmentAssetBundleServer();
  EXPECT_EQ(AssetBundleModule::BaseDownloadingURL(), "http://dev.local/res/Android/");
  engine::Resources::ClearCache();
}

TEST_F(AssetBundleModuleTest, TheSceneOfALoadedSceneBundleLoadsByNameUntilTheBundleGoes) {
  Pack({{"scenes_town", {}, {}, true}});
  {
    BundleWriter w("scenes_town", true);
    w.AddAsset("Scenes_Town.scene.json", "scene", R"({"name": "Scenes_Town", "roots": [{"name": "Square"}]})");
    ASSERT_TRUE(w.Write(dir_.str("data/Android/scenes_town")));
  }
  InstallSceneBundleSource();
  auto& m = Init();
  EXPECT_FALSE(engine::SceneManager::CanStreamedLevelBeLoaded("Scenes_Town"));
  bool loaded = false;
  m.LoadSceneAsync("Scenes_Town", [&] { loaded = true; });
  Settle();
  ASSERT_TRUE(loaded);
  ASSERT_TRUE(Rec("scenes_town"));
  EXPECT_TRUE(engine::SceneManager::CanStreamedLevelBeLoaded("Scenes_Town"));
  EXPECT_FALSE(engine::SceneManager::CanStreamedLevelBeLoaded("scenes_town"));  // scene names keep their case
  auto scene = FindLoadedScene("Scenes_Town");
  ASSERT_TRUE(scene);
  EXPECT_EQ(scene->objectCount(), 1u);
  auto op = engine::SceneManager::LoadSceneAsync("Scenes_Town", engine::LoadSceneMode::Additive);
  ASSERT_TRUE(op);
  engine::Engine::Get().Step(0.02f);
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(engine::SceneManager::GetSceneByName("Scenes_Town").rootCount(), 1);
  m.ReleaseResource("Scenes_Town", "");
  EXPECT_FALSE(Rec("scenes_town"));
  EXPECT_FALSE(engine::SceneManager::CanStreamedLevelBeLoaded("Scenes_Town"));
}

// Scene files come in the update's bundles. One whose navigation settings
// nest tens of thousands of levels deep is refused as damaged when it is
// read, so the scene is not there to load (the mesh beside it was attached
// to a copy of the description, made one call deeper per level, until the
// stack ran out); one nested a couple of hundred levels deep is there.
TEST_F(AssetBundleModuleTest, ASceneFileNestedTooDeepIsNotThereToLoadNotACrash) {
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  struct Case {
    const char* scene;
    int depth;
    bool there;
  } cases[] = {{"Scenes_Shallow", 200, true}, {"Scenes_Deep", 50000, false}};
  std::vector<BundleSpec> specs;
  for (const auto& c : cases) specs.push_back({ToLower(c.scene), {}, {}, true});
  Pack(specs);
  for (const auto& c : cases) {
    BundleWriter w(ToLower(c.scene), true);
    w.AddAsset(std::string(c.scene) + ".scene.json", "scene",
               std::string(R"({"name": ")") + c.scene + R"(", "roots": [{"name": "Square"}], "navigation": {"x": )" +
                   nested(c.depth) + "}}");
    w.AddAsset(std::string(c.scene) + ".navmesh.bytes", "navmesh", "");
    ASSERT_TRUE(w.Write(dir_.str("data/Android/" + ToLower(c.scene))));
  }
  InstallSceneBundleSource();
  auto& m = Init();
  for (const auto& c : cases) {
    bool loaded = false;
    m.LoadSceneAsync(c.scene, [&] { loaded = true; });
    Settle();
    ASSERT_TRUE(loaded) << c.scene;
    ASSERT_TRUE(Rec(ToLower(c.scene))) << c.scene;
    EXPECT_EQ(engine::SceneManager::CanStreamedLevelBeLoaded(c.scene), c.there) << c.scene;
  }
  EXPECT_TRUE(log_.Contains(engine::LogType::Error,
                            "scene asset Scenes_Deep in bundle scenes_deep does not fit its format: nested deeper than"));
  EXPECT_FALSE(log_.Contains(engine::LogType::Error, "in bundle scenes_shallow"));
}

// The module's frame step runs in the Update of its kept scene object, as
// the frame runs it: no hand-driven Update and no frame hook here.
TEST_F(AssetBundleModuleTest, TheModuleLivesOnAKeptSceneObjectWhoseUpdateRunsItsFrameStep) {
  Pack({{"a", {}, {{"a", "template"}}}, {"b", {}, {}}, {"c", {}, {}}, {"d", {}, {}}});
  auto count = [this](std::string_view text) {
    int n = 0;
    for (const auto& l : log_.lines()) n += l.text.find(text) != std::string::npos ? 1 : 0;
    return n;
  };
  auto step = [] { engine::Engine::Get().Step(0.02f); };
  auto& m = Init();
  engine::GameObject* go = engine::GameObject::Find("AssetBundleModule");
  ASSERT_NE(go, nullptr);
  EXPECT_NE(go->GetComponent<AssetBundleModuleHost>(), nullptr);
  Init();  // the object is found again, not made twice
  EXPECT_EQ(engine::GameObject::Find("AssetBundleModule"), go);
  EXPECT_EQ(count("[AssetBundleModule.Initialize]Initialize instance"), 1);

  // A template load: the bundle in the first frame's Update, the asset in the next.
  AssetPtr got;
  m.LoadPrefabAsync("a", [&](const AssetPtr& a) { got = a; }, "");
  step();
  EXPECT_FALSE(got);
  EXPECT_TRUE(m.IsLoadingAB());
  step();
  EXPECT_TRUE(got);
  EXPECT_FALSE(m.IsLoadingAB());

  // The object stays across a scene load.
  engine::SceneManager::RegisterScene("Scenes_Other", [] { engine::GameObject::Create("Other"); });
  engine::SceneManager::LoadScene("Scenes_Other");
  step();
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Scenes_Other");
  EXPECT_EQ(engine::GameObject::Find("AssetBundleModule"), go);

  // A bundle callback that throws is logged under the object's name.
  auto boom = [](LoadedAB*) { throw std::runtime_error("boom"); };
  m.LoadBundleAsync("b", "", LoadedABType::UNLOAD_BY_DEPENDENCES, AssetBundleLoadCallBack(boom));
  step();
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[UpdateAssetBundleLoad] asset:AssetBundleModule,error:boom"));
  go->SetName("BundleHost");
  m.LoadBundleAsync("c", "", LoadedABType::UNLOAD_BY_DEPENDENCES, AssetBundleLoadCallBack(boom));
  step();
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[UpdateAssetBundleLoad] asset:BundleHost,error:boom"));

  // A script that destroys the object does not leave later loads waiting:
  // the next load makes it again.
  engine::Object::Destroy(go);
  step();
  EXPECT_EQ(engine::GameObject::Find("BundleHost"), nullptr);
  LoadedAB* loaded = nullptr;
  m.LoadBundleAsync("d", "", LoadedABType::UNLOAD_BY_DEPENDENCES,
                    AssetBundleLoadCallBack([&](LoadedAB* ab) { loaded = ab; }));
  EXPECT_NE(engine::GameObject::Find("AssetBundleModule"), nullptr);
  step();
  EXPECT_NE(loaded, nullptr);
}

// The platform folder of the bundles is named for the phones, the desktop
// players and the web player; every other platform has none.
TEST_F(AssetBundleModuleTest, ThePlatformFolderNameOfEachPlatform) {
  using engine::RuntimePlatform;
  const struct {
    RuntimePlatform platform;
    const char* name;
  } rows[] = {
      {RuntimePlatform::Android, "Android"},      {RuntimePlatform::IPhonePlayer, "iOS"},
      {RuntimePlatform::WindowsPlayer, "Windows"}, {RuntimePlatform::OSXPlayer, "OSX"},
      {RuntimePlatform::WebGLPlayer, "WebGL"},     {RuntimePlatform::LinuxPlayer, ""},
      {RuntimePlatform::WindowsEditor, ""},        {RuntimePlatform::OSXEditor, ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    engine::Application::SetPlatform(r.platform);
    EXPECT_EQ(AssetBundleModule::GetPlatformName(), r.name);
  }
  engine::Application::SetPlatform(RuntimePlatform::WebGLPlayer);
  AssetBundleModule::SetSourceAssetBundleURL("http://h/res");
  EXPECT_EQ(AssetBundleModule::BaseDownloadingURL(), "http://h/res/WebGL/");
}

// A bundle file whose index names another bundle (a file copied over the
// wrong name, or damaged): the bundle asked for is kept under its own name,
// and the bundle the file names stays as it was, its record, its holds and
// its assets.
TEST_F(AssetBundleModuleTest, ABundleFileNamingAnotherBundleTakesNotThatBundlesPlace) {
  Pack({{"shaders", {}, {{"Lit", "text"}}}, {"ui_a", {}, {{"ui_a", "template"}}}, {"ui_b", {"shaders"}, {}}});
  {
    assets::BundleWriter w("shaders");
    w.AddAsset("ui_a", "template", "{\"name\":\"ui_a\"}");
    ASSERT_TRUE(w.Write(dir_.str("data/Android/ui_a")));
  }
  auto& m = Init();
  m.LoadBundleAsync("ui_b", kRootReference, LoadedABType::NONE, {});
  Settle();
  const std::shared_ptr<LoadedAB> shaders = Rec("shaders");
  ASSERT_TRUE(shaders);
  ASSERT_EQ(shaders->dependenciesBy(), std::vector<std::string>{"ui_b"});

  // Asked for twice: one record, read from its file once.
  std::vector<AssetPtr> got;
  for (int i = 0; i < 2; ++i) {
    m.LoadPrefabAsync("ui_a", [&](const AssetPtr& a) { got.push_back(a); }, "");
    Settle();
  }
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[0] && got[1]);
  EXPECT_EQ(got[0], got[1]);
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[AssetBundleLoad]the file of bundle ui_a names the bundle shaders"));
  const std::shared_ptr<LoadedAB> uiA = Rec("ui_a");
  EXPECT_TRUE(uiA);
  if (uiA) {
    EXPECT_EQ(uiA->name, "ui_a");
    EXPECT_EQ(uiA->rootRefCount(), 2);
  }

  // The bundle the file names is untouched.
  EXPECT_EQ(Rec("shaders"), shaders);
  EXPECT_EQ(shaders->dependenciesBy(), std::vector<std::string>{"ui_b"});
  AssetPtr lit = m.LoadAssetBundleSync("shaders", "Lit", "");
  ASSERT_TRUE(lit);
  EXPECT_TRUE(lit->IsAlive());

  // Giving ui_a back removes ui_a, not shaders.
  bool gc = true;
  TestScenes scenes(gc);
  GetUpperLayers().scenes = &scenes;
  m.ReleaseResource("ui_a", "");
  m.ReleaseResource("ui_a", "");
  EXPECT_FALSE(Rec("ui_a"));
  EXPECT_EQ(Rec("shaders"), shaders);
  EXPECT_TRUE(lit->IsAlive());
  m.ReleaseResource("ui_b", "");
  EXPECT_TRUE(m.loadedBundles().empty());
}

// A script that destroys the module's object while loads are under way
// leaves none of them waiting: the object is made again in a later frame,
// the loads end, their callbacks run and the load-finish listener with them.
TEST_F(AssetBundleModuleTest, LoadsUnderWayWhenTheModulesObjectIsDestroyedStillEnd) {
  Pack({{"a", {}, {{"a", "template"}}}, {"b", {}, {}}});
  auto& m = Init();
  auto step = [] { engine::Engine::Get().Step(0.02f); };
  engine::GameObject* go = engine::GameObject::Find("AssetBundleModule");
  ASSERT_NE(go, nullptr);

  AssetPtr got;
  LoadedAB* loaded = nullptr;
  bool finished = false;
  m.LoadPrefabAsync("a", [&](const AssetPtr& a) { got = a; }, "");
  m.LoadBundleAsync("b", "", LoadedABType::UNLOAD_BY_DEPENDENCES,
                    AssetBundleLoadCallBack([&](LoadedAB* ab) { loaded = ab; }));
  ASSERT_TRUE(m.CheckAndListenLoadFinish([&] { finished = true; }));
  engine::Object::Destroy(go);
  step();  // the bundles come in, the template's read starts; the object goes at the frame's end
  ASSERT_EQ(engine::GameObject::Find("AssetBundleModule"), nullptr);
  EXPECT_NE(loaded, nullptr);
  EXPECT_TRUE(m.IsLoadingAB());

  for (int i = 0; i < 5 && !got; ++i) step();
  EXPECT_TRUE(got);
  EXPECT_TRUE(finished);
  EXPECT_FALSE(m.IsLoadingAB());
  engine::GameObject* again = engine::GameObject::Find("AssetBundleModule");
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->GetComponent<AssetBundleModuleHost>(), nullptr);

  // With nothing under way, a destroyed object is not made again until the
  // next load asks for it.
  engine::Object::Destroy(again);
  step();
  step();
  EXPECT_EQ(engine::GameObject::Find("AssetBundleModule"), nullptr);
}

// A bundle may hold assets of different kinds under one bare name (a panel
// "Frame" and its picture "Frame", a sound holder and its sound): each
// request gets the asset of the kind it asks for, whichever of them was read
// first and whether or not their loads overlap. Before, the picture was
// never found behind the panel's file, and whichever was read first was
// handed to the other kind's requests too (a panel that would not open once
// its picture was shown).
TEST_F(AssetBundleModuleTest, AssetsOfTwoKindsUnderOneBareNameEachGoToTheirOwnKindsRequests) {
  Pack({{"frame", {}, {{"Frame.prefab.json", "template"}, {"Frame.sprite.json", "sprite"}}}});
  auto& m = Init();
  struct Order {
    const char* name;
    bool spriteFirst;
    bool overlap;  // the second is asked for while the first still loads
  };
  for (const Order o : {Order{"template, then sprite", false, false}, Order{"sprite, then template", true, false},
                        Order{"template and sprite together", false, true},
                        Order{"sprite and template together", true, true}}) {
    m.AssetBundleModuleReset();
    AssetPtr tpl, sprite;
    auto askTemplate = [&] { m.LoadPrefabAsync("Frame", [&](const AssetPtr& a) { tpl = a; }, ""); };
    auto askSprite = [&] { m.LoadSprite("frame", "Frame", [&](const AssetPtr& a) { sprite = a; }, true); };
    if (o.spriteFirst) askSprite(); else askTemplate();
    if (!o.overlap) Settle();
    if (o.spriteFirst) askTemplate(); else askSprite();
    Settle();
    EXPECT_TRUE(dynamic_cast<engine::TemplateAsset*>(tpl.get())) << o.name;
    EXPECT_TRUE(dynamic_cast<engine::Sprite*>(sprite.get())) << o.name;
    // A template's image finds the picture among the loaded bundles.
    EXPECT_TRUE(dynamic_cast<engine::Sprite*>(m.FindLoadedAsset("Frame", "sprite").get())) << o.name;
    // The same asset again for each kind: the kept one, not a new read.
    auto rec = Rec("frame");
    ASSERT_TRUE(rec) << o.name;
    EXPECT_EQ(rec->GetAsset("Frame", "sprite"), sprite) << o.name;
    EXPECT_EQ(rec->GetAsset("Frame"), tpl) << o.name;
  }
}

// A manifest from the file server whose bundles depend on each other (hero on
// traveler, traveler on hero) loads with the edge that closes the cycle left
// out. When traveler came first (with hero as its dependency) and goes first,
// hero stays loaded with a dependency that is not: a release of hero, or the
// unload of a bundle that holds it, still gives its hold back, and hero goes
// with its last hold. Such a release used to be dropped, because the lookup
// behind it answered none for a bundle with a dependency missing: hero stayed
// loaded and held for good.
TEST_F(AssetBundleModuleTest, AHoldIsGivenBackWhenABundleOnACycleLostItsDependency) {
  Pack({{"hero", {"traveler"}, {{"hero", "template"}}},
        {"traveler", {"hero"}, {{"traveler", "template"}}},
        {"camp", {"hero"}, {{"camp", "template"}}}});
  bool gc = true;  // released bundles go at once
  TestScenes scenes(gc);
  GetUpperLayers().scenes = &scenes;
  auto& m = Init();
  struct Case {
    const char* name;
    const char* holder;  // the bundle asked for after traveler, which holds hero
  };
  for (const Case c : {Case{"released itself", "hero"}, Case{"released by the unload of a bundle on it", "camp"}}) {
    SCOPED_TRACE(c.name);
    m.AssetBundleModuleReset();
    m.LoadPrefabAsync("traveler", [](const AssetPtr&) {}, "");
    Settle();
    ASSERT_TRUE(Rec("hero"));
    EXPECT_EQ(Rec("hero")->dependenciesBy(), std::vector<std::string>{"traveler"});
    AssetPtr held;
    m.LoadPrefabAsync(c.holder, [&](const AssetPtr& a) { held = a; }, "");
    Settle();
    ASSERT_TRUE(held);
    m.ReleaseResource("traveler", "");
    ASSERT_FALSE(Rec("traveler"));
    ASSERT_TRUE(Rec("hero"));
    m.ReleaseResource(c.holder, "");
    std::string left;
    for (const auto& [name, rec] : m.loadedBundles()) left += name + " ";
    EXPECT_EQ(left, "") << "every hold given back, no bundle stays";
    EXPECT_FALSE(held->IsAlive());
  }
}
