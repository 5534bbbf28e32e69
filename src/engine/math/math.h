#pragma once
// Vector, rotation and rectangle types of the engine, as aliases on glm, and
// the conversions the engine's conventions need: Euler angles are degrees
// applied z first, then x, then y, and are read back in 0..360.
#include <cmath>
#include <cstdint>
#include <limits>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;  // glm stores w first in its constructor: Quaternion(w, x, y, z)
using Matrix4x4 = glm::mat4;
using Color = glm::vec4;  // r, g, b, a in 0..1

enum class Space { World, Self };

namespace vec {
inline constexpr Vector3 zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3 one{1.0f, 1.0f, 1.0f};
inline constexpr Vector3 up{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 down{0.0f, -1.0f, 0.0f};
inline constexpr Vector3 right{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 left{-1.0f, 0.0f, 0.0f};
inline constexpr Vector3 forward{0.0f, 0.0f, 1.0f};
inline constexpr Vector3 back{0.0f, 0.0f, -1.0f};
}  // namespace vec

inline const Quaternion kIdentity{1.0f, 0.0f, 0.0f, 0.0f};

// Every component a number and not infinite.
inline bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Two vectors are the same point when their squared distance is below 1e-10.
bool Approximately(const Vector3& a, const Vector3& b);
bool Approximately(const Vector2& a, const Vector2& b);
// Same rotation (q and -q are the same rotation).
bool Approximately(const Quaternion& a, const Quaternion& b);

// Rotation from Euler angles in degrees: z, then x, then y.
Quaternion Euler(const Vector3& degrees);
inline Quaternion Euler(float x, float y, float z) { return Euler(Vector3(x, y, z)); }
// Euler angles of a rotation in degrees, each in [0, 360).
Vector3 ToEuler(const Quaternion& q);
// Rotation by `degrees` about `axis` (need not be normalised).
Quaternion AngleAxis(float degrees, const Vector3& axis);
// Rotation whose forward (+z) is `forward` and whose up is as close to
// `up` as possible; identity for a zero forward.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = vec::up);
// The shortest rotation carrying direction `from` onto direction `to`;
// identity when either is zero. Opposite directions turn half round about
// an axis square to `from` (the world up when it can).
Quaternion FromToRotation(const Vector3& from, const Vector3& to);
// Angle in [0, 360).
float NormalizeAngle(float degrees);

// Interpolation clamps its fraction to 0..1; the Unclamped forms do not.
// A float cut towards zero to an int, held to the int's two ends (a float
// past them is no int); no number gives 0.
inline int SaturatedInt(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483648.0f) return std::numeric_limits<int>::max();
  if (v < -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}
// A whole number held to the int's two ends.
inline int SaturatedInt(std::int64_t v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}
// A double as the nearest float, one past the float's range as the float's
// limit of that sign; no number stays no number.
inline float SaturatedFloat(double v) {
  constexpr double kMax = std::numeric_limits<float>::max();
  return static_cast<float>(v > kMax ? kMax : (v < -kMax ? -kMax : v));
}
inline float Clamp01(float t) { return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
inline Vector2 Lerp(const Vector2& a, const Vector2& b, float t) { return a + (b - a) * Clamp01(t); }
inline Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * Clamp01(t); }
inline Vector4 Lerp(const Vector4& a, const Vector4& b, float t) { return a + (b - a) * Clamp01(t); }
inline Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }
// Where v lies between a and b, clamped to 0..1 (0 when a == b).
inline float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }
// Shortest-arc interpolation of rotations, fraction clamped.
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
// Moves from current towards target by at most maxDelta without overshooting.
float MoveTowards(float current, float target, float maxDelta);
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDelta);
// Critically damped smoothing of current towards target over about
// smoothTime seconds (at least 0.0001; no speed limit), the engine's spring
// step: with w = 2 / smoothTime, x = w dt, e = 1 / (1 + x + 0.48 x^2 +
// 0.235 x^3), c = current - target and t = (velocity + w c) dt, velocity
// becomes (velocity - w t) e and the value target + (c + t) e. A value that
// would pass the target stops on it with zero velocity. Velocity carries from
// call to call; a step of no time changes neither the value nor the velocity.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt);
Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity, float smoothTime, float dt);
// The signed difference from one angle to another in degrees, taken the
// shorter way round: in (-180, 180].
float DeltaAngle(float current, float target);
// SmoothDamp of an angle in degrees towards target the shorter way round.
float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float dt);

// An axis-aligned rectangle in a rect transform's own space.
struct Rect {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;

  Vector2 position() const { return {x, y}; }
  Vector2 size() const { return {width, height}; }
  Vector2 min() const { return {x, y}; }
  Vector2 max() const { return {x + width, y + height}; }
  Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  float xMin() const { return x; }
  float yMin() const { return y; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  bool Contains(const Vector2& p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  friend bool operator==(const Rect& a, const Rect& b) = default;
};

// An axis-aligned box (world space unless said otherwise).
struct Bounds {
  Vector3 center{0.0f};
  Vector3 extents{0.0f};  // half the size
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  Vector3 size() const { return extents * 2.0f; }
  bool Contains(const Vector3& p) const;
  void SetMinMax(const Vector3& lo, const Vector3& hi) {
    center = (lo + hi) * 0.5f;
    extents = (hi - lo) * 0.5f;
  }
  // Grows to enclose the other box's minimum and maximum corners.
  void Encapsulate(const Bounds& other) { SetMinMax(glm::min(min(), other.min()), glm::max(max(), other.max())); }
  // The box that encloses this one after `m` (a local-to-world matrix) moves its eight corners.
  Bounds Transformed(const Matrix4x4& m) const;
};

}  // namespace engine
