#pragma once
// The tap picking that the social scenes share: the debounce window that a
// scene tap shares with the scripts' UI callbacks, the scene camera (cached
// while it lives; the camera module's, else the engine's main camera), and
// one ray through the touch point against every collider on every layer up
// to 1000 units, its hits sorted nearest first. Each scene decides which hit
// it reports and to whom.
//
// A casting pass allocates nothing once the hit list has grown to the
// scene's largest tap.
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/physics.h"

namespace engine {
class Camera;
}

namespace scenes {

class SceneTapPicker {
 public:
  static constexpr float kMaxDistance = 1000.0f;

  // `owner` opens the error lines ("GameHomeSceneControl", ...).
  explicit SceneTapPicker(std::string owner) : owner_(std::move(owner)) {}

  // The shared debounce: false while its window still runs (the stamp is
  // not renewed); otherwise stamps it and returns true.
  static bool TakeDebounce();

  // The cached live camera, or a fresh look-up: the game manager's
  // "CameraModule", else the main camera. A game manager without that
  // module (or none at all) is logged as an error before the fallback; null
  // (logged) when no camera is found.
  engine::Camera* GetSceneCamera();

  // Casts from the scene camera through a screen point (pixels, origin at
  // the lower left) and sorts the hits nearest first. Returns the hits (none
  // without a camera).
  std::vector<engine::RaycastHit>& Cast(const engine::Vector2& screen);

  std::vector<engine::RaycastHit>& hits() { return hits_; }

 private:
  std::string owner_;
  engine::Ref<engine::Camera> camera_;
  std::vector<engine::RaycastHit> hits_;
};

// The name of the scene object that carries a hit's collider ("" when the
// collider has gone).
std::string HitObjectName(const engine::RaycastHit& hit);

}  // namespace scenes
