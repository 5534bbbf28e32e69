#pragma once
// What the core's camera timers and the reset routine need of the camera
// module ("CameraModule", a game module of the camera layer above the core).
// The camera module implements this interface; the core finds it through the
// game manager's module table.
#include "engine/math/math.h"

namespace engine {
class Transform;
}

namespace core {

class ICameraRig {
 public:
  virtual ~ICameraRig() = default;
  virtual float Fov() const = 0;
  virtual void SetFov(float fov) = 0;
  virtual void SetFovOffset(float offset) = 0;
  virtual void SetParentPosOffset(const engine::Vector3& offset) = 0;
  virtual void SaveFov() = 0;
  virtual float LoadFov() const = 0;
  // Forgets the culling mask saved when the scene was hidden.
  virtual void ResetModule() = 0;
  // The camera's actual field of view now, and its transform (right and up
  // axes); null when there is no camera.
  virtual float CameraFieldOfView() = 0;
  virtual engine::Transform* CameraTransform() = 0;
};

}  // namespace core
