#pragma once
// The scene scheduler on the real stack: engine frames of chosen length on
// a fake real-time clock, scene bundles packed by the bundle packer (the
// demo's town and home, the demo's fade and loading panel templates, and
// small scenes of the suite's own) and loaded through the bundle module,
// the panel manager and the UI root, and a Lua state whose script table
// "UI_Loading_Panel" and whose switch callbacks write one trace.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "assets/asset_bundle_module.h"
#include "assets/bundle_packer.h"
#include "core/facade.h"
#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/scene.h"
#include "lua/state.h"
#include "scenes/install.h"
#include "scenes/loading_manager.h"
#include "scenes/scene_scheduler_native.h"
#include "scenes/scene_waits.h"
#include "script/lua_loader.h"
#include "script/lua_manager.h"
#include "script/panel_manager.h"
#include "support/asset_layer.h"
#include "support/script_files.h"
#include "support/source_files.h"
#include "support/temp_dir.h"
#include "ui/root/install_root.h"
#include "ui/root/messagebox/install_messagebox.h"
#include "ui/root/overlays/install_overlays.h"
#include "ui/root/overlays/ui_fade_in_out_manager.h"

namespace scenes_test {

using test_support::ReadSource;

// The suite's own scenes: A with a child path and the roots a scene may not
// bring along, B and C of one root each, and Big of 12 roots of 4 objects.
inline std::string SceneFile(const std::string& name, const std::string& roots) {
  return R"({"format": 1, "name": ")" + name + R"(", "roots": [)" + roots + "]}";
}
inline std::map<std::string, std::string> SuiteScenes() {
  std::string big;
  for (int i = 0; i < 12; ++i) {
    if (i) big += ",";
    big += R"({"name": "Big_)" + std::to_string(i) + R"(", "children": [{"name": "a"}, {"name": "b"}, {"name": "c"}]})";
  }
  return {
      {"Scenes_A", SceneFile("Scenes_A", R"({"name": "UICanvas"}, {"name": "A_Root", "children": [{"name": "A_Child",
                   "children": [{"name": "A_Leaf"}]}]}, {"name": "GameManager"}, {"name": "uicanvas"},
                   {"name": "GameManager"}, {"name": "A_Root"})")},
      {"Scenes_B", SceneFile("Scenes_B", R"({"name": "B_Root", "children": [{"name": "Shared"}]})")},
      {"Scenes_C", SceneFile("Scenes_C", R"({"name": "C_Root"})")},
      {"Scenes_Big", SceneFile("Scenes_Big", big)},
  };
}

// The script side: a trace, the loading panel's table, callbacks that note
// the scheduler's state when they run.
constexpr const char* kMainScript = R"(
TRACE = {}
function Note(s) TRACE[#TRACE + 1] = s end
function TakeTrace()
  local t = table.concat(TRACE, "|")
  TRACE = {}
  return t
end
S = ClientFramework.SceneSchedulerNative
function Flags()
  return (S.IsBusy() and "B" or "-") .. (S.IsInLoading() and "L" or "-") .. (S.IsGCInThisLoading() and "G" or "-")
end
-- The switch's loaded, finished and failed callbacks under a tag.
function Loaded(tag) return function() Note(tag .. ".loaded " .. Flags()) end end
function Finished(tag) return function() Note(tag .. ".finished " .. Flags()) end end
function Failed(tag) return function(reason) Note(tag .. ".failed " .. Flags() .. " " .. reason) end end
UI_Loading_Panel = {}
PANEL_UPDATES = 0
function UI_Loading_Panel.Awake(go) Note("panel.Awake") end
function UI_Loading_Panel.Update() PANEL_UPDATES = PANEL_UPDATES + 1 end
function UI_Loading_Panel.Close() Note("panel.Close") end
function Main() end
)";

class SchedulerFixture : public ::testing::Test {
 protected:
  using GameObject = engine::GameObject;
  using S = scenes::SceneSchedulerNative;

