#include "battle/commands/kyrel_cmt_camera_scale.h"

#include <memory>

#include "core/camera_rig.h"
#include "core/timers/timer_slab.h"
#include "engine/core/time.h"

namespace battle {

// ---- shared ------------------------------------------------------------------------

void KyrelCmtCameraTimers::Update() {
  if (!Paused) Timers.OnUpdate(engine::Time::deltaTime());
}

void KyrelCmtCameraTimers::CutTimers() {
  bool running = false;
  Timers.Foreach([&](core::Timer& t) { running = running || !t.IsFinish(); });
  if (!running) return;
  if (core::ICameraRig* rig = core::FindCameraRig()) OnCut(*rig);
  Timers.Foreach([](core::Timer& t) { t.Stop(); });
  Timers.Clear();
}

// Deactivated (its timeline back in its pool) or destroyed: the timers
// would stand still where they are.
void KyrelCmtCameraTimers::OnDisable() { CutTimers(); }

// ---- zoom ------------------------------------------------------------------------------

void KyrelCmtCameraScale::Play() {
  Playing = true;
  const float span = EndTime - StartTime;
  core::ICameraRig* rig = core::FindCameraRig();
  const float target = Fov ? *Fov : (rig ? rig->CameraFieldOfView() : 0.0f);
  const bool symmetric = FirstMotionDuration == 0.0f && LastMotionDuration == 0.0f;
  const float half = span * 0.5f;
  // The zoom is made first: making it saves the camera's field of view,
  // which the return reads as its goal. Both take their starting value now.
  auto zoom = core::MakeTimer<core::CameraScaleTimer>(0.0f, target, symmetric ? half : FirstMotionDuration);
  auto back = symmetric ? core::MakeTimer<core::CameraScaleTimer>(half, half)
                        : core::MakeTimer<core::CameraScaleTimer>(span - LastMotionDuration, LastMotionDuration);
  returnFov_ = back->TargetFov();
  // Of two timers writing in the same step, the one added later is shown.
  if (symmetric) {
    Timers.AddTimer(std::move(back));
    Timers.AddTimer(std::move(zoom));
  } else {
    Timers.AddTimer(std::move(zoom));
    Timers.AddTimer(std::move(back));
  }
}

void KyrelCmtCameraScale::OnCut(core::ICameraRig& rig) { rig.SetFov(returnFov_); }

// ---- shake ------------------------------------------------------------------------------

void KyrelCmtCameraShake::Play() {
  Playing = true;
  Timers.AddTimer(
      core::MakeTimer<core::CameraShakeTimer>(0.0f, EndTime - StartTime, ShakeType, Amplitude, Frequency, Acceleration));
}

void KyrelCmtCameraShake::OnCut(core::ICameraRig& rig) {
  // The shake timer's own stop rests the rig's offset; the zoom shake's
  // offset is the field of view's.
  if (ShakeType == core::eShakeType::ZoomInAndOut) rig.SetFovOffset(0.0f);
}

}  // namespace battle
