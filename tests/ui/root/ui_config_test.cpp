// The UI picture tables read from real configuration bundles, their lookups
// and messages, the script call stack after a failed lookup, and the hooks
// through which the layers below reach the UI root.
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "assets/asset_bundle_module.h"
#include "assets/bundle.h"
#include "assets/loaded_ab.h"
#include "assets/resource_manager.h"
#include "core/facade.h"
#include "engine/core/application.h"
#include "engine/render/camera.h"
#include "engine/core/clock.h"
#include "root_fixture.h"
#include "script/upper_layers.h"
#include "script/lua_loader.h"
#include "script/lua_manager.h"
#include "script/panel_manager.h"
#include "script/util.h"
#include "support/temp_dir.h"
#include "ui/root/install_root.h"

namespace ui_root_test {
namespace {

using engine::LogType;
using ui::UIConfigTypeEnum;
using ui::UIManager;

const char* const kHead =
    R"({"id":[1,2,null],"ab_name":["UI_Head","UI_Head","UI_Head"],"asset_name":["head_1","shared","head_null"]})";
const char* const kIcon =
    R"({"id":[1,7],"ab_name":["UI_Icon","UI_Icon"],"asset_name":["shared","icon_7"],"note":["x","y"]})";
const char* const kSkill = R"({"id":[3],"ab_name":["UI_Skill"],"asset_name":["skill_3"]})";
const char* const kOther = R"({"id":[4],"ab_name":["UI_Other"],"asset_name":["other_4"]})";
const char* const kReview = R"({"id":[7],"ab_name":["UI_Review"],"asset_name":["review_7"]})";

// Real bundles in a temporary packaged-data folder: the configuration bundle
// "lua_config_ui" with the table files given (a missing entry is no file) and
// a picture bundle "ui_head" holding the sprite "head_1".
class TablesFixture : public RootFixture {
 protected:
  void SetUp() override {
    RootFixture::SetUp();
    engine::Application::SetDataPath(dir_.str("data"));
    engine::Application::SetPersistentDataPath(dir_.str("persist"));
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
    assets::AssetBundleModule::SetReleaseMode(assets::AssetBundleReleaseMode::IMMEDIATELY);
    script::GetUpperLayers().launch = &launcher_;
  }
  void TearDown() override { RootFixture::TearDown(); }  // the world reset

  void Pack(const std::map<std::string, std::string>& tables) {
    assets::AssetBundleManifest manifest;
    manifest.AddBundle("lua_config_ui", {});
    manifest.AddBundle("ui_head", {});
    assets::BundleWriter config("lua_config_ui");
    for (const auto& [file, json] : tables) config.AddAsset(file + ".json.bytes", "text", json);
    ASSERT_TRUE(config.Write(dir_.str("data/Android/lua_config_ui")));
    assets::BundleWriter pictures("ui_head");
    pictures.AddAsset("head_1", "sprite", "{}");
    ASSERT_TRUE(pictures.Write(dir_.str("data/Android/ui_head")));
    assets::BundleWriter mw("Android");
    mw.AddAsset("AssetBundleManifest", "manifest", manifest.ToJson());
    ASSERT_TRUE(mw.Write(dir_.str("data/Android/Android")));
    // Configuration bundles are loaded before their texts are read.
    assets::AssetBundleModule::Initialize();
    Module().LoadBundleAsync("lua_config_ui", assets::kRootReference, assets::LoadedABType::RESIDENT, {});
    Settle();
    log_.Clear();  // the module's start-up lines
  }
  void PackAll() {
    Pack({{"ABFileConfigHead", kHead},
          {"ABFileConfigIcon", kIcon},
          {"ABFileConfigSkill", kSkill},
          {"ABFileConfigUI", kOther},
          {"ABFileConfigReview", kReview}});
  }
  static assets::AssetBundleModule& Module() { return *assets::AssetBundleModule::GetInst(); }
  static void Settle() {
    for (int i = 0; i < 20 && Module().IsLoadingAB(); ++i) Module().Update();
  }
  UIManager& Root() {
    UIManager* root = UIManager::GetInst();
    EXPECT_NE(root, nullptr);
    return *root;
  }

