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

#include "engine/render/camera.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"
#include "engine/physics/physics.h"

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
  const std::vector<engine::RaycastHit>& hits() const { return hits_; }
  // The ray of the last cast that found a camera.
  const engine::Ray& lastRay() const { return ray_; }

 private:
  std::string owner_;
  engine::Ref<engine::Camera> camera_;
  std::vector<engine::RaycastHit> hits_;
  engine::Ray ray_{};
};

// The drag of a full-screen touch pad as the scenes track it: where the
// current touch began and whether it has gone farther than a threshold from
// there (the scenes keep taps out meanwhile and report the start point).
struct TouchPadDrag {
  bool started = false;
  bool moved = false;
  engine::Vector2 startPos{0.0f};

  // A recognised event at `loc`: the first one of a touch takes its start;
  // true (and `moved` set) while the touch lies beyond the threshold.
  bool Track(const engine::Vector2& loc, float threshold) {
    if (!started) {
      started = true;
      startPos = loc;
    }
    if (glm::distance(loc, startPos) <= threshold) return false;
    moved = true;
    return true;
  }
  // The touch ended.
  void End() {
    started = moved = false;
    startPos = engine::Vector2(0.0f);
  }
};

// The name of the scene object that carries a hit's collider ("" when the
// collider has gone).
std::string HitObjectName(const engine::RaycastHit& hit);

}  // namespace scenes
