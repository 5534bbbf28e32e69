#include "camera/touch_camera.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <glm/geometric.hpp>

#include "camera/camera_module.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/input/input.h"
#include "engine/math/math.h"
#include "engine/physics/physics.h"
#include "engine/objects/transform.h"

namespace camera {

namespace {

constexpr double kFloatMax = std::numeric_limits<float>::max();
// Finger travel and separation in double: fingers reported far outside the
// screen (a device's slip) are farther apart than a float holds, and an
// infinite travel or separation would leave the orbit at no number for good.
float Travel(float to, float from) { return engine::SaturatedFloat(static_cast<double>(to) - static_cast<double>(from)); }
double Separation(const engine::Vector2& a, const engine::Vector2& b) {
  return std::hypot(static_cast<double>(a.x) - static_cast<double>(b.x), static_cast<double>(a.y) - static_cast<double>(b.y));
}

// v within the range between two limits, whichever way round a scene gives
// them (std::clamp is undefined for a lower limit above the upper one).
template <class T>
T Within(T v, float a, float b) {
  return std::clamp(v, static_cast<T>(std::min(a, b)), static_cast<T>(std::max(a, b)));
}

}  // namespace

float SignedAngle(float degrees) {
  const float a = engine::NormalizeAngle(degrees);
  return a > 180.0f ? a - 360.0f : a;
}

void TouchCamera::Active(bool on) {
  m_IsActive = on;
  if (!m_PivotNode) {
    m_PivotNode = engine::GameObject::Find(kPivotPath);
    if (!m_PivotNode) engine::Debug::LogError("[TouchCamera]no this node:BattleCamera\\Node5_BattleTactics");
  }
  if (!m_CamModule.lock()) m_CamModule = FindCameraModule();
  if (!on) return;
  m_LastTouchPos = {};
  m_State = TouchState::None;
  CameraModule* module = Module();
  engine::GameObject* pivot = m_PivotNode.get();
  if (!module) return;
  if (pivot) {
    // A pivot where no number is (a script's slip for a frame) gives no
    // distance: std::clamp would pass it through and every later placement
    // would be at no number for good. The distance held stays.
    const float d = glm::length(module->Pos() - pivot->transform()->position());
    m_Distance = Within(std::isnan(d) ? m_Distance : d, DistanceMin, DistanceMax);
  }
  const engine::Vector3 e = engine::ToEuler(module->Rot());
  m_Yaw = e.y;
  // Read as the signed angle: a camera looking slightly up (350) is at -10,
  // which clamps to the lowest pitch, not the highest.
  m_Pitch = Within(SignedAngle(e.x), RotateYMin, RotateYMax);
}

void TouchCamera::Update() {
  if (m_IsActive) HandleTouches();
}

void TouchCamera::HandleTouches() {
  const int n = engine::Input::touchCount();
  auto& slot = m_LastTouchPos;
  if (n == 0) {
    slot = {};
    m_State = TouchState::None;
    return;
  }
  if (n == 1) {
    const engine::Touch& t = engine::Input::touches().front();
    const engine::Vector2 p = t.position;
    if (slot[0] && !slot[1] && SameTouch(t, 0)) {
      if (m_State == TouchState::Rotate)
        RotateBy(engine::Vector3(Travel(p.x, slot[0]->x), Travel(p.y, slot[0]->y), 0.0f));
      slot[0] = p;
    } else {
      slot[0] = p;
      m_LastTouchId[0] = t.fingerId;
      m_State = TouchState::Rotate;
      slot[1].reset();
    }
    return;
  }
  const engine::Touch& t0 = engine::Input::touches()[0];
  const engine::Touch& t1 = engine::Input::touches()[1];
  const engine::Vector2 p0 = t0.position;
  const engine::Vector2 p1 = t1.position;
  const double s = Separation(p0, p1);
  const bool samePair = SameTouch(t0, 0) && SameTouch(t1, 1);
  m_LastTouchId = {t0.fingerId, t1.fingerId};
  if (slot[1] && samePair) {
    ZoomBy(engine::SaturatedFloat((s - m_LastPinchDistance) * MobileZoomSeepd));
    slot[0] = p0;
    slot[1] = p1;
    m_LastPinchDistance = s;
    m_PinchVector = p0 - p1;
  } else {
    slot[0] = p0;
    slot[1] = p1;
    m_PinchVector = p0 - p1;
    m_LastPinchDistance = s;
  }
}

// The touch in slot i of the last frame: the same finger, not a new touch of
// it (a finger lifted and put down elsewhere is a new start).
bool TouchCamera::SameTouch(const engine::Touch& t, std::size_t i) const {
  return m_LastTouchId[i] == t.fingerId && t.phase != engine::TouchPhase::Began;
}

void TouchCamera::RotateBy(const engine::Vector3& delta) {
  // A yaw past any float goes round to the same angle within one turn; kept,
  // it would orient the camera at no number for good. A step that is no
  // number (no travel at a speed past any float) or no finite angle holds.
  const double yaw = static_cast<double>(m_Yaw) + static_cast<double>(delta.x) * RotateSpeed;
  if (std::isfinite(yaw)) m_Yaw = static_cast<float>(std::abs(yaw) <= kFloatMax ? yaw : std::fmod(yaw, 360.0));
  const double pitch = static_cast<double>(m_Pitch) - static_cast<double>(delta.y) * RotateSpeed;
  if (!std::isnan(pitch)) m_Pitch = engine::SaturatedFloat(Within(pitch, RotateYMin, RotateYMax));
  PlaceCamera();
}

void TouchCamera::ZoomBy(float amount) {
  // No number (no change of separation at a speed past any float) is no step.
  const float d = m_Distance - amount;
  if (!std::isnan(d)) m_Distance = Within(d, DistanceMin, DistanceMax);
  PlaceCamera();
  m_DistanceDirty = true;
}

void TouchCamera::PlaceCamera() {
  CameraModule* module = Module();
  engine::GameObject* pivotNode = m_PivotNode.get();
  // Without a pivot there is nothing to orbit.
  if (!module || !pivotNode) return;
  const engine::Quaternion orientation = engine::Euler(m_Pitch, m_Yaw, 0.0f);
  const engine::Vector3 pivot = pivotNode->transform()->position();
  engine::Vector3 target = pivot + orientation * engine::Vector3(0.0f, 0.0f, -m_Distance);
  module->SetRot(orientation);
  engine::RaycastHit hit;
  if (engine::Physics::Linecast(pivot, target, hit, ObstacleLayerMask())) {
    ResyncDistance(pivot);
    target = hit.point;
  }
  module->SetPos(target);
}

void TouchCamera::ResyncDistance(const engine::Vector3& pivot) {
  if (!m_DistanceDirty) return;
  CameraModule* module = Module();
  if (!module) return;
  m_Distance = Within(glm::length(module->Pos() - pivot), DistanceMin, DistanceMax);
  m_DistanceDirty = false;
}

int TouchCamera::ObstacleLayerMask() {
  if (m_ObstacleMaskKnown) return m_ObstacleMaskCache;
  // A project without the layer has nothing to stop the camera: mask 0,
  // kept like any other (layer 31's negative mask included), so the name is
  // looked up once.
  const int layer = engine::LayerMask::NameToLayer(kObstacleLayer);
  m_ObstacleMaskCache = layer >= 0 ? static_cast<int>(1u << (layer & 31)) : 0;
  m_ObstacleMaskKnown = true;
  return m_ObstacleMaskCache;
}

}  // namespace camera