  test_support::TempDir dir_{"zq_ui_root_"};
  engine::ManualClock clock_{1000.0};
  engine::ScopedClock scoped_{clock_};
  bool review_ = false;
  // A launcher of the test's own whose review mode is review_.
  struct Launcher final : script::ILaunchLayer {
    explicit Launcher(const bool& review) : review(review) {}
    std::string DebugFileContent() override { throw std::runtime_error("no launch group in this test"); }
    bool IsIOSSPMode() override { return review; }
    const bool& review;
  } launcher_{review_};
};

TEST_F(TablesFixture, OutsideReviewModeFourTablesWithTheirLookupsAndMessages) {
  PackAll();
  UIManager& root = Root();
  root.LoadUIConfig();
  EXPECT_EQ(log_.Count(LogType::Error), 0u);
  EXPECT_EQ(root.ConfigTableCount(), 4u);

  auto head = root.GetUIConfig(UIConfigTypeEnum::Head, 1);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->ID(), 1);
  EXPECT_EQ(head->ABName(), "UI_Head");
  EXPECT_EQ(head->AssetName(), "head_1");
  EXPECT_EQ(root.GetUIConfig(1, 7)->AssetName(), "icon_7");
  EXPECT_EQ(root.GetUIConfig(UIConfigTypeEnum::UIOther, 4)->AssetName(), "other_4");
  // A null id is id 0.
  EXPECT_EQ(root.GetUIConfig(UIConfigTypeEnum::Head, 0)->AssetName(), "head_null");
  // A name in two tables: the earlier table's row, the same record as by id.
  auto shared = root.GetUIConfig(std::string("shared"));
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->ABName(), "UI_Head");
  EXPECT_EQ(shared, root.GetUIConfig(UIConfigTypeEnum::Head, 2));
  EXPECT_EQ(root.GetUIConfig(std::string("nowhere")), nullptr);
  EXPECT_EQ(root.GetUIConfigName(1, 7), "icon_7");
  EXPECT_TRUE(log_.lines().empty());

  struct Miss {
    int type, id;
    const char* message;
  };
  const Miss misses[] = {
      {4, 7, "GetUIConfig error: type [Review] < configDicList.Count[4]"},
      {5, 1, "GetUIConfig error: type [Num] < UIConfigTypeEnum.Num[Num]"},
      {9, 1, "GetUIConfig error: type [9] < UIConfigTypeEnum.Num[Num]"},
      {1, 12345, "dic not ContainsKey type[Icon],id[12345]"},
      {-1, 1, "GetUIConfig error: type [-1] is negative"},
  };
  for (const Miss& m : misses) {
    SCOPED_TRACE(m.message);
    log_.Clear();
    EXPECT_EQ(root.GetUIConfig(m.type, m.id), nullptr);
    ASSERT_EQ(log_.lines().size(), 1u);  // no script state yet: no call stack
    EXPECT_EQ(log_.lines()[0].type, LogType::Error);
    EXPECT_EQ(log_.lines()[0].text, m.message);
  }
  log_.Clear();
  EXPECT_EQ(root.GetUIConfigName(1, 12345), "");
  EXPECT_TRUE(log_.Contains(LogType::Error, "dic not ContainsKey type[Icon],id[12345]"));

  // Loading again replaces everything; Clear empties both lookups.
  root.LoadUIConfig();
  EXPECT_EQ(root.ConfigTableCount(), 4u);
  root.Clear();
  EXPECT_EQ(root.ConfigTableCount(), 0u);
  EXPECT_EQ(root.GetUIConfig(std::string("shared")), nullptr);
  log_.Clear();
  EXPECT_EQ(root.GetUIConfig(UIConfigTypeEnum::Head, 1), nullptr);
  EXPECT_TRUE(log_.Contains(LogType::Error, "GetUIConfig error: type [Head] < configDicList.Count[0]"));
}

TEST_F(TablesFixture, ReviewModeAddsTheFifthTableUntilTheNextLoad) {
  PackAll();
  review_ = true;
  UIManager& root = Root();
  root.LoadUIConfig();
  EXPECT_EQ(root.ConfigTableCount(), 5u);
  ASSERT_NE(root.GetUIConfig(UIConfigTypeEnum::Review, 7), nullptr);
  EXPECT_EQ(root.GetUIConfig(UIConfigTypeEnum::Review, 7)->AssetName(), "review_7");
  review_ = false;  // read only while loading
  EXPECT_NE(root.GetUIConfig(UIConfigTypeEnum::Review, 7), nullptr);
  root.LoadUIConfig();
  EXPECT_EQ(root.ConfigTableCount(), 4u);
}

