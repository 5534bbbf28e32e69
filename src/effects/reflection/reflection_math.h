#pragma once
// The mathematics of planar reflections, shared by the mirror and the water:
// planes are (a, b, c, d) with a x + b y + c z + d = 0, matrices apply to
// column vectors and A x B applies B first.
#include <string>

#include "engine/core/held_setting.h"
#include "engine/math/math.h"

namespace engine {
class Camera;
}

namespace effects {

// The reflection about a plane with a unit normal (rows: 1 - 2a^2, -2ab,
// -2ac, -2ad / -2ab, 1 - 2b^2, -2bc, -2bd / -2ac, -2bc, 1 - 2c^2, -2cd / 0 0 0 1).
engine::Matrix4x4 BuildReflectionMatrix(const engine::Vector4& plane);

// The plane through `point` + `normal` x `offset`, facing `normal` x
// `sideSign`, in the camera's view space (its world-to-camera matrix).
engine::Vector4 PlaneInCameraSpace(const engine::Camera& camera, const engine::Vector3& point,
                                   const engine::Vector3& normal, float sideSign, float offset);

// The world plane a reflection is taken about: through `pos`, facing `n`,
// pushed `offset` back along it: (n, -(n . pos) - offset).
engine::Vector4 ReflectionPlane(const engine::Vector3& pos, const engine::Vector3& n, float offset);

// The clip plane offset a surface reflects at, as its scene or template set
// it. An offset of no number, or one past kMost either way (the reflection's
// products would leave a float's range), pushes the plane where no number is
// and shows nothing: it reflects at kDefault instead, with an error line
// naming the surface once for each offset refused.
class ClipPlaneOffset {
 public:
  static constexpr float kDefault = 0.07f;
  static constexpr float kMost = 1.0e6f;
  // `owner` is the behaviour's name for the error line ("Mirror").
  float Usable(float asked, const char* owner, const std::string& surface);

 private:
  engine::HeldSetting held_;
};

// A point through a matrix, with the homogeneous divide.
engine::Vector3 TransformPoint(const engine::Matrix4x4& m, const engine::Vector3& p);

}  // namespace effects
