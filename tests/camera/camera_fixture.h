#pragma once
// The camera layer on the real stack: a clean world, the camera layer
// registered with the core, a game manager made the way the start-up command
// makes it (its "CameraModule" is the camera layer's), frames stepped on the
// engine's clock, and scripts run through the script state manager.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <map>
#include <string>

#include "camera/camera_module.h"
#include "camera/core_layer.h"
#include "camera/install.h"
#include "camera/upper_layers.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/services.h"
#include "engine/render/camera.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/input/input.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "gestures/install.h"
#include "lua/state.h"
#include "script/lua_manager.h"
#include "support/script_files.h"
#include "support/suite_scripts.h"

namespace camera_test {

// The listener and the sounds as the audio layer is asked for them.
struct AudioRecord : camera::IAudioLayer {
  std::vector<engine::Vector3> listener;
  std::vector<int> played;
  std::vector<engine::AudioSource*> stopped;
  engine::AudioSource* source = nullptr;
  void SetListenerPosCameraModule(const engine::Vector3& p) override { listener.push_back(p); }
  engine::AudioSource* PlaySound(int id, const engine::Vector3&, float) override {
    played.push_back(id);
    return source;
  }
  void StopSound(engine::AudioSource* s) override { stopped.push_back(s); }
};

class CameraFixture : public ::testing::Test, protected test_support::ScriptSuite {
 protected:
  // The script runner, not the test runner of the same name.
  using test_support::ScriptSuite::Run;

 public:
  // A main camera (tagged "MainCamera"), optionally under a parent.
  static engine::Camera* MakeMainCamera(const std::string& name = "Main Camera", engine::Transform* parent = nullptr,
                                        float fov = 60.0f) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->SetTag("MainCamera");
    if (parent) go->transform()->SetParent(parent, false);
    auto* cam = go->AddComponent<engine::Camera>();
    cam->fieldOfView = fov;
    return cam;
  }

 protected:
  void SetUp() override {
    engine::ResetWorld();
    core::GetLayers().camera = &camera::CoreLayer();
    camera::InstallCameras();
    gestures::InstallGestures();
  }
  void TearDown() override {
    if (auto* lm = script::LuaManager::Find()) lm->Close();
    engine::ResetWorld();
  }

  static void Frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().Step(dt);
  }

  // The game manager with its modules; its first frame has run (the modules started).
  core::GameManager* MakeGameManager() {
    engine::GameObject::Create("GameManager");
    gm_ = core::AppFacade::Instance().AddManager<core::GameManager>("GameManager");
    Frames(1);
    return gm_;
  }
  camera::CameraModule& Module() {
    auto* m = dynamic_cast<camera::CameraModule*>(gm_->FindGameModule("CameraModule"));
    EXPECT_NE(m, nullptr);
    return *m;
  }


  core::GameManager* gm_ = nullptr;
};

inline testing::AssertionResult Near(const engine::Vector3& a, const engine::Vector3& b, float eps = 1e-4f) {
  if (std::abs(a.x - b.x) <= eps && std::abs(a.y - b.y) <= eps && std::abs(a.z - b.z) <= eps)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                     << ", " << b.z << ")";
}

inline testing::AssertionResult Near(const engine::Quaternion& a, const engine::Quaternion& b, float eps = 1e-4f) {
  const float d = std::abs(glm::dot(a, b));
  if (d >= 1.0f - eps) return testing::AssertionSuccess();
  const engine::Vector3 ea = engine::ToEuler(a), eb = engine::ToEuler(b);
  return testing::AssertionFailure() << "euler (" << ea.x << ", " << ea.y << ", " << ea.z << ") vs (" << eb.x << ", "
                                     << eb.y << ", " << eb.z << ")";
}

}  // namespace camera_test
