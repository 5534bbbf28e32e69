#include "engine/math/math.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

bool Approximately(const Vector3& a, const Vector3& b) {
  const Vector3 d = a - b;
  return glm::dot(d, d) < 1e-10f;
}

bool Approximately(const Vector2& a, const Vector2& b) {
  const Vector2 d = a - b;
  return glm::dot(d, d) < 1e-10f;
}

bool Approximately(const Quaternion& a, const Quaternion& b) {
  return std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))) > 1.0f - 1e-6f;
}

float NormalizeAngle(float degrees) {
  float a = std::fmod(degrees, 360.0f);
  if (a < 0.0f) a += 360.0f;
  // Read-back noise next to a full turn is a zero angle.
  if (a >= 360.0f - 1e-4f) a = 0.0f;
  return a;
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
  return glm::normalize(glm::slerp(glm::normalize(a), glm::normalize(b), Clamp01(t)));
}

Quaternion FromToRotation(const Vector3& from, const Vector3& to) {
  const float lf = glm::length(from), lt = glm::length(to);
  if (lf < 1e-6f || lt < 1e-6f) return kIdentity;
  const Vector3 a = from / lf, b = to / lt;
  const float c = glm::dot(a, b);
  if (c < -0.999999f) {
    Vector3 axis = glm::cross(vec::up, a);
    if (glm::length(axis) < 1e-6f) axis = glm::cross(vec::right, a);
    return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
  }
  // Half-way quaternion: (1 + c, a x b), normalised.
  const Vector3 v = glm::cross(a, b);
  return glm::normalize(Quaternion(1.0f + c, v.x, v.y, v.z));
}


float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDelta) {
  const Vector3 d = target - current;
  const float len = glm::length(d);
  if (len <= maxDelta || len == 0.0f) return target;
  return current + d / len * maxDelta;
}

namespace {

template <class V, class Dot>
V SmoothDampStep(const V& current, const V& target, V& velocity, float smoothTime, float dt, Dot dot) {
  if (!(dt > 0.0f)) return current;
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * dt;
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const V change = current - target;
  const V temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  V out = target + (change + temp) * e;
  if (dot(target - current, out - target) > 0.0f) {
    out = target;
    velocity = V(0.0f);
  }
  return out;
}

}  // namespace

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  return SmoothDampStep(current, target, velocity, smoothTime, dt, [](float a, float b) { return a * b; });
}

Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity, float smoothTime, float dt) {
  return SmoothDampStep(current, target, velocity, smoothTime, dt,
                        [](const Vector3& a, const Vector3& b) { return glm::dot(a, b); });
}

float DeltaAngle(float current, float target) {
  float d = std::fmod(target - current, 360.0f);
  if (d <= -180.0f) d += 360.0f;
  else if (d > 180.0f) d -= 360.0f;
  return d;
}

float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float dt) {
  return SmoothDamp(current, current + DeltaAngle(current, target), velocity, smoothTime, dt);
}

Quaternion AngleAxis(float degrees, const Vector3& axis) {
  const float len = glm::length(axis);
  if (len <= 0.0f) return kIdentity;
  return glm::angleAxis(glm::radians(degrees), axis / len);
}

Quaternion Euler(const Vector3& d) {
  // z first, then x, then y: q = qy * qx * qz.
  const Quaternion qx = glm::angleAxis(glm::radians(d.x), vec::right);
  const Quaternion qy = glm::angleAxis(glm::radians(d.y), vec::up);
  const Quaternion qz = glm::angleAxis(glm::radians(d.z), vec::forward);
  return glm::normalize(qy * qx * qz);
}

Vector3 ToEuler(const Quaternion& q) {
  // R = Ry * Rx * Rz; with m(r, c) the element at row r, column c:
  //   m(1,2) = -sin x, m(0,2) = sin y cos x, m(2,2) = cos y cos x,
  //   m(1,0) = cos x sin z, m(1,1) = cos x cos z.
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  auto at = [&m](int r, int c) { return m[c][r]; };
  const float sx = std::clamp(-at(1, 2), -1.0f, 1.0f);
  float x, y, z;
  if (std::fabs(sx) < 0.99999f) {
    x = std::asin(sx);
    y = std::atan2(at(0, 2), at(2, 2));
    z = std::atan2(at(1, 0), at(1, 1));
  } else {
    // Looking straight up or down: y and z turn about the same axis.
    x = sx > 0.0f ? glm::half_pi<float>() : -glm::half_pi<float>();
    y = std::atan2(-at(2, 0), at(0, 0));
    z = 0.0f;
  }
  return {NormalizeAngle(glm::degrees(x)), NormalizeAngle(glm::degrees(y)), NormalizeAngle(glm::degrees(z))};
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
  const float flen = glm::length(forward);
  if (flen < 1e-6f) return kIdentity;
  const Vector3 f = forward / flen;
  Vector3 r = glm::cross(up, f);
  const float rlen = glm::length(r);
  if (rlen < 1e-6f) {
    // Forward along up: the shortest turn from +z.
    const float c = glm::dot(vec::forward, f);
    if (c < -0.99999f) return glm::angleAxis(glm::pi<float>(), vec::up);
    const Vector3 axis = glm::cross(vec::forward, f);
    if (glm::length(axis) < 1e-6f) return kIdentity;
    return glm::angleAxis(std::acos(std::clamp(c, -1.0f, 1.0f)), glm::normalize(axis));
  }
  r /= rlen;
  const Vector3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);
  return glm::normalize(glm::quat_cast(m));
}

bool Bounds::Contains(const Vector3& p) const {
  const Vector3 lo = min(), hi = max();
  return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

Bounds Bounds::Transformed(const Matrix4x4& m) const {
  // The centre moves as a point; each axis of the extents spreads over the
  // new axes by the absolute values of the matrix's linear part.
  const Vector3 c = Vector3(m * Vector4(center, 1.0f));
  Vector3 e(0.0f);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) e[row] += std::abs(m[col][row]) * extents[col];
  Bounds out;
  out.center = c;
  out.extents = e;
  return out;
}

}  // namespace engine
