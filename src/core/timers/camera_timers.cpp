#include "core/timers/camera_timers.h"

#include <cmath>

#include "core/camera_rig.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "engine/objects/transform.h"

namespace core {

ICameraRig* FindCameraRig() {
  auto* gm = AppFacade::Instance().GetManager<GameManager>("GameManager");
  if (!gm) return nullptr;
  return dynamic_cast<ICameraRig*>(gm->FindGameModule("CameraModule"));
}

CameraScaleTimer::CameraScaleTimer(float triggerTime, float targetFov, float duration)
    : Timer(triggerTime, -1.0f, -1.0f) {
  ICameraRig* rig = FindCameraRig();
  if (rig) rig->SaveFov();
  scaleTime_ = 0.0f;
  targetFov_ = targetFov;
  duration_ = duration;
  startFov_ = rig ? rig->Fov() : 0.0f;
}

CameraScaleTimer::CameraScaleTimer(float triggerTime, float duration) : Timer(triggerTime, -1.0f, -1.0f) {
  ICameraRig* rig = FindCameraRig();
  targetFov_ = rig ? rig->LoadFov() : 0.0f;
  duration_ = duration;
  scaleTime_ = 0.0f;
  startFov_ = rig ? rig->Fov() : 0.0f;
}

void CameraScaleTimer::OnInit() {
  if (!startAtFirstStep_) return;
  if (ICameraRig* rig = FindCameraRig()) startFov_ = rig->Fov();
}

void CameraScaleTimer::OnUpdate(float stepTime) {
  ICameraRig* rig = FindCameraRig();
  // An endless goal (a number past a float in a timeline) or one of no
  // number is no field of view: the timer ends and writes nothing, since
  // the way to it would be no number (infinity times nothing) at each step.
  if (!std::isfinite(targetFov_)) {
    Timer::Stop();
    return;
  }
  // A length of no number ends at once, as one of 0 does.
  if (!(scaleTime_ < duration_)) {
    if (rig) rig->SetFov(targetFov_);
    Timer::Stop();
  } else if (rig) {
    // In double: the way between two far-apart views may be past a float,
    // the point on it never is.
    const double start = startFov_;
    rig->SetFov(static_cast<float>(start + (targetFov_ - start) * scaleTime_ / duration_));
  }
  scaleTime_ += stepTime;
}

CameraShakeTimer::CameraShakeTimer(float triggerTime, float duration, eShakeType shakeType, float amplitude,
                                   float frequency, float acceleration)
    : Timer(triggerTime, duration, -1.0f) {
  amplitude_ = amplitude;
  duration_ = duration;
  shakeType_ = shakeType;
  if (amplitude < 0.0f) positive_ = false;
  frequency_ = frequency;
  acceleration_ = acceleration;
}

void CameraShakeTimer::Stop() {
  if (ICameraRig* rig = wrote_ ? FindCameraRig() : nullptr) {
    if (shakeType_ == eShakeType::ZoomInAndOut)
      rig->SetFovOffset(0.0f);
    else
      rig->SetParentPosOffset(engine::vec::zero);
  }
  wrote_ = false;
  // The timer must stop too: a stopped shake that kept running would write
  // a new offset at its next step.
  Timer::Stop();
}

void CameraShakeTimer::OnUpdate(float stepTime) {
  float shake = 0.0f;
  if (shakeTime_ < duration_) {
    const float s = std::sin(shakeTime_ * (frequency_ * 6.2831855f));
    amplitude_ += acceleration_ * stepTime;
    if ((positive_ && amplitude_ <= 0.0f) || (!positive_ && amplitude_ >= 0.0f)) amplitude_ = 0.0f;
    shake = s * amplitude_;
  }
  // An endless amplitude, frequency or growth (a timeline's number past a
  // float) gives no offset at all (infinity times the sine of 0, the sine of
  // infinity): the camera stays where it stands rather than going to no
  // number for as long as the shake plays.
  if (!std::isfinite(shake)) shake = 0.0f;
  shakeTime_ += stepTime;
  ICameraRig* rig = FindCameraRig();
  if (!rig) return;
  wrote_ = true;
  engine::Transform* cam = rig->CameraTransform();
  switch (shakeType_) {
    case eShakeType::ZoomInAndOut: {
      // So does an offset past a float (a huge shake times the view) or
      // one measured on a camera whose view is no number.
      const float offset = shake * rig->CameraFieldOfView();
      rig->SetFovOffset(std::isfinite(offset) ? offset : 0.0f);
      break;
    }
    case eShakeType::LeftAndRight:
      rig->SetParentPosOffset((cam ? cam->right() : engine::vec::right) * shake);
      break;
    default:
      rig->SetParentPosOffset((cam ? cam->up() : engine::vec::up) * shake);
      break;
  }
}

}  // namespace core