TEST_F(TablesFixture, BadTablesAndRowsCostOnlyThemselves) {
  Pack({{"ABFileConfigHead", "{\"id\":[1,"},  // truncated JSON
        // no Skill file at all
        {"ABFileConfigIcon",
         R"({"id":[1,1,2,"x",8],"ab_name":["UI_Icon","UI_Icon","UI_Icon","UI_Icon","UI_Icon"],)"
         R"("asset_name":["first","second",null,"bad","icon_8"]})"},
        {"ABFileConfigUI", kOther},
        {"ABFileConfigReview", ""}});
  review_ = true;
  UIManager& root = Root();
  root.LoadUIConfig();
  // Every table holds its place, so later types still index right.
  EXPECT_EQ(root.ConfigTableCount(), 5u);
  EXPECT_FALSE(root.HasConfigTable(0));
  EXPECT_TRUE(root.HasConfigTable(1));
  EXPECT_FALSE(root.HasConfigTable(2));
  EXPECT_TRUE(root.HasConfigTable(3));
  EXPECT_FALSE(root.HasConfigTable(4));
  EXPECT_TRUE(log_.Contains(LogType::Error, "LoadUIConfigByName error,[UI/ABFileConfigHead] "));
  EXPECT_TRUE(log_.Contains(LogType::Error, "LoadUIConfigByName error,[UI/ABFileConfigSkill] Can't find !"));
  EXPECT_TRUE(log_.Contains(LogType::Error, "LoadUIConfigByName error,[UI/ABFileConfigReview] Can't find !"));
  EXPECT_TRUE(log_.Contains(LogType::Error, "LoadUIConfigByName error,[UI/ABFileConfigIcon] duplicate id 1"));
  EXPECT_TRUE(log_.Contains(LogType::Error, "LoadUIConfigByName error,[UI/ABFileConfigIcon] row 3 skipped"));

  // A repeated id keeps its first row; a row without a name is found by id only.
  EXPECT_EQ(root.GetUIConfig(UIConfigTypeEnum::Icon, 1)->AssetName(), "first");
  EXPECT_EQ(root.GetUIConfig(std::string("second")), nullptr);
  EXPECT_EQ(root.GetUIConfig(UIConfigTypeEnum::Icon, 2)->AssetName(), "");
  EXPECT_EQ(root.GetUIConfig(std::string("")), nullptr);
  EXPECT_EQ(root.GetUIConfig(UIConfigTypeEnum::Icon, 8)->AssetName(), "icon_8");
  EXPECT_EQ(root.GetUIConfig(UIConfigTypeEnum::UIOther, 4)->AssetName(), "other_4");

  log_.Clear();
  EXPECT_EQ(root.GetUIConfig(UIConfigTypeEnum::Skill, 3), nullptr);
  EXPECT_TRUE(log_.Contains(LogType::Error, "configDicList[(int)type[Skill]] == null"));
}

TEST_F(TablesFixture, AFailedLookupWritesTheScriptCallStack) {
  PackAll();
  UIManager& root = Root();
  root.LoadUIConfig();

  core::Facade::ResetRegistryForTests();
  script::LuaLoader::SetSource([](const std::string& name) -> std::optional<std::string> {
    if (name == "Main" || name == "Main.lua") return std::string("function Main() end");
    return std::nullopt;
  });
  engine::GameObject::Create("GameManager");
  auto* lua = core::AppFacade::Instance().AddManager<script::LuaManager>("LuaManager");
  // Registered but not started: nothing runs.
  log_.Clear();
  EXPECT_EQ(root.GetUIConfig(UIConfigTypeEnum::Icon, 99), nullptr);
  EXPECT_EQ(log_.Count(LogType::Warning), 0u);

  lua->InitStart();
  ASSERT_TRUE(lua->startOk());
  log_.Clear();
  EXPECT_EQ(root.GetUIConfig(UIConfigTypeEnum::Icon, 99), nullptr);
  ASSERT_EQ(log_.lines().size(), 2u);
  EXPECT_EQ(log_.lines()[0].text, "dic not ContainsKey type[Icon],id[99]");
  EXPECT_EQ(log_.lines()[1].type, LogType::Warning);
  EXPECT_NE(log_.lines()[1].text.find("stack traceback"), std::string::npos);
  // A found row logs nothing.
  log_.Clear();
  EXPECT_NE(root.GetUIConfig(UIConfigTypeEnum::Icon, 7), nullptr);
  EXPECT_TRUE(log_.lines().empty());

  lua->Close();
  script::LuaLoader::SetSource({});
  core::Facade::ResetRegistryForTests();
}

TEST_F(TablesFixture, InstalledHooksReachTheUiRoot) {
  PackAll();
  ui::InstallUiRoot();
  // The panel manager (and the scripts' Util.GetUICamera) build the root on demand.
  engine::Camera* cam = script::PanelManager::UICamera();
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->gameObject()->name(), "UICamera");
  EXPECT_EQ(script::Util::GetUICamera(), cam);
  EXPECT_EQ(CountNamed("UICanvas"), 1);

  // The resource manager's start-up loads the tables.
  ASSERT_TRUE(assets::ResourceManager::hooks().loadUIConfig);
  assets::ResourceManager::hooks().loadUIConfig();
  EXPECT_EQ(Root().ConfigTableCount(), 4u);

  // The bundle module's sprite loads look rows up by type and id.
  assets::AssetPtr sprite;
  int calls = 0;
  Module().LoadSprite(static_cast<int>(UIConfigTypeEnum::Head), 1,
                      [&](const assets::AssetPtr& a) {
                        sprite = a;
                        ++calls;
                      },
                      false);
  Settle();
  EXPECT_EQ(calls, 1);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->name(), "head_1");
  // Without a row nothing is loaded and nobody is called back.
  Module().LoadSprite(static_cast<int>(UIConfigTypeEnum::Head), 404, [&](const assets::AssetPtr&) { ++calls; },
                      false);
  Settle();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(log_.Contains(LogType::Error, "dic not ContainsKey type[Head],id[404]"));
}

}  // namespace
}  // namespace ui_root_test
