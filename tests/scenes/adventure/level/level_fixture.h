#pragma once
// An adventure level on the real stack: the demo's level scene
// (data/bundles/scenes_adventure) packed with small character models into
// real bundle files by the bundle packer, loaded by name through the bundle
// module with its baked navigation mesh, the game manager with its camera
// and pool modules, the dolls loading their models through the resource
// manager, and a script state with every binder. Frames step at 1/30 s.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets/asset_bundle_module.h"
#include "assets/bundle_packer.h"
#include "assets/resource_manager.h"
#include "assets/scene_bundles.h"
#include "audio/audio_manager.h"
#include "battle/install.h"
#include "camera/core_layer.h"
#include "camera/install.h"
#include "characters/doll_control.h"
#include "characters/install.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/services.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/navigation/navigation.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/scene.h"
#include "engine/objects/transform.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "gestures/gesture_kit.h"
#include "gestures/gk_pan_recognizer.h"
#include "gestures/install.h"
#include "lua/state.h"
#include "scenes/adventure/install.h"
#include "scenes/adventure/level/adventure_level_ctrl.h"
#include "scenes/adventure/level/install.h"
#include "scenes/adventure/player_move_controller.h"
#include "scenes/social/install.h"
#include "script/delay_lua_fun.h"
#include "script/lua_manager.h"
#include "support/asset_layer.h"
#include "support/script_files.h"
#include "support/source_files.h"
#include "support/suite_scripts.h"
#include "support/temp_dir.h"
#include "ui/interaction/joystick_axes.h"

namespace level_test {

using engine::Vector3;
using scenes::AdventureLevelCtrl;
using scenes::PlayerMoveController;

inline constexpr float kDt = 1.0f / 30.0f;
inline constexpr const char* kScene = "Scenes_Adventure";

using test_support::ReadSource;

class LevelFixture : public ::testing::Test, protected test_support::ScriptSuite {
 protected:
  // The script runner, not the test runner of the same name.
  using test_support::ScriptSuite::Run;

 protected:
  void SetUp() override {
    engine::ResetWorld();
    engine::Screen::SetResolution(1280, 720);
    test_support::UsePackedBundles(dir_);
    Pack();
    if (HasFatalFailure()) return;
    assets::AssetBundleModule::Initialize();
    assets::InstallSceneBundleSource();
    core::GetLayers().camera = &camera::CoreLayer();
    camera::InstallCameras();
    gestures::InstallGestures();
    scenes::InstallAdventure();
    scenes::InstallSocial();
    scenes::InstallAdventureLevel();
    engine::GameObject* host = engine::GameObject::Create("GameManager");
    engine::Object::DontDestroyOnLoad(host);
    gm_ = core::AppFacade::Instance().AddManager<core::GameManager>("GameManager");
    core::AppFacade::Instance().AddManager<audio::AudioManager>("AudioMgr");
    characters::InstallCharacters();
    battle::InstallBattle();
    ui::JoystickAxes::Reset();
    Frames(1);
  }

  void TearDown() override {
    if (HasFailure())
      for (const auto& l : log_.lines()) std::printf("log: %s\n", l.text.c_str());
    ui::JoystickAxes::Reset();
    if (auto* lm = script::LuaManager::Find()) lm->Close();
    engine::ResetWorld();
  }

