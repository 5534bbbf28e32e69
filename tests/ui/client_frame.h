#pragma once
// The UI widgets in the client's own frame: the client booted in-process on
// the shipped data (tests/support/booted_client.h), widgets placed under the
// real UI root's "GUIRoot" (its camera canvas and raycaster), driven by
// input injected frame by frame and by the script binding, read where the
// player sees them. The state offers the probes' members
// (require("probe_bindings")).
#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "engine/ui/ui.h"
#include "lua/state.h"
#include "script/lua_manager.h"
#include "support/booted_client.h"
#include "ui/root/ui_manager.h"

namespace ui_test {

class ClientFrame : public test_support::BootedClient {
 protected:
  void SetUp() override {
    BootedClient::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(ui::UIManager::GUIRoot(), nullptr);
    script::LuaManager::OfferProbeBindings(*Lua());
  }

  // A UI object under `parent` (the UI root when null), `centre` canvas
  // units from the parent's centre, of the given size.
  static engine::GameObject* UiObject(const std::string& name, engine::Vector2 centre, engine::Vector2 size,
                                      engine::GameObject* parent = nullptr) {
    engine::GameObject* go = engine::GameObject::Create(name, true);
    go->SetLayer(ui::UIManager::kUILayer);
    go->transform()->SetParent((parent ? parent : ui::UIManager::GUIRoot())->transform(), false);
    go->rectTransform()->SetAnchoredPosition(centre);
    go->rectTransform()->SetSizeDelta(size);
    return go;
  }
  // The screen pixel where the player sees a point of the object's own rect.
  static engine::Vector2 ScreenOf(const engine::GameObject* go, engine::Vector2 local = engine::Vector2(0.0f)) {
    const engine::Vector3 world = go->transform()->TransformPoint(engine::Vector3(local, 0.0f));
    const engine::Camera* cam = ui::UIManager::GetInst()->UICamera();
    return engine::RectTransformUtility::WorldToScreenPoint(cam, world);
  }
  // A tap there: press and release in one frame, then a frame to settle.
  static void Tap(engine::Vector2 screen) {
    engine::Input::InjectTap(0, screen);
    Step(2);
  }
  // A finger pressed at the screen pixel `at` and moved by `by` pixels over
  // `moves` frames, a frame stepped after each; not lifted.
  static void Hold(engine::Vector2 at, engine::Vector2 by, int moves) {
    engine::Input::InjectTouch(0, engine::TouchPhase::Began, at);
    Step();
    for (int i = 1; i <= moves; ++i) {
      engine::Input::InjectTouch(0, engine::TouchPhase::Moved,
                                 at + by * (static_cast<float>(i) / static_cast<float>(moves)));
      Step();
    }
  }
  // A finger on the object's centre: pressed, moved by `along` (in the
  // object's own units) over `moves` frames and lifted; the lift is seen in
  // the next frame stepped.
  static void Drag(const engine::GameObject* go, engine::Vector2 along, int moves = 6) {
    const engine::Vector2 at = ScreenOf(go);
    const engine::Vector2 by = ScreenOf(go, along) - at;
    Hold(at, by, moves);
    engine::Input::InjectTouch(0, engine::TouchPhase::Ended, at + by);
  }
  static void Step(int frames = 1, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < frames; ++i) engine::Engine::Get().Step(dt);
  }
  // Runs a chunk in the game's script state; false (and a failure) on an error.
  bool Run(const std::string& chunk) {
    const bool ok = Lua()->DoString(chunk, "test");
    EXPECT_TRUE(ok) << chunk;
    return ok;
  }
  lua::Value Global(const std::string& name) { return Lua()->GetGlobal(name); }
  // A shipped panel opened as the scripts open one (the panel manager's
  // CreatePanel), stepped until it stands and two frames more; null (and a
  // failure) when it never came.
  engine::GameObject* OpenPanel(const std::string& name) {
    if (!Run("PANEL_OPENED = false ClientFramework.PanelManager.CreatePanel(\"" + name +
             "\", function() PANEL_OPENED = true end, {})"))
      return nullptr;
    engine::GameObject* go = nullptr;
    const bool came = Frames([&] {
      go = Global("PANEL_OPENED").AsBool() ? engine::GameObject::Find(name) : nullptr;
      return go != nullptr;
    });
    EXPECT_TRUE(came) << "the panel " << name << " never came";
    if (came) Step(2);
    return go;
  }
  double Number(const std::string& name) { return Global(name).AsNumber(); }
  std::string String(const std::string& name) { return Global(name).AsString(); }
};

}  // namespace ui_test
