/*
 * Each test gets a fresh engine world with its content packed to disk, the modules installed over
 * it and a small town scene built, with the town controller left inactive. A test can adjust that
 * controller through its pointer, then activates it with the accessor and spawns players through
 * the helpers, which forward to the controller. Models load over frames, so the stepping helpers
 * run between spawning and checking. Taps take the opposite path to rendering: a world point is
 * projected through the scene's camera to a screen point and injected as touch phases.
 */
#pragma once
// The town on the real stack: character models packed into real bundle
// files and loaded by the dolls through the resource manager, a floor of
// 60 x 60 units whose navigation mesh the engine builds from its collider, a
// main camera looking straight down on it, the town's named scene objects,
// the game manager with its camera and pool modules, and the controller
// with its follow camera on one object. Frames step at a fixed 1/30 s.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/bubble_templates.h"
#include "assets/asset_bundle_module.h"
#include "assets/bundle_packer.h"
#include "assets/resource_manager.h"
#include "audio/audio_manager.h"
#include "support/audio_files.h"
#include "battle/install.h"
#include "battle/kyrel_actor_ctrl.h"
#include "camera/core_layer.h"
#include "camera/head_look_camera.h"
#include "camera/head_look_camera_config.h"
#include "camera/install.h"
#include "characters/doll_control.h"
#include "characters/install.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/pools/pool_module.h"
#include "core/services.h"
#include "engine/animation/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/application.h"
#include "engine/render/camera.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/input/input.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/physics.h"
#include "engine/math/random.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "gestures/gesture_kit.h"
#include "gestures/install.h"
#include "lua/state.h"
#include "scenes/adventure/install.h"
#include "scenes/adventure/player_move_controller.h"
#include "scenes/social/install.h"
#include "scenes/social/game_town_scene_control.h"
#include "scenes/social/town_install.h"
#include "script/delay_lua_fun.h"
#include "script/lua_manager.h"
#include "support/asset_layer.h"
#include "support/script_files.h"
#include "support/suite_scripts.h"
#include "support/temp_dir.h"

namespace town_test {

using engine::Vector3;
using scenes::GameTownSceneControl;
using scenes::PlayerMoveController;

// Thirty steps make one simulated second. PassDebounce divides its interval by this step; the cast
// drops any fraction of a frame, and the two added frames more than cover it.
inline constexpr float kDt = 1.0f / 30.0f;

class TownFixture : public ::testing::Test, protected test_support::ScriptSuite {
 protected:
  // The script runner, not the test runner of the same name.
  using test_support::ScriptSuite::Run;

 protected:
  // A failed ASSERT in this body ends it early, and gtest then skips the test body but still runs
  // TearDown. The scene pointers are therefore still null in TearDown if the sound bundle did not
  // load.
  void SetUp() override {
    engine::ResetWorld();
    test_support::ServeShippedBubbleTemplates();  // the players' name plates
    engine::Screen::SetResolution(1280, 720);
    test_support::UsePackedBundles(dir_);
    // The bundles have to be on disk before the asset module is initialised and asked for
    // "audiose" further down.
    PackModels();
    assets::AssetBundleModule::Initialize();
    core::GetLayers().camera = &camera::CoreLayer();
    camera::InstallCameras();
    gestures::InstallGestures();
    scenes::InstallAdventure();
    scenes::InstallSocial();
    scenes::InstallTown();
    engine::GameObject::Create("GameManager");
    gm_ = core::AppFacade::Instance().AddManager<core::GameManager>("GameManager");
    audio_ = core::AppFacade::Instance().AddManager<audio::AudioManager>("AudioMgr");
    // The door sound loops, so that every play holds a source to count.
    audio::AudioManager::SetTableSource([] {
      // The clip name "door" matches the door.wav that PackModels writes under res/audiose. The
      // table source is set before Init.
      return test_support::AudioTable({{GameTownSceneControl::kDoorSoundId, {{"door", 0, 100}}}});
    });
    audio_->Init();
    audio_->SetSEVolume(1.0f);
    // The callback writes to this local by reference, so the wait below stays in the same scope. A
    // load that ends with a null bundle leaves the flag false and fails the assertion after at
    // most 30 frames, one simulated second.
    bool seLoaded = false;
    assets::AssetBundleModule::GetInst()->LoadBundleAsync("audiose", "", assets::LoadedABType::UNLOAD_BY_DEPENDENCES,
                                                          assets::AssetBundleLoadCallBack([&](assets::LoadedAB* ab) {
                                                            seLoaded = ab != nullptr;
                                                          }));
    ASSERT_TRUE(FramesUntil([&] { return seLoaded; }, 30));
    characters::InstallCharacters();
    battle::InstallBattle();
    Frames(1);
    BuildScene();
  }