  // The level scene as the build packs it, and one bundle per model: an
  // animated model with a "Body" box collider on the "Character" layer.
  void Pack() {
    const std::string folder = "data/bundles/scenes_adventure";
    for (const auto& e : std::filesystem::directory_iterator(std::string(ZQ_SOURCE_DIR) + "/" + folder)) {
      const std::string file = e.path().filename().string();
      std::string text = ReadSource(folder + "/" + file);
      if (file == std::string(kScene) + ".scene.json") {
        nlohmann::json scene = nlohmann::json::parse(text);
        EditScene(scene);
        text = scene.dump();
      }
      dir_.Write("res/scenes_adventure/" + file, text);
    }
    for (const std::string& name : {std::string("hero"), std::string("cat"), std::string("imp")}) {
      nlohmann::json clips = nlohmann::json::array(
          {{{"name", "Ani_" + name + "_Idle_01"}, {"length", 2.0f}},
           {{"name", "Ani_" + name + "_Idle_02"}, {"length", 1.0f}},
           {{"name", "Ani_" + name + "_Run_01"}, {"length", 1.0f}}});
      nlohmann::json tpl = {
          {"name", name},
          {"layer", 8},
          {"components", {{{"type", "Animation"}, {"playAutomatically", false}, {"clips", clips}}}},
          {"children",
           {{{"name", "Body"},
             {"layer", 8},
             {"components", {{{"type", "BoxCollider"}, {"size", {0.8, 1.8, 0.8}}, {"center", {0, 0.9, 0}}}}}}}}};
      dir_.Write("res/" + name + "/" + name + ".prefab.json", tpl.dump());
    }
    assets::PackOptions o;
    o.outDir = dir_.str("data");
    o.bundleRoots = {dir_.str("res")};
    assets::PackResult r = assets::PackBundles(o);
    ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
  }

  // A suite's own changes to the level scene before it is packed.
  virtual void EditScene(nlohmann::json& scene) { (void)scene; }

  // Loads the level by name from its bundle and makes it the active scene;
  // the controller, found on the scene's "AdventureLevel" object.
  AdventureLevelCtrl* Enter() {
    bool loaded = false;
    assets::AssetBundleModule::GetInst()->LoadSceneAsync(kScene, [&] { loaded = true; });
    for (int i = 0; i < 60 && !loaded; ++i) Frames(1);
    EXPECT_TRUE(loaded);
    auto op = engine::SceneManager::LoadSceneAsync(kScene, engine::LoadSceneMode::Additive);
    EXPECT_TRUE(op);
    Frames(2);
    engine::SceneManager::SetActiveScene(engine::SceneManager::GetSceneByName(kScene));
    engine::GameObject* go = engine::GameObject::Find("AdventureLevel");
    EXPECT_NE(go, nullptr);
    level_ = go ? go->GetComponent<AdventureLevelCtrl>() : nullptr;
    EXPECT_NE(level_, nullptr);
    camera_ = engine::Camera::main();
    return level_;
  }

  static Vector3 At(const std::string& path) {
    engine::GameObject* g = engine::GameObject::Find(path);
    return g ? g->transform()->position() : Vector3(1e6f);
  }
  static engine::Transform* Node(const std::string& path) {
    engine::GameObject* g = engine::GameObject::Find(path);
    return g ? g->transform() : nullptr;
  }

  static void Frames(int n, float dt = kDt) { test_support::StepFrames(n, dt); }
  template <class P>
  static bool FramesUntil(P pred, int max = 600) { return test_support::StepFramesUntil(pred, max, kDt); }

  // The own player at the level's birth anchor, model loaded.
  PlayerMoveController* Own(const std::string& model = "hero", int scale = 100) {
    level_->CreateOwnPlayer(model, scale, 7, "Me", At("AdventureLevel/Anchors/Born"), 0.0f, false, false);
    EXPECT_TRUE(FramesUntil([&] { return level_->PlayerModelObj.get() != nullptr; }, 60));
    return level_->OwnPlayerMoveCtrl();
  }

  // ---- touches ----
  Vector3 ScreenOf(const Vector3& world) { return camera_->WorldToScreenPoint(world); }
  void TapAt(const engine::Vector2& p, int finger = 0) {
    engine::Input::InjectTouch(finger, engine::TouchPhase::Began, p);
    Frames(1);
    engine::Input::InjectTouch(finger, engine::TouchPhase::Ended, p);
    Frames(1);
  }
  void PassThrottle() { Frames(static_cast<int>(script::DelayLuaFun::Interval / kDt) + 2); }

  test_support::TempDir dir_;
  core::GameManager* gm_ = nullptr;
  engine::Camera* camera_ = nullptr;
  AdventureLevelCtrl* level_ = nullptr;
  engine::LogCapture log_;
};

inline testing::AssertionResult Near(const Vector3& a, const Vector3& b, float eps = 1e-3f) {
  if (glm::distance(a, b) <= eps) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                     << ", " << b.z << ")";
}

}  // namespace level_test
