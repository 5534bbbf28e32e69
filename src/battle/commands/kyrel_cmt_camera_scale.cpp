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

void KyrelCmtCameraTimers::Stop(bool immediate) {
  KyrelCmtBase::Stop(immediate);
  CutTimers();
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
  float first = FirstMotionDuration;
  float last = LastMotionDuration;
  float backAt = span - last;
  if (first == 0.0f && last == 0.0f) {
    first = last = backAt = span * 0.5f;
  }
  // The zoom first: making it saves the camera's field of view, which the
  // return reads as its goal.
  auto zoom = core::MakeTimer<core::CameraScaleTimer>(0.0f, target, first);
  auto back = core::MakeTimer<core::CameraScaleTimer>(backAt, last);
  back->TakeStartAtFirstStep();
  returnFov_ = back->TargetFov();
  Timers.AddTimer(std::move(zoom));
  Timers.AddTimer(std::move(back));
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
