#pragma once
// The home and guild scenes on the real stack: a clean world on a
// 1920 x 1080 screen at 254 dpi (100 pixels a centimetre), the camera layer
// and the game manager with its "CameraModule" as the start-up makes them,
// character models packed into a real bundle and loaded by the dolls, the
// scene built from a scene description whose floor carries a navigation
// source (its mesh is built when the load finishes), the client's script
// state with every layer's names, touches injected through the engine's
// input and frames of a fixed step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/bubble_templates.h"
#include "assets/asset_bundle_module.h"
#include "assets/bundle.h"
#include "assets/resource_manager.h"
#include "assets/test_util.h"
#include "battle/install.h"
#include "camera/core_layer.h"
#include "camera/install.h"
#include "characters/install_shadows.h"
#include "characters/shadow_projector.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/services.h"
#include "engine/core/application.h"
#include "engine/render/camera.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/input/input.h"
#include "engine/navigation/navigation.h"
#include "engine/core/resets.h"
#include "engine/objects/scene.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "engine/ui/ui.h"
#include "gestures/gesture_kit.h"
#include "gestures/install.h"
#include "lua/state.h"
#include "scenes/adventure/install.h"
#include "scenes/social/home_guild_install.h"
#include "scenes/social/install.h"
#include "script/lua_manager.h"
#include "support/script_files.h"
#include "support/suite_scripts.h"

namespace homeguild_test {

using Log = std::vector<std::string>;

// A character model: an actor's named nodes, a box collider child that
// measures its body (height 2, centre 1 above its feet) and a "Shadow".
inline nlohmann::json ModelJson(const std::string& name) {
  return {{"name", name},
          {"children",
           {{{"name", "Body"},
             {"components", {{{"type", "BoxCollider"}, {"size", {0.8, 2.0, 0.8}}, {"center", {0, 1, 0}}}}}},
            {{"name", "Shadow"}}}}};
}

// A scene's root objects: a walkable floor 40 x 40 (top at y = 0), the scene
// camera 10 units before the origin at eye height 1 looking along +z, a
// chest whose front is 8 units from the camera and a wall 12 units away,
// both straight ahead (at the screen's centre), the scene's projected
// shadows ("ShadowProjector") and the controller's object.
inline nlohmann::json SceneJson(const std::string& name, nlohmann::json controller) {
  nlohmann::json floor = {{"name", "Floor"},
                          {"position", {0, -0.5, 0}},
                          {"components",
                           {{{"type", "BoxCollider"}, {"size", {40, 1, 40}}}, {{"type", "NavMeshSource"}, {"walkable", true}}}}};
  nlohmann::json cam = {{"name", "SceneCamera"},
                        {"tag", "MainCamera"},
                        {"position", {0, 1, -10}},
                        {"components", {{{"type", "Camera"}}}}};
  nlohmann::json shadows = {{"name", characters::ShadowProjector::kObjectName},
                            {"components", {{{"type", "Projector"}, {"orthographic", true}}, {{"type", "ShadowProjector"}}}}};
  return {{"format", 1}, {"name", name}, {"roots", {floor, cam, shadows, std::move(controller)}}};
}

inline nlohmann::json Box(const std::string& name, nlohmann::json pos, nlohmann::json size) {
  return {{"name", name}, {"position", std::move(pos)}, {"components", {{{"type", "BoxCollider"}, {"size", std::move(size)}}}}};
}

inline testing::AssertionResult Near(const engine::Vector3& a, const engine::Vector3& b, float eps = 1e-3f) {
  if (std::abs(a.x - b.x) <= eps && std::abs(a.y - b.y) <= eps && std::abs(a.z - b.z) <= eps)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                     << ", " << b.z << ")";
}

class HomeGuildFixture : public ::testing::Test, protected test_support::ScriptSuite {
 protected:
  // The script runner, not the test runner of the same name.
  using test_support::ScriptSuite::Run;

 protected:
  static constexpr float kFrame = 0.1f;

  // A suite that builds without the camera layer or the game manager
  // overrides SetUp and calls Build from its tests.
  void SetUp() override { Build(); }
  void Build() {
    engine::ResetWorld();
    test_support::ServeShippedBubbleTemplates();  // the members' name plates
    engine::Application::SetDataPath(dir_.str("data"));
    engine::Application::SetPersistentDataPath(dir_.str("persist"));
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
    engine::Screen::SetResolution(1920, 1080);
    engine::Screen::SetDpi(254.0f);
    core::GetLayers().camera = cameraLayer_ ? &camera::CoreLayer() : nullptr;
    camera::InstallCameras();
    gestures::InstallGestures();
    assets::InstallCoreServices();  // the pools load model templates through the bundles
    battle::InstallBattle();  // clones of model templates get their actor
    scenes::InstallAdventure();
    scenes::InstallSocial();
    scenes::InstallHomeAndGuild();
    characters::InstallShadows();  // the scenes' projector
    PackModels({"Role_Hero", "Role_Guest"});
    assets::AssetBundleModule::Initialize();
    bundleFrames_.emplace(engine::FramePhase::AfterUpdate, [] {
      if (auto* m = assets::AssetBundleModule::GetInst()) m->Update();
    });
    // The managers' object is kept across scene loads, as the start-up keeps it.
    engine::Object::DontDestroyOnLoad(engine::GameObject::Create("GameManager"));
    if (gameManager_) {
      gm_ = core::AppFacade::Instance().AddManager<core::GameManager>("GameManager");
    }
    Frames(1);
  }
  void TearDown() override {
    if (HasFailure())
      for (const auto& l : log_.lines()) std::printf("log[%d] %s\n", static_cast<int>(l.type), l.text.c_str());
    bundleFrames_.reset();
    if (auto* lm = script::LuaManager::Find()) lm->Close();
    engine::ResetWorld();
  }