  void TearDown() override {
    // The captured log is printed for failing tests only, and before the world is reset.
    if (HasFailure())
      for (const auto& l : log_.lines()) std::printf("log: %s\n", l.text.c_str());
    // Find can return null, for instance when no Lua manager exists, so the close is conditional.
    // It comes before the reset, while the world is still there.
    if (auto* lm = script::LuaManager::Find()) lm->Close();
    engine::ResetWorld();
  }

  // ---- content ----

  // One bundle per model: an animated model with a "Body" box collider on
  // the "Character" layer and an inactive "Shadow" child.
  void PackModels() {
    for (const std::string& name : {std::string("hero"), std::string("cat"), std::string("smith")}) {
      nlohmann::json clips = nlohmann::json::array(
          {{{"name", "Ani_" + name + "_Idle_01"}, {"length", 2.0f}},
           {{"name", "Ani_" + name + "_Run_01"}, {"length", 1.0f}},
           {{"name", "Ani_" + name + "_Idle_Spe_01"}, {"length", 3.0f}},
           {{"name", "Ani_" + name + "_Show_01"}, {"length", 1.5f}}});
      // The body box is 1.8 high with its centre at 0.9, so it spans y 0 to 1.8 and the model's
      // origin lies at its feet.
      nlohmann::json tpl = {
          {"name", name},
          {"layer", 8},
          {"components", {{{"type", "Animation"}, {"playAutomatically", false}, {"clips", clips}}}},
          {"children",
           {{{"name", "Body"},
             {"layer", 8},
             {"components", {{{"type", "BoxCollider"}, {"size", {0.8, 1.8, 0.8}}, {"center", {0, 0.9, 0}}}}}},
            {{"name", "Shadow"}, {"active", false}}}}};
      // The folder name serves as the bundle name, as with "audiose", which SetUp loads by its
      // folder: "hero" goes to res/hero/hero.prefab.json.
      dir_.Write("res/" + name + "/" + name + ".prefab.json", tpl.dump());
    }
    // The home door's sound.
    dir_.Write("res/audiose/door.wav", test_support::ToneWav(1.0f));
    // The ground marker's effect.
    dir_.Write("res/ui_arrow_02/Ui_Arrow_02.prefab.json", R"({"name":"Ui_Arrow_02"})");
    // Packing comes last because it reads the res folder as it stands; a file written after this
    // point would not be in the bundles.
    assets::PackOptions o;
    o.outDir = dir_.str("data");
    o.bundleRoots = {dir_.str("res")};
    assets::PackResult r = assets::PackBundles(o);
    ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
  }

  // The position is set in world space after parenting, so pos is not an offset from the parent.
  // Other_Door, Town_Door and Door_Obstacle are nested and all given z -10, and all three stand at
  // -10 rather than adding up to -30.
  engine::Transform* Child(engine::Transform* parent, const std::string& name, const Vector3& pos) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->SetParent(parent, false);
    go->transform()->SetPosition(pos);
    return go->transform();
  }

  void BuildScene() {
    engine::GameObject* ground = engine::GameObject::Create("Ground");
    // The box is 1 unit thick and centred at y -0.5, which puts its top face at y 0, the height at
    // which the characters and anchors are placed.
    ground->transform()->SetPosition({0.0f, -0.5f, 0.0f});
    ground->AddComponent<engine::BoxCollider>()->set_size({60.0f, 1.0f, 60.0f});
    ground->AddComponent<engine::NavMeshSource>();
    // The mesh is built once, after the ground has its collider and source; objects created below
    // are not part of this build.
    ASSERT_TRUE(engine::NavMesh::Build());

    engine::GameObject* camObj = engine::GameObject::Create("Main Camera");
    camObj->SetTag("MainCamera");
    camObj->transform()->SetPosition({0.0f, 30.0f, 0.0f});
    camObj->transform()->SetEulerAngles({90.0f, 0.0f, 0.0f});
    camera_ = camObj->AddComponent<engine::Camera>();

    ownRoot_ = engine::GameObject::Create("OwnHeroRoot")->transform();
    otherRoot_ = engine::GameObject::Create("OtherHeroRoot")->transform();
    objsRoot_ = engine::GameObject::Create("SceneObjs")->transform();
    engine::Transform* pf = Child(objsRoot_, "PF_root", {0, 0, 0});
    Child(objsRoot_, "AF_root", {0, 0, 0});
    engine::Transform* npc = Child(objsRoot_, "Npc_root", {0, 0, 0});
    engine::Transform* other = Child(objsRoot_, "Other_root", {0, 0, 0});
    Child(pf, "PF_Born", {0, 0, -5});
    // Ten anchors stand in a row at z 12, two units apart: v = 4 gives x = -8 and v = 13 gives x =
    // 10.
    for (int v = 4; v <= 13; ++v)
      Child(pf, std::string(GameTownSceneControl::SceneObjName(v)), {static_cast<float>(v * 2 - 16), 0, 12});
    // The scale of 1.5 and the turn of 90 degrees differ from the defaults, so a test can tell
    // whether something placed here took on the anchor's pose.
    engine::Transform* anchor = Child(npc, "Npc_3", {-10, 0, 5});
    anchor->SetLocalScale({1.5f, 1.5f, 1.5f});
    anchor->SetLocalEulerAngles({0, 90, 0});
    engine::Transform* door = Child(other, "Other_Door", {0, 0, -10});
    Child(Child(door, "Town_Door", {0, 0, -10}), "Door_Obstacle", {0, 0, -10});
    Child(other, "Other_Born0", {0, 0, -9});
    Child(other, "Other_BornPet", {2, 0, -9});

    engine::GameObject* ctrlObj = engine::GameObject::Create("TownScene");
    // The object is deactivated before its components are added, so the controller is not enabled
    // until its three roots are set and a test calls Town().
    ctrlObj->SetActive(false);
    ctrlObj->AddComponent<camera::HeadLookCameraConfigObj>()->m_Config->m_HeadLookCameraType =
        camera::HeadLookCameraType::Player;
    head_ = ctrlObj->AddComponent<camera::HeadLookCamera>();
    town_ = ctrlObj->AddComponent<GameTownSceneControl>();
    town_->m_OwnHeroRoot.set(ownRoot_);
    town_->m_OtherHeroRoot.set(otherRoot_);
    town_->m_SceneObjsRoot.set(objsRoot_);
  }

