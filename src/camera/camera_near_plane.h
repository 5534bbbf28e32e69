#pragma once
// A snapshot of a camera's near clipping plane in world space, and the
// projection of points lying behind it (between the camera and the plane, or
// behind the camera) onto it along the viewing direction. The owner binds it
// again whenever the camera moves, turns or changes its near distance.
#include "engine/math/math.h"

namespace engine {
class Camera;
}

namespace camera {

struct Plane {
  engine::Vector3 normal{0.0f};
  float distance = 0.0f;
  // Positive on the side the normal points to.
  float GetDistanceToPoint(const engine::Vector3& p) const;
  // Both points in front of the plane, or both on or behind it.
  bool SameSide(const engine::Vector3& a, const engine::Vector3& b) const;
};

class CameraNearPlane {
 public:
  CameraNearPlane() = default;
  explicit CameraNearPlane(const engine::Camera& camera) { SetCamera(camera); }

  void SetCamera(const engine::Camera& camera);
  // True with the point moved onto the near plane when it lies behind it;
  // false with (0, 0, 0) otherwise (and always before SetCamera).
  bool ProjectPoint(const engine::Vector3& point, engine::Vector3& out);

  Plane NearPlane;
  engine::Vector3 Center{0.0f};
  engine::Vector3 Forward{0.0f};

 private:
  engine::Vector3 m_RayOrigin{0.0f};
  engine::Vector3 m_RayDirection{0.0f};
};

}  // namespace camera
