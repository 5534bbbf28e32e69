#include "camera/lerp_move_camera.h"

#include <cmath>

#include "camera/camera_module.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "gestures/gesture_kit.h"
#include "gestures/gk_pan_recognizer.h"
#include "script/lua_helper.h"

namespace camera {

LerpMoveCamera::LerpMoveCamera() : m_kPanRecognizer(std::make_shared<gestures::GkPanRecognizer>(kMinPanCm)) {}

LerpMoveCamera::~LerpMoveCamera() {
  if (m_kPanRecognizer) m_kPanRecognizer->gestureCompleteEvent.Remove<&LerpMoveCamera::OnPanComplete>(this);
}

void LerpMoveCamera::Awake() {
  if (!script::LuaHelper::GetGameManager()) return;
  m_kCameraModule = FindCameraModule();
  if (m_kCameraModule.lock()) m_kPanRecognizer->gestureCompleteEvent.Add<&LerpMoveCamera::OnPanComplete>(this);
}

void LerpMoveCamera::OnEnable() { gestures::GestureKit::addGestureRecognizer(m_kPanRecognizer); }
void LerpMoveCamera::OnDisable() { gestures::GestureKit::removeGestureRecognizer(m_kPanRecognizer); }

void LerpMoveCamera::MoveTo(const engine::Vector3& position, const engine::Quaternion& rotation) {
  m_vTargetPos = position;
  m_qTargetRot = AsRotation(rotation);
  // A pace of 0 or less (or of no number) would never set off: such a move
  // sets off at the mover's own pace.
  m_fCurSpeed = m_fSpeed > 0.0f ? m_fSpeed : kDefaultSpeed;
  m_bMoving = true;
}

void LerpMoveCamera::MoveTo(engine::Transform* target) {
  if (!target || !target->IsAlive()) return;
  MoveTo(target->position(), target->rotation());
}

void LerpMoveCamera::SetTarget(engine::Transform* target) {
  std::shared_ptr<CameraModule> module = m_kCameraModule.lock();
  if (!module || !target || !target->IsAlive()) return;
  module->SetPos(target->position());
  module->SetRot(target->rotation());
  m_bMoving = false;
}

void LerpMoveCamera::SetEnableCameraModule(bool on) {
  if (std::shared_ptr<CameraModule> module = m_kCameraModule.lock()) module->Enable = on;
}

bool LerpMoveCamera::IsWithinEpsilon(const engine::Vector3& a, const engine::Vector3& b, float eps) {
  for (int i = 0; i < 3; ++i)
    if (!(std::abs(a[i] - b[i]) <= eps)) return false;  // not a number is outside
  return true;
}

void LerpMoveCamera::LateUpdate() {
  if (!m_bMoving) return;
  std::shared_ptr<CameraModule> module = m_kCameraModule.lock();
  if (!module) return;
  // A target where no number is (a script's slip, a transform lost for a
  // frame) is no place to go: the camera would hold short of it for good and
  // the caller wait for good. The move ends where the camera stands.
  if (!engine::Finite(m_vTargetPos)) {
    m_bMoving = false;
    if (OnMoveFinished) OnMoveFinished();
    return;
  }
  // The fraction is per frame of the reference rate: a frame of dt seconds
  // covers what that many reference frames would, whatever the frame rate.
  const float dt = engine::Time::deltaTime();
  const float keep = 1.0f - engine::Clamp01(m_fCurSpeed);
  const float f = keep <= 0.0f ? 1.0f : 1.0f - std::pow(keep, dt * kReferenceFrameRate);
  module->SetPos(engine::Lerp(module->Pos(), m_vTargetPos, f));
  if (m_qTargetRot) module->SetRot(engine::Slerp(module->Rot(), *m_qTargetRot, f));
  const engine::Vector3 at = module->Pos();
  // A frame that covers the whole rest is the arrival, whatever the
  // tolerance; a tolerance below 0 (or of no number) would never be met and
  // takes the mover's own.
  const float finish = m_fFinishEpsilon >= 0.0f ? m_fFinishEpsilon : kDefaultFinishEpsilon;
  if (f >= 1.0f || IsWithinEpsilon(at, m_vTargetPos, finish)) {
    // Idle before the callback, so a move it starts runs.
    m_bMoving = false;
    if (OnMoveFinished) OnMoveFinished();
    return;
  }
  if (IsWithinEpsilon(at, m_vTargetPos, m_fSpeedUpEpsilon)) m_fCurSpeed += dt;
}

void LerpMoveCamera::OnPanComplete(gestures::GkPanRecognizer& recognizer) {
  if (recognizer.isOnUI || !OnPanFinished) return;
  const engine::Vector2 d = recognizer.endPoint() - recognizer.startPoint();
  OnPanFinished(engine::Vector3(d.x, d.y, 0.0f));
}

}  // namespace camera
