/*
 * Turns a tap into a list of collider hits. Cast gets a camera from GetSceneCamera, builds a ray
 * and refills the picker's one hit list, so the reference it returns shows other hits after the
 * next cast. TakeDebounce stands apart from that path: Cast does not consult it, so a caller that
 * wants the window asks for it first.
 */
#include "scenes/social/scene_tap_picker.h"

#include <exception>

#include "camera/camera_module.h"
#include "core/game_manager.h"
#include "engine/render/camera.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "script/delay_lua_fun.h"
#include "script/lua_helper.h"
#include "scenes/social/ray_hit_comparer.h"

namespace scenes {

bool SceneTapPicker::TakeDebounce() {
  if (script::DelayLuaFun::IsInCountDown()) return false;
  script::DelayLuaFun::SetNow();
  return true;
}

engine::Camera* SceneTapPicker::GetSceneCamera() {
  // When no camera was found the cached reference stays null, so the next call searches and logs
  // again.
  if (camera_) return camera_.get();
  engine::Camera* cam = nullptr;
  core::GameManager* gm = script::LuaHelper::GetGameManager();
  if (!gm) {
    engine::Debug::LogError(owner_ + ": no game manager to take the \"CameraModule\" from; the main camera is used");
  } else {
    try {
      core::GameModule& module = gm->GetGameModule("CameraModule");
      if (auto* cm = dynamic_cast<camera::CameraModule*>(&module)) {
        cam = cm->GetCamera();
      } else {
        engine::Debug::LogError(owner_ + ": the game module \"CameraModule\" is not the camera module; the main camera is used");
      }
    } catch (const core::UnknownModule& e) {
      engine::Debug::LogError(owner_ + ": " + e.what() + "; the main camera is used");
    }
  }
  if (!cam) cam = engine::Camera::main();
  if (!cam) engine::Debug::LogError(owner_ + ": no camera to cast the tap through");
  camera_ = engine::Ref<engine::Camera>(cam);
  return cam;
}

std::vector<engine::RaycastHit>& SceneTapPicker::Cast(const engine::Vector2& screen) {
  // Cleared before the camera check, so that a cast without a camera returns an empty list and not
  // the previous tap's hits.
  hits_.clear();
  engine::Camera* cam = GetSceneCamera();
  if (!cam) return hits_;
  ray_ = cam->ScreenPointToRay(engine::Vector3(screen.x, screen.y, 0.0f));
  engine::Physics::RaycastAll(ray_, hits_, kMaxDistance, engine::Physics::AllLayers);
  RayHitComparer::Comparer.Sort(hits_);
  return hits_;
}

std::string HitObjectName(const engine::RaycastHit& hit) {
  engine::GameObject* go = hit.gameObject();
  return go ? go->name() : std::string();
}

}  // namespace scenes