  void SetUp() override {
    engine::ResetWorld();
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
    engine::Application::SetDataPath(dir_.str("data"));
    engine::Application::SetPersistentDataPath(dir_.str("persist"));
    test_support::ResetAssetLayer();
    ui::InstallUiRoot();
    ui::InstallMessageBoxes();
    ui::InstallOverlays();
    scenes::InstallScenes([this] { return memoryLevel_; });
    Pack();
    if (HasFatalFailure()) return;
    assets::AssetBundleModule::Initialize();

    files_["Main.lua"] = kMainScript;
    test_support::ServeScripts(files_);
    GameObject* host = GameObject::Create("GameManager");
    engine::Object::DontDestroyOnLoad(host);
    lua_ = core::AppFacade::Instance().AddManager<script::LuaManager>("LuaManager");
    luaRef_ = engine::Ref<script::LuaManager>(lua_);
    scheduler_ = core::AppFacade::Instance().AddManager<S>("SceneScheduler");
    ASSERT_EQ(S::Instance(), scheduler_);
    lua_->InitStart();
    ASSERT_TRUE(lua_->startOk());
  }

  void TearDown() override {
    if (luaRef_) luaRef_->Close();
    engine::ResetWorld();
  }

  // The demo's templates and scenes with the suite's scenes, packed the way
  // the build packs the demo data.
  void Pack() {
    for (const char* folder : {"ui_fadeinout_panel", "ui_loading_panel", "scenes_town", "scenes_home", "scenes_guild"})
      for (const auto& e : std::filesystem::directory_iterator(std::string(ZQ_SOURCE_DIR) + "/data/bundles/" + folder))
        dir_.Write(std::string("res/") + folder + "/" + e.path().filename().string(),
                   ReadSource("data/bundles/" + std::string(folder) + "/" + e.path().filename().string()));
    for (const auto& [name, text] : SuiteScenes()) {
      std::string folder = name;
      for (char& c : folder) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      dir_.Write("res/" + folder + "/" + name + ".scene.json", text);
    }
    assets::PackOptions o;
    o.outDir = dir_.str("data");
    o.bundleRoots = {dir_.str("res")};
    assets::PackResult r = assets::PackBundles(o);
    ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
  }

  scenes::SceneSchedulerCore& Core() { return scheduler_->Core; }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      clock_.Advance(dt_);
      engine::Engine::Get().Step(dt_);
    }
  }
  // Frames until the condition holds (bounded); false when it never did.
  template <class F>
  bool StepUntil(F done, int maxFrames = 200) {
    for (int i = 0; i < maxFrames && !done(); ++i) Step();
    return done();
  }
  bool Run(const std::string& code) { return lua_->state()->DoString(code, "test"); }
  lua::Value Global(const std::string& name) { return lua_->state()->GetGlobal(name); }
  std::string Trace() {
    auto r = lua_->CallFunction("TakeTrace", {});
    return r && !r->empty() ? (*r)[0].AsString() : "<no script>";
  }
  // Declares scene ids with their scenes; the first scene is the main one.
  void Declare(int id, std::vector<std::string> scenesOfGroup) {
    for (const auto& s : scenesOfGroup) S::AddScene(id, s);
    S::SetMainScene(id, scenesOfGroup.front());
  }
  // Goto from the script, with tagged callbacks (and a check function and
  // weight when given, as Lua text).
  bool Goto(int id, const std::string& tag, const std::string& check = "nil", float weight = 0.0f) {
    return Run("S.Goto(" + std::to_string(id) + ", Loaded('" + tag + "'), Finished('" + tag + "'), " + check + ", " +
               std::to_string(weight) + ", Failed('" + tag + "'))");
  }
  bool Idle() { return !S::IsBusy() && !S::IsInLoading(); }
  static std::string ActiveScene() { return engine::SceneManager::GetActiveScene().name(); }
  static bool Loaded(const std::string& scene) { return engine::SceneManager::GetSceneByName(scene).isLoaded(); }
  // Whether a root of the scene is shown (its own active flag).
  static bool Shown(const std::string& scene, const std::string& root) {
    for (GameObject* g : engine::SceneManager::GetSceneByName(scene).GetRootGameObjects())
      if (g->name() == root) return g->activeSelf();
    return false;
  }
  static bool PanelOpen() { return script::PanelManager::IsOpen(scenes::LoadingManager::kPanelName); }

  test_support::TempDir dir_;
  engine::ManualClock clock_{1000.0};
  engine::ScopedClock scoped_{clock_};
  engine::LogCapture log_;
  std::map<std::string, std::string> files_;
  script::LuaManager* lua_ = nullptr;
  engine::Ref<script::LuaManager> luaRef_;
  S* scheduler_ = nullptr;
  scenes::DeviceLevel memoryLevel_ = scenes::DeviceLevel::Low;
  float dt_ = 0.1f;
};

}  // namespace scenes_test
