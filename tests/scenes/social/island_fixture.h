#pragma once
// The island on the real stack: a scene described as data ("IsleFixture")
// whose controller object carries the island controller, the follow camera
// and its configuration, with a doll root and a tappable rock; a main
// camera; the UI root with the island screen (its pointer pool, pointer
// template and cell scroll view) and screen-edge stops on layer 5. Frames
// step at a fixed 1/30 s; touches are injected through the engine's input
// on a 1334 x 750 screen at 254 dpi (100 pixels a centimetre). Scripts run
// in the real script state through the script state manager.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/bubble_templates.h"
#include "assets/asset_bundle_module.h"
#include "assets/bundle_packer.h"
#include "assets/resource_manager.h"
#include "battle/install.h"
#include "camera/core_layer.h"
#include "camera/head_look_camera.h"
#include "camera/head_look_camera_config.h"
#include "camera/install.h"
#include "characters/install.h"
#include "characters/model_fixture.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/services.h"
#include "engine/core/application.h"
#include "engine/render/camera.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/input/input.h"
#include "engine/physics/physics2d.h"
#include "engine/ui/selectables.h"
#include "engine/core/resets.h"
#include "engine/objects/scene.h"
#include "engine/objects/template.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "gestures/install.h"
#include "lua/state.h"
#include "scenes/social/island_install.h"
#include "scenes/social/isle_of_conquest_scene_control.h"
#include "scenes/social/ui_isle_ctrl.h"
#include "script/lua_manager.h"
#include "support/asset_layer.h"
#include "support/script_files.h"
#include "support/temp_dir.h"
#include "ui/root/ui_manager.h"

namespace island_test {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using scenes::IsleOfConquestSceneControl;
using scenes::UIIsleCtrl;

inline constexpr float kFrame = 1.0f / 30.0f;
inline constexpr float kLookOffsetY = 1.5f;

// The island scene: the controller object with its doll root, and a rock
// whose collider (layer 0) sits on a child, as tappable objects are made.
inline const char* kIsleScene = R"({"format": 1, "name": "IsleFixture", "roots": [
  {"name": "IsleCtrl",
   "components": [
     {"type": "IsleOfConquestSceneControl", "m_dollRoot": "DollRoot", "RandomHeightList": [0.5, 1.5, 2.5]},
     {"type": "HeadLookCameraConfigObj", "m_Config": {"m_CameraLookOffset": [0, 1.5, 0]}},
     {"type": "HeadLookCamera", "m_DistancePect_Init": 40}],
   "children": [{"name": "DollRoot"}]},
  {"name": "Rock", "position": [0, 0, 10],
   "children": [{"name": "RockCollider", "components": [{"type": "BoxCollider", "size": [4, 4, 4]}]}]},
  {"name": "LooseStone", "position": [8, 0, 10], "components": [{"type": "BoxCollider", "size": [2, 2, 2]}]}
]})";

// The island screen: its pointer parent, pointer template (an arrow as
// first child) and a cell scroll view whose content is taller than its view.
inline const char* kIsleScreen = R"({"name": "UIIsle", "rect": true,
  "components": [{"type": "UIIsleCtrl", "_pointerParent": "Pointers", "_pointerPrefab": "PointerTemplate",
                  "_cellScroll": "CellScroll"}],
  "children": [
    {"name": "Pointers"},
    {"name": "PointerTemplate", "active": false, "scale": [2, 2, 2], "children": [{"name": "Arrow"}, {"name": "Icon"}]},
    {"name": "CellScroll", "sizeDelta": [100, 100],
     "components": [{"type": "ScrollRect", "horizontal": false, "vertical": true, "content": "Viewport/Content",
                     "viewport": "Viewport"}],
     "children": [{"name": "Viewport", "sizeDelta": [100, 100],
                   "children": [{"name": "Content", "sizeDelta": [100, 400]}]}]}]})";

class IslandFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    test_support::ServeShippedBubbleTemplates();  // the players' name plates
    engine::Screen::SetResolution(1334, 750);
    engine::Screen::SetDpi(254.0f);
    core::GetLayers().camera = &camera::CoreLayer();
    camera::InstallCameras();
    gestures::InstallGestures();
    scenes::InstallIsland();
    camera::HeadLookCamera::Patch_DistancePect = 70.0f;  // what the town left
  }
  void TearDown() override {
    if (auto* lm = script::LuaManager::Find()) lm->Close();
    engine::ResetWorld();
  }

  // The main camera at (0, 10, -10) looking down at 45 degrees, the scene and the screen.
  void LoadIsland() {
    engine::SceneManager::RegisterScene("IsleFixture", engine::SceneDescription::Parse(kIsleScene, "IsleFixture"));
    engine::SceneManager::LoadScene("IsleFixture");
    Step();
    cam_ = engine::GameObject::Create("Main Camera");  // in the loaded scene
    cam_->SetTag("MainCamera");
    camera_ = cam_->AddComponent<engine::Camera>();
    cam_->transform()->SetPositionAndRotation({0, 10, -10}, engine::Euler(45, 0, 0));
    ctrl_ = IsleOfConquestSceneControl::Instance;
    ASSERT_NE(ctrl_, nullptr);
    ui::UIManager* root = ui::UIManager::GetInst();
    ASSERT_NE(root, nullptr);
    auto screen = engine::Template::Parse(kIsleScreen, "UIIsle");
    ASSERT_TRUE(screen);
    GameObject* go = engine::Object::Instantiate(*screen, ui::UIManager::GUIRoot()->transform());
    go->SetName("UIIsle");  // as the panel manager names its screens
    screen_ = go->GetComponent<UIIsleCtrl>();
    ASSERT_NE(screen_, nullptr);
    MakeEdgeStops();
    Step();
  }

  // Thin stops just inside each edge of the UI camera's view, on layer 5.
  void MakeEdgeStops() {
    engine::Camera* ui = ctrl_->UiCamera();
    ASSERT_NE(ui, nullptr);
    const Vector3 lo = ui->ViewportToWorldPoint({0, 0, 0}), hi = ui->ViewportToWorldPoint({1, 1, 0});
    const float w = hi.x - lo.x, h = hi.y - lo.y, t = 0.02f * h;
    edge_ = {lo.x + t, hi.x - t, lo.y + t, hi.y - t};  // the inner faces
    auto stop = [](const char* name, Vector2 centre, Vector2 size) {
      GameObject* go = GameObject::Create(name);
      go->SetLayer(5);
      go->transform()->SetPosition(Vector3(centre, 0.0f));
      go->AddComponent<engine::BoxCollider2D>()->set_size(size);
    };
    const Vector2 mid((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f);
    stop("EdgeLeft", {lo.x + t * 0.5f, mid.y}, {t, h});
    stop("EdgeRight", {hi.x - t * 0.5f, mid.y}, {t, h});
    stop("EdgeBottom", {mid.x, lo.y + t * 0.5f}, {w, t});
    stop("EdgeTop", {mid.x, hi.y - t * 0.5f}, {w, t});
    uiCentre_ = mid;
  }

  // Model templates packed into bundles by the bundle packer, the bundle
  // module over them, a game manager with its modules (kept across scene
  // loads) and the battle layer's actors, as the client wires them: dolls
  // load their models as in the game.
  void UseModels(const std::vector<std::string>& names) {
    test_support::UsePackedBundles(dir_);
    for (const std::string& name : names) {
      std::string bundle = name;
      for (char& c : bundle) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      dir_.Write("res/" + bundle + "/" + name + ".prefab.json",
                 characters_test::ModelJson(name, characters_test::BearClips()).dump());
    }
    assets::PackOptions o;
    o.outDir = dir_.str("data");
    o.bundleRoots = {dir_.str("res")};
    const assets::PackResult packed = assets::PackBundles(o);
    ASSERT_TRUE(packed.ok) << (packed.errors.empty() ? "" : packed.errors[0]);
    assets::AssetBundleModule::Initialize();
    GameObject* host = GameObject::Create("GameManager");
    engine::Object::DontDestroyOnLoad(host);
    core::AppFacade::Instance().AddManager<core::GameManager>("GameManager");
    characters::InstallCharacters();
    battle::InstallBattle();
  }
  // Frames until no bundle is loading (bounded), and one more.
  static void Settle(int maxFrames = 20) {
    for (int i = 0; i < maxFrames; ++i) {
      Step();
      auto* m = assets::AssetBundleModule::GetInst();
      if (!m || !m->IsLoadingAB()) break;
    }
    Step();
  }

  static void Step(float dt = kFrame) { engine::Engine::Get().Step(dt); }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Step();
  }
  static void Down(float x, float y, int id = 0) { engine::Input::InjectPointerDown(id, {x, y}); }
  static void Move(float x, float y, int id = 0) { engine::Input::InjectPointerMove(id, {x, y}); }
  static void Up(float x, float y, int id = 0) { engine::Input::InjectPointerUp(id, {x, y}); }
  static void TapAt(float x, float y) {
    Down(x, y);
    Step();
    Up(x, y);
    Step();
  }
  // A drag from `from` in equal moves of `by`, one a frame, then the finger lifts.
  static void Drag(Vector2 from, Vector2 by, int moves) {
    Down(from.x, from.y);
    Step();
    Vector2 at = from;
    for (int i = 0; i < moves; ++i) {
      at += by;
      Move(at.x, at.y);
      Step();
    }
    Up(at.x, at.y);
    Step();
  }

  camera::HeadLookCameraConfig& Look() { return *ctrl_->HeadLook(); }

  // A script state started through the script state manager.
  lua::State& Scripts() {
    lua::State* state = test_support::StartScripts(files_);
    EXPECT_NE(state, nullptr);
    return *state;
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

  GameObject* cam_ = nullptr;
  engine::Camera* camera_ = nullptr;
  IsleOfConquestSceneControl* ctrl_ = nullptr;
  UIIsleCtrl* screen_ = nullptr;
  struct {
    float left = 0, right = 0, bottom = 0, top = 0;
  } edge_;
  Vector2 uiCentre_{0.0f};
  std::map<std::string, std::string> files_;
  test_support::TempDir dir_{"zq_island_"};
  engine::LogCapture log_;
};

inline testing::AssertionResult Near(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
  if (std::abs(a.x - b.x) <= eps && std::abs(a.y - b.y) <= eps && std::abs(a.z - b.z) <= eps)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                     << ", " << b.z << ")";
}

}  // namespace island_test
