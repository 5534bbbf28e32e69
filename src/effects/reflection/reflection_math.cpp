/*
 * Builds the two forms of the surface's plane and the matrix that mirrors about it.
 * ReflectionPlane gives the world plane for BuildReflectionMatrix, while PlaneInCameraSpace gives
 * the same plane in view space for clipping, so both must receive the same offset.
 */
#include "effects/reflection/reflection_math.h"

#include <cmath>
#include <cstdio>

#include "engine/render/camera.h"

namespace effects {

// The normal must have unit length: (0, 1, 0) gives -1 for the y scale, but (0, 2, 0) would give
// -7.
engine::Matrix4x4 BuildReflectionMatrix(const engine::Vector4& p) {
  const float a = p.x, b = p.y, c = p.z, d = p.w;
  engine::Matrix4x4 m(1.0f);
  // glm stores columns: element (row, col) is m[col][row].
  m[0][0] = 1.0f - 2.0f * a * a;
  m[1][0] = -2.0f * a * b;
  m[2][0] = -2.0f * a * c;
  m[3][0] = -2.0f * a * d;
  m[0][1] = -2.0f * a * b;
  m[1][1] = 1.0f - 2.0f * b * b;
  m[2][1] = -2.0f * b * c;
  m[3][1] = -2.0f * b * d;
  m[0][2] = -2.0f * a * c;
  m[1][2] = -2.0f * b * c;
  m[2][2] = 1.0f - 2.0f * c * c;
  m[3][2] = -2.0f * c * d;
  m[0][3] = 0.0f;
  m[1][3] = 0.0f;
  m[2][3] = 0.0f;
  m[3][3] = 1.0f;
  return m;
}

engine::Vector3 TransformPoint(const engine::Matrix4x4& m, const engine::Vector3& p) {
  const engine::Vector4 v = m * engine::Vector4(p, 1.0f);
  // A w of 0 has no finite point, so the division is skipped.
  return v.w != 0.0f ? engine::Vector3(v) / v.w : engine::Vector3(v);
}

engine::Vector4 PlaneInCameraSpace(const engine::Camera& camera, const engine::Vector3& point,
                                   const engine::Vector3& normal, float sideSign, float offset) {
  const engine::Vector3 offsetPoint = point + normal * offset;
  const engine::Matrix4x4 m = camera.worldToCameraMatrix();
  const engine::Vector3 cPos = TransformPoint(m, offsetPoint);
  // A w of 0 drops the translation, leaving a pure direction.
  const engine::Vector3 cNormal = glm::normalize(engine::Vector3(m * engine::Vector4(normal, 0.0f))) * sideSign;
  return {cNormal.x, cNormal.y, cNormal.z, -glm::dot(cPos, cNormal)};
}

// Level ground at height 0 with offset 0.07 gives d = -0.07, the plane y = 0.07.
engine::Vector4 ReflectionPlane(const engine::Vector3& pos, const engine::Vector3& n, float offset) {
  return {n.x, n.y, n.z, -glm::dot(n, pos) - offset};
}

float ClipPlaneOffset::Usable(float asked, const char* owner, const std::string& surface) {
  return held_.Usable(asked, kMost, kDefault, [&] {
    char text[160];
    std::snprintf(text, sizeof text, "' asks for a clip plane offset of %g, out of %g to %g: it reflects at %g",
                  static_cast<double>(asked), static_cast<double>(-kMost), static_cast<double>(kMost),
                  static_cast<double>(kDefault));
    // The names are joined outside the fixed buffer, so a long one is not cut.
    return std::string("[") + owner + "] '" + surface + text;
  });
}

}  // namespace effects
