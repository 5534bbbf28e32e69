#pragma once
// The map cameras on the booted client: a map scene built in code
// ("Scenes_MapFixture") loaded over the login scene, with its main camera
// at (0, 20, -20) looking down at 45 degrees, a flat ground and a few
// tappable objects on physics layers 17 and 20. Touches are injected
// through the engine's input on a 1334 x 750 screen at 254 dpi (100
// pixels a centimetre); frames step at 1/30 s. Scene objects whose
// references the scene data would set are built inactive, given their
// references, then activated, as a loaded scene wakes them. The demo
// panel that the boot opens is put away so that touches reach the map.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "camera/camera_module.h"
#include "engine/render/camera.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/objects/scene.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "gestures/gesture_kit.h"
#include "lua/state.h"
#include "script/lua_manager.h"
#include "frame_steps.h"
#include "support/booted_client.h"

namespace adventure_test {

using engine::Quaternion;
using engine::Vector3;

class MapFixture : public test_support::BootedClient, public FrameSteps {
 protected:
  static constexpr int kLayerEvent = 20;
  static constexpr int kLayerChallenge = 17;

  void SetUp() override {
    BootedClient::SetUp();
    if (HasFatalFailure()) return;
    engine::Screen::SetResolution(1334, 750);
    engine::Screen::SetDpi(254.0f);
    engine::SceneManager::RegisterScene("Scenes_MapFixture", [] {
      engine::GameObject* cam = engine::GameObject::Create("Main Camera");
      cam->SetTag("MainCamera");
      cam->transform()->SetPositionAndRotation(Vector3(0, 20, -20), engine::Euler(45, 0, 0));
      cam->AddComponent<engine::Camera>();
      engine::GameObject* ground = engine::GameObject::Create("Ground");
      ground->transform()->SetPosition(Vector3(0, -0.5f, 0));
      ground->AddComponent<engine::BoxCollider>()->set_size(Vector3(100, 1, 100));
    });
    engine::SceneManager::LoadScene("Scenes_MapFixture");
    // The boot opens the demo panel over the screen; touches here are for the map.
    ASSERT_TRUE(StepUntil([] { return engine::GameObject::Find("UI_Demo_Panel") != nullptr; }, 120));
    engine::GameObject::Find("UI_Demo_Panel")->SetActive(false);
    Step(2);
    ASSERT_EQ(engine::SceneManager::GetActiveScene().name(), "Scenes_MapFixture");
    camera_ = engine::Camera::main();
    ASSERT_NE(camera_, nullptr);
    ASSERT_EQ(camera_->gameObject()->name(), "Main Camera");
  }


  // A box on a layer at a world position.
  static engine::GameObject* Box(const std::string& name, Vector3 at, Vector3 size, int layer) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->SetLayer(layer);
    go->transform()->SetPosition(at);
    go->AddComponent<engine::BoxCollider>()->set_size(size);
    return go;
  }
  // An inactive object, to be filled and then woken with SetActive(true).
  static engine::GameObject* Sleeping(const std::string& name) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->SetActive(false);
    return go;
  }

  // Where the scene camera shows a world point, in screen pixels.
  engine::Vector2 ScreenOf(const Vector3& world) const {
    const Vector3 s = camera_->WorldToScreenPoint(world);
    return {s.x, s.y};
  }
  // A tap at a screen point: down, a frame, up, a frame.
  static void TapAt(engine::Vector2 at) {
    engine::Input::InjectPointerDown(0, at);
    Step();
    engine::Input::InjectPointerUp(0, at);
    Step();
  }
  void TapOn(const Vector3& world) { TapAt(ScreenOf(world)); }
  // A one-finger drag: down, then each move of (dx, dy) pixels a frame, then up.
  static void Drag(engine::Vector2 from, engine::Vector2 step, int moves) {
    engine::Input::InjectPointerDown(0, from);
    Step();
    for (int i = 1; i <= moves; ++i) {
      engine::Input::InjectPointerMove(0, from + step * static_cast<float>(i));
      Step();
    }
    engine::Input::InjectPointerUp(0, from + step * static_cast<float>(moves));
    Step();
  }

  // Shows the demo panel again and gives its icon (a UI element over the
  // map that does nothing when tapped).
  static engine::GameObject* ShowDemoIcon() {
    for (engine::GameObject* go : engine::GameObject::AllObjects()) {
      // The open panel hangs under the UI; its template, of the same name, is a root.
      if (go->name() != "UI_Demo_Panel" || !go->transform()->parent()) continue;
      engine::Transform* icon = go->transform()->Find("Icon");
      if (!icon) return nullptr;
      go->SetActive(true);
      Step();
      return icon->gameObject();
    }
    return nullptr;
  }

  bool Lua(const std::string& code) { return script::LuaManager::Find()->state()->DoString(code, "test"); }
  lua::Value Global(const std::string& name) { return script::LuaManager::Find()->state()->GetGlobal(name); }

  static bool Near(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    return std::abs(a.x - b.x) <= eps && std::abs(a.y - b.y) <= eps && std::abs(a.z - b.z) <= eps;
  }

  engine::Camera* camera_ = nullptr;
};

}  // namespace adventure_test