  void PackModels(const std::vector<std::string>& names) {
    assets::AssetBundleManifest m;
    for (const std::string& n : names) {
      std::string bundle = n;
      for (char& c : bundle) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      m.AddBundle(bundle, {});
      assets::BundleWriter w(bundle, false);
      w.AddAsset(n, "template", ModelJson(n).dump());
      ASSERT_TRUE(w.Write(dir_.str("data/Android/" + bundle)));
    }
    assets::BundleWriter mw("Android");
    mw.AddAsset("AssetBundleManifest", "manifest", m.ToJson());
    ASSERT_TRUE(mw.Write(dir_.str("data/Android/Android")));
  }

  // Registers and loads the scene; its first frame has run.
  void LoadScene(const nlohmann::json& scene) {
    const std::string name = scene.at("name");
    auto desc = engine::SceneDescription::Parse(scene.dump(), name);
    ASSERT_TRUE(desc);
    engine::SceneManager::RegisterScene(name, desc);
    engine::SceneManager::LoadScene(name);
    Frames(1);
    ASSERT_TRUE(engine::NavMesh::hasMesh());
  }

  static void Frames(int n, float dt = kFrame) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().Step(dt);
  }
  // Frames until the models asked for have arrived (bounded).
  static void Settle() { Frames(5); }
  // Down, a frame, up, a frame.
  static void TapAt(float x, float y, int id = 0, float dt = kFrame) {
    engine::Input::InjectPointerDown(id, {x, y});
    Frames(1, dt);
    engine::Input::InjectPointerUp(id, {x, y});
    Frames(1, dt);
  }

  // The script's list `name` as texts.
  Log Texts(const std::string& name) {
    Log out;
    lua::LuaTable t = Global(name).AsTable();
    for (std::size_t i = 1; i <= t.Length(); ++i) out.push_back(t.Get<std::string>(static_cast<int>(i)));
    return out;
  }

  // Error lines of the scenes (the battle layer's missing toon material in
  // this data set is not theirs).
  std::size_t SceneErrors() const {
    std::size_t n = 0;
    for (const auto& l : log_.lines())
      n += l.type == engine::LogType::Error && l.text.find("m_MatNoAlpha") == std::string::npos &&
           l.text.find("AddGUIOverlayShader") == std::string::npos;  // the test data ship no materials
    return n;
  }

  // The models the scene's projector casts the shadows of, in the order they
  // were registered, each with " hide" when its "Shadow" child was hidden for
  // it ("<gone>" for one whose object has gone since).
  static Log Casters() {
    Log out;
    engine::GameObject* go = engine::GameObject::Find(characters::ShadowProjector::kObjectName);
    auto* p = go ? go->GetComponent<characters::ShadowProjector>() : nullptr;
    if (!p) return {"<no projector>"};
    for (engine::GameObject* model : p->casterObjects()) {
      if (!model) {
        out.push_back("<gone>");
        continue;
      }
      bool hidden = false;
      for (const auto& t : p->hiddenShadowChildren())
        hidden = hidden || (t && t->parent() == model->transform() && !t->gameObject()->activeSelf());
      out.push_back(model->name() + (hidden ? " hide" : ""));
    }
    return out;
  }

  // A screen point of a world point, through the scene camera.
  static engine::Vector2 ScreenOf(const engine::Vector3& world) {
    const engine::Vector3 s = engine::Camera::main()->WorldToScreenPoint(world);
    return {s.x, s.y};
  }

  // A canvas with a button at the screen's centre and a panel over its
  // lower-left corner, and the event system that finds them.
  void AddUi() {
    engine::GameObject* canvas = engine::GameObject::Create("Canvas", true);
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::GraphicRaycaster>();
    auto rect = [&](const std::string& name, engine::Vector2 centre, engine::Vector2 size) {
      engine::GameObject* go = engine::GameObject::Create(name, true);
      go->transform()->SetParent(canvas->transform(), false);
      go->rectTransform()->SetAnchoredPosition(centre);
      go->rectTransform()->SetSizeDelta(size);
      go->AddComponent<engine::Image>();
    };
    rect("Button", {0, 0}, {200, 100});
    rect("JoyStickPad", {-460, -40}, {900, 900});
    engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  }

  std::optional<engine::ScopedFrameHook> bundleFrames_;
  bool cameraLayer_ = true;
  bool gameManager_ = true;
  assets_test::TempDir dir_;
  core::GameManager* gm_ = nullptr;
  engine::LogCapture log_;
};

}  // namespace homeguild_test
