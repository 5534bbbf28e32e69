#include "characters/shadow_utils.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/objects/transform.h"

namespace characters {

namespace {

using engine::Vector3;

// The eight corners in the frame's local space, in the order the fit reads
// them: alternately from the face at max x and the face at min x.
std::array<Vector3, 8> LocalCorners(const Vector3& lo, const Vector3& hi, const engine::Transform& frame) {
  const std::array<Vector3, 4> maxFace{Vector3(hi.x, hi.y, hi.z), Vector3(hi.x, lo.y, hi.z), Vector3(hi.x, lo.y, lo.z),
                                       Vector3(hi.x, hi.y, lo.z)};
  const std::array<Vector3, 4> minFace{Vector3(lo.x, hi.y, hi.z), Vector3(lo.x, lo.y, hi.z), Vector3(lo.x, lo.y, lo.z),
                                       Vector3(lo.x, hi.y, lo.z)};
  std::array<Vector3, 8> out;
  for (int i = 0; i < 4; ++i) {
    out[2 * i] = frame.InverseTransformPoint(maxFace[i]);
    out[2 * i + 1] = frame.InverseTransformPoint(minFace[i]);
  }
  return out;
}

}  // namespace

void ShadowUtils::SetLightCamera(const engine::Bounds& box, engine::Camera& camera) {
  engine::Transform* t = camera.transform();
  t->SetPosition(box.center);
  const std::array<Vector3, 8> corners = LocalCorners(box.min(), box.max(), *t);
  float halfWidth = 0.0f, halfHeight = 0.0f;
  float nearest = corners[0].z, farthest = corners[0].z;
  for (const Vector3& c : corners) {
    halfWidth = std::max(halfWidth, std::abs(c.x));
    halfHeight = std::max(halfHeight, std::abs(c.y));
    nearest = std::min(nearest, c.z);
    farthest = std::max(farthest, c.z);
  }
  if (nearest < 0.0f) {
    t->SetPosition(t->position() - glm::normalize(t->forward()) * std::abs(nearest));
    farthest -= nearest;
  }
  camera.orthographic = true;
  // A box without height across the view gets the half-height 1; the
  // aspect is taken against the half-height actually set, so that the width
  // is still enclosed and nothing divides by zero. An aspect of 0 (no width
  // across the view) or past the floats (a width beyond any height) would
  // make the projection no number: the camera gets the aspect 1 then.
  const float size = halfHeight == 0.0f ? 1.0f : halfHeight;
  const float aspect = halfWidth / size;
  camera.set_aspect(aspect > 0.0f && std::isfinite(aspect) ? aspect : 1.0f);
  camera.orthographicSize = size;
  camera.nearClipPlane = 0.0f;
  const float far = std::abs(farthest);
  camera.farClipPlane = far == 0.0f ? 0.1f : far;
}

}  // namespace characters