  // Enables the controller (its scene objects are registered then).
  GameTownSceneControl* Town() {
    town_->gameObject()->SetActive(true);
    return town_;
  }

  // Frames until the dolls' models have arrived (bounded).
  void Settle(int frames = 10) { Frames(frames); }
  static void Frames(int n, float dt = kDt) { test_support::StepFrames(n, dt); }
  template <class P>
  static bool FramesUntil(P pred, int max = 600) { return test_support::StepFramesUntil(pred, max, kDt); }

  // ---- characters ----
  void Own(int id = 7, Vector3 pos = {0, 0, 0}) {
    town_->CreateOwnPlayer("hero", 100, id, "Me", pos, false, false, 180);
  }
  // The name is derived from the id, so id 8 becomes "P8" and players with different ids have
  // different names.
  void Other(int id, Vector3 pos, bool wander = false) {
    town_->CreateOtherPlayer("hero", 100, id, "P" + std::to_string(id), pos, false, wander, 180);
  }
  // A null controller gives a null doll, so a test can assert on the result without checking the
  // controller first.
  characters::DollControl* DollOf(PlayerMoveController* c) { return c ? c->PlayerDoll() : nullptr; }

  // ---- touches ----
  Vector3 ScreenOf(const Vector3& world) { return camera_->WorldToScreenPoint(world); }
  // A finger that goes down and comes up at a screen point a frame later.
  void TapAt(const engine::Vector2& p, int finger = 0) {
    // Each phase gets a frame of its own, so the press and the release are seen separately. A tap
    // thus advances the simulation by two frames.
    engine::Input::InjectTouch(finger, engine::TouchPhase::Began, p);
    Frames(1);
    engine::Input::InjectTouch(finger, engine::TouchPhase::Ended, p);
    Frames(1);
  }
  void TapWorld(const Vector3& world) {
    // Only x and y of the projected point are used; the point should lie within the camera's view
    // for the touch to land on the screen.
    const Vector3 s = ScreenOf(world);
    TapAt({s.x, s.y});
  }
  // Waits out the shared debounce window of the taps.
  void PassDebounce() { Frames(static_cast<int>(script::DelayLuaFun::Interval / kDt) + 2); }

  test_support::TempDir dir_;
  // These pointers do not own their objects. They are filled during SetUp, and nothing here reads
  // them after the reset in TearDown.
  core::GameManager* gm_ = nullptr;
  audio::AudioManager* audio_ = nullptr;
  engine::Camera* camera_ = nullptr;
  engine::Transform* ownRoot_ = nullptr;
  engine::Transform* otherRoot_ = nullptr;
  engine::Transform* objsRoot_ = nullptr;
  camera::HeadLookCamera* head_ = nullptr;
  GameTownSceneControl* town_ = nullptr;
  engine::LogCapture log_;
};

// The test is on straight-line distance, not on each axis: an offset of 0.0006 on all three axes
// is about 0.00104 and fails the default tolerance. A distance equal to eps passes, and a NaN
// coordinate fails because the comparison is false.
inline testing::AssertionResult Near(const Vector3& a, const Vector3& b, float eps = 1e-3f) {
  if (glm::distance(a, b) <= eps) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                     << ", " << b.z << ")";
}

}  // namespace town_test
