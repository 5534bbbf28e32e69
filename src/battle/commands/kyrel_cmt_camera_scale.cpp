#include "battle/commands/kyrel_cmt_camera_scale.h"

#include <memory>

#include "camera/camera_module.h"
#include "core/camera_rig.h"
#include "core/timers/timer_slab.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"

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
  // The hold first, so the first zoom of those playing together saves the
  // field of view before its own zoom moves it.
  std::shared_ptr<camera::CameraModule> m = camera::FindCameraModule();
  if (m && !holding_) {
    module_ = m;
    heldCamera_ = engine::Ref<engine::Camera>(m->GetCamera());
    m->HoldFov(*this);
    holding_ = true;
  }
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
  // Making the zoom saved the field of view as it stands now, inside another
  // zoom perhaps: the return goes to the one held for the first of them.
  if (const std::optional<float> held = m ? m->HeldFov() : std::nullopt) back->SetTargetFov(*held);
  returnFov_ = back->TargetFov();
  Timers.AddTimer(std::move(zoom));
  Timers.AddTimer(std::move(back));
}

void KyrelCmtCameraScale::Stop(bool immediate) {
  KyrelCmtCameraTimers::Stop(immediate);
  GiveFov();
}

void KyrelCmtCameraScale::OnDisable() {
  KyrelCmtCameraTimers::OnDisable();
  GiveFov();
}

void KyrelCmtCameraScale::Update() {
  if (holding_) {
    std::shared_ptr<camera::CameraModule> m = module_.lock();
    if (!m || (heldCamera_.raw() && (!heldCamera_ || m->GetCamera() != heldCamera_.get()))) {
      // The camera went with its scene: the timers would steer the next
      // scene's camera, which is not this zoom's.
      Timers.Foreach([](core::Timer& t) { t.Stop(); });
      Timers.Clear();
      GiveFov();
      return;
    }
  }
  KyrelCmtCameraTimers::Update();
}

// Cut short, the field of view goes back with the hold's release: by the
// last of the zooms playing together, onto the camera it was taken from.
void KyrelCmtCameraScale::OnCut(core::ICameraRig& rig) {
  if (!holding_) rig.SetFov(returnFov_);
}

void KyrelCmtCameraScale::GiveFov() {
  if (!holding_) return;
  holding_ = false;
  heldCamera_ = {};
  if (std::shared_ptr<camera::CameraModule> m = module_.lock()) m->ReleaseFov(*this);
}

// ---- shake ------------------------------------------------------------------------------

void KyrelCmtCameraShake::Play() {
  Playing = true;
  std::shared_ptr<camera::CameraModule> m = camera::FindCameraModule();
  camera_ = engine::Ref<engine::Camera>(m ? m->GetCamera() : nullptr);
  Timers.AddTimer(
      core::MakeTimer<core::CameraShakeTimer>(0.0f, EndTime - StartTime, ShakeType, Amplitude, Frequency, Acceleration));
}

void KyrelCmtCameraShake::Update() {
  if (camera_.raw()) {
    std::shared_ptr<camera::CameraModule> m = camera::FindCameraModule();
    if (!camera_ || !m || m->GetCamera() != camera_.get()) {
      // The camera went with its scene: the offset the shake wrote comes
      // off, and the next scene's camera is not shaken for the rest of it.
      camera_ = {};
      CutTimers();
      return;
    }
  }
  KyrelCmtCameraTimers::Update();
}

void KyrelCmtCameraShake::OnCut(core::ICameraRig& rig) {
  // The shake timer's own stop rests the rig's offset; the zoom shake's
  // offset is the field of view's.
  if (ShakeType == core::eShakeType::ZoomInAndOut) rig.SetFovOffset(0.0f);
}

}  // namespace battle
