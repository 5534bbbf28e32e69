#include "gestures/gesture_kit_for_lua.h"

#include <map>
#include <memory>
#include <stdexcept>

#include "engine/render/camera.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/physics/physics.h"
#include "engine/core/resets.h"
#include "engine/objects/scene.h"
#include "gestures/gesture_kit.h"
#include "gestures/gk_tap_recognizer.h"

namespace gestures {

namespace {

// Holds the script function of one click; subscribed to the click's tap.
class ClickHandler {
 public:
  ClickHandler(lua::LuaFunction callback, int scene) : callback_(std::move(callback)), scene_(scene) {}
  void onTap(GkTapRecognizer& tap);
  // The scene the click belongs to is gone.
  bool SceneLeft() const { return scene_ != 0 && !engine::Scene(scene_).isLoaded(); }

 private:
  lua::LuaFunction callback_;
  int scene_;  // handle of the scene the click belongs to; 0: none
};

struct Click {
  std::shared_ptr<GkTapRecognizer> recognizer;
  std::shared_ptr<ClickHandler> handler;
};

struct BridgeState {
  engine::Ref<engine::Camera> mainCamera;
  std::map<std::string, Click> clickRecognizers;
};

BridgeState& S() {
  static BridgeState s;
  return s;
}

void Unregister(Click& click) { GestureKit::removeGestureRecognizer(click.recognizer); }

// Clicks whose scene has gone leave the hub, release their functions and
// free their keys.
void DropClicksOfLeftScenes() {
  auto& clicks = S().clickRecognizers;
  for (auto it = clicks.begin(); it != clicks.end();) {
    if (it->second.handler->SceneLeft()) {
      Unregister(it->second);
      it = clicks.erase(it);
    } else {
      ++it;
    }
  }
}

void ClickHandler::onTap(GkTapRecognizer& tap) {
  if (tap.isOnUI) return;
  if (SceneLeft()) {
    // The handler and the recognizer stay alive until the hub's pass ends.
    DropClicksOfLeftScenes();
    return;
  }
  const engine::Camera* cam = S().mainCamera.get();
  if (!cam) {
    engine::Debug::LogWarning("GestureKitForLua: a tap with no camera to cast through (SetMainCamera)");
    return;
  }
  const engine::Vector2 at = tap.touchLocation();
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(cam->ScreenPointToRay({at.x, at.y, 0.0f}), hit)) return;
  engine::GameObject* go = hit.gameObject();
  if (!go) return;
  // The script may remove this click (or any other) from inside the call:
  // the subscription keeps this handler alive while it runs.
  callback_.Invoke<void>(go);
}

}  // namespace

void GestureKitForLua::AddClick(const std::string& key, lua::LuaFunction callback) {
  DropClicksOfLeftScenes();
  auto& clicks = S().clickRecognizers;
  if (clicks.count(key)) throw std::invalid_argument("GestureKitForLua.AddClick: the key \"" + key + "\" is already taken");
  // A click belongs to the scene of the scripts' camera, or to the active
  // scene while no camera is set, and goes with it.
  const engine::Camera* cam = S().mainCamera.get();
  const int scene = cam ? cam->gameObject()->scene().handle() : engine::SceneManager::GetActiveScene().handle();
  auto handler = std::make_shared<ClickHandler>(std::move(callback), scene);
  auto tap = std::make_shared<GkTapRecognizer>(0.5f, 1.0f);
  tap->gestureRecognizedEvent.Add(handler.get(), [handler](GkTapRecognizer& r) { handler->onTap(r); });
  clicks.emplace(key, Click{tap, handler});
  GestureKit::addGestureRecognizer(tap);
}

void GestureKitForLua::RemoveClick(const std::string& key) {
  auto& clicks = S().clickRecognizers;
  const auto it = clicks.find(key);
  if (it == clicks.end()) {
    // The hub's warning for a recognizer that is not registered.
    GestureKit::removeGestureRecognizer(nullptr);
    return;
  }
  Click click = std::move(it->second);
  clicks.erase(it);
  Unregister(click);
}

void GestureKitForLua::SetMainCamera(engine::GameObject* go) {
  S().mainCamera = engine::Ref<engine::Camera>(go ? go->GetComponent<engine::Camera>() : nullptr);
}

engine::Camera* GestureKitForLua::mainCamera() { return S().mainCamera.get(); }

bool GestureKitForLua::HasClick(const std::string& key) {
  DropClicksOfLeftScenes();
  return S().clickRecognizers.count(key) != 0;
}

std::size_t GestureKitForLua::ClickCount() {
  DropClicksOfLeftScenes();
  return S().clickRecognizers.size();
}

GkTapRecognizer* GestureKitForLua::RecognizerOf(const std::string& key) {
  const auto it = S().clickRecognizers.find(key);
  return it == S().clickRecognizers.end() ? nullptr : it->second.recognizer.get();
}

void GestureKitForLua::ResetForTests() {
  auto& s = S();
  for (auto& [key, click] : s.clickRecognizers) Unregister(click);
  s.clickRecognizers.clear();
  s.mainCamera.reset();
}

namespace {
// The scripts' clicks and camera (their functions go before the script state closes).
[[maybe_unused]] const engine::ResetRegistration kReset{"gestures::GestureKitForLua", engine::reset_rank::kWorld,
                                                        [] { GestureKitForLua::ResetForTests(); }};
}  // namespace

}  // namespace gestures
