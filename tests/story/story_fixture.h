#pragma once
// The dialogue frame on the real stack: a dialogue table packed into a
// configuration bundle by the bundle packer and read through the bundle
// module, the story layer installed as the client installs it, and the
// script state started through the script state manager with a recording
// "GL_DialogueCtrl" module (every callback appended to one log line).
// Frames step at a fixed 1/20 s.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "assets/asset_bundle_module.h"
#include "assets/bundle_packer.h"
#include "assets/resource_manager.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "engine/objects/transform.h"
#include "lua/state.h"
#include "script/lua_manager.h"
#include "story/dialogue_mgr.h"
#include "story/install.h"
#include "support/asset_layer.h"
#include "support/script_files.h"
#include "support/temp_dir.h"

namespace story_test {

inline constexpr float kFrame = 0.05f;

// Stages by id: grouping (1), a gap (2), a step 0 (3), no step 1 (4), a
// step list that is no array (5), three steps (6), no step list (7) and
// the stage that others hand over to (1005).
inline const char* kTable = R"({"id":[1,2,3,4,5,6,7,1005],
  "step_index":[[101,102,201],[101,103],[100,101],[102],"x",[101,102,103],null,[101]]})";

// The recording module: "start <stage>/<entry>", "end <stage> <entry>",
// "close"; actions kept by "<stage>/<entry>"; OnStart(action, key) runs
// when set.
inline const char* kRecorder = R"(
  E = DialogueMgr.eEventType
  mgr = ClientFramework.LuaHelper.GetDialogueMgr()
  log = {}
  acts = {}
  GL_DialogueCtrl = {}
  function Say(s) log[#log + 1] = s end
  function GL_DialogueCtrl.OnStartCallBack(a)
    local i = a:GetStepInfo()
    local key = i.stage_id .. "/" .. i.step_index
    acts[key] = a
    Say("start " .. key)
    if OnStart then OnStart(a, key) end
  end
  function GL_DialogueCtrl.OnEndCallBack(stage, entry) Say("end " .. stage .. " " .. entry) end
  function GL_DialogueCtrl.OnCloseUICallBack() Say("close") end
  function Fire(key, ev, v) acts[key]:DialogueFireEvent(ev, v) end
  function Log() local s = table.concat(log, ", ") log = {} return s end
)";

class StoryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    story::DialogueMgr::ResetForTests();
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
    engine::Application::SetDataPath(dir_.str("data"));
    engine::Application::SetPersistentDataPath(dir_.str("persist"));
    dir_.Write("cfg/normal/DialogueBase.json", Table());
    assets::PackOptions o;
    o.outDir = dir_.str("data");
    o.configRoots = {{dir_.str("cfg"), ""}};
    const assets::PackResult packed = assets::PackBundles(o);
    ASSERT_TRUE(packed.ok) << (packed.errors.empty() ? "" : packed.errors[0]);
    test_support::ResetAssetLayer();
    assets::InstallCoreServices();
    assets::AssetBundleModule::Initialize();
    // The scripts' and tables' bundles are preloaded at start, as the client does.
    assets::AssetBundleModule* m = assets::AssetBundleModule::GetInst();
    ASSERT_NE(m, nullptr);
    bool preloaded = false;
    m->StartRoutine(m->PreloadOnStart([&] { preloaded = true; }));
    for (int i = 0; i < 30 && !preloaded; ++i) Step();
    ASSERT_TRUE(preloaded);
    story::InstallStory();
    ASSERT_NE(test_support::StartScripts(files_), nullptr);
    ASSERT_TRUE(Run(kRecorder));
  }
  void TearDown() override {
    if (auto* lm = script::LuaManager::Find()) lm->Close();
    story::DialogueMgr::ResetForTests();
    engine::ResetWorld();
  }

  // The dialogue table packed for the test.
  virtual std::string Table() const { return kTable; }

  static void Step(float dt = kFrame) { engine::Engine::Get().Step(dt); }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Step();
  }
  // Runs a chunk; on failure the captured log (with the script's error) goes to the test's output.
  bool Run(const std::string& code) {
    const std::size_t before = log_.lines().size();
    const bool ok = script::LuaManager::Find()->state()->DoString(code, "test");
    if (!ok)
      for (std::size_t i = before; i < log_.lines().size(); ++i) ADD_FAILURE() << log_.lines()[i].text;
    return ok;
  }
  lua::Value Global(const std::string& name) { return script::LuaManager::Find()->state()->GetGlobal(name); }
  lua::Value Eval(const std::string& expr) {
    EXPECT_TRUE(Run("__v = " + expr));
    return Global("__v");
  }
  std::string Log() { return Eval("Log()").AsString(); }
  static int ActionObjects() {
    engine::GameObject* root = engine::GameObject::Find("DialogueActionRoot");
    if (!root) return 0;
    int n = 0;
    for (int i = 0; i < root->transform()->childCount(); ++i)
      if (root->transform()->GetChild(i)->gameObject()->name() == "GL_DialogueCtrl") ++n;
    return n;
  }

  std::map<std::string, std::string> files_;
  test_support::TempDir dir_{"zq_story_"};
  engine::LogCapture log_;
};

}  // namespace story_test
