#pragma once
// The timeline commands that zoom and shake the camera for their span,
// through camera timers of the core acting on the camera module: the zoom
// drives the module's field of view to Fov and eases it back to the
// camera's earlier field of view by the end of the span; the shake moves
// the camera sideways or up and down, or pumps its field of view, along a
// sine whose amplitude may grow or die away. Each command steps its own
// timers once a frame while it is not paused, and its Stop (at its end, or
// when the timeline ends early) ends them and puts the camera back, so no
// zoom or shake outlives the timeline.
//
// Two skills' zooms may play at once: the field of view they go back to is
// the one the camera module's hold saved for the first of them, and only
// the last to end gives it back. A zoom or a shake whose camera went (with
// its scene) steps no more and leaves the next scene's camera alone.
#include <memory>
#include <optional>

#include "battle/timeline/kyrel_cmt_base.h"
#include "core/timers/camera_timers.h"
#include "core/timers/timer.h"
#include "engine/objects/object.h"

namespace camera {
class CameraModule;
}

namespace core {
class ICameraRig;
}

namespace engine {
class Camera;
}

namespace battle {

// The part the two share: the timers, their per-frame step, and the cut.
class KyrelCmtCameraTimers : public KyrelCmtBase {
 public:
  void Stop(bool immediate) override;
  void Update() override;
  void OnDisable() override;

  const core::TimerMgr& GetTimers() const { return Timers; }

 protected:
  core::TimerMgr Timers;
  // Ends the timers still running and puts back what they would have left.
  void CutTimers();

 private:
  // Puts back what the timers still running would have left at their end.
  virtual void OnCut(core::ICameraRig& rig) = 0;
};

class KyrelCmtCameraScale : public KyrelCmtCameraTimers {
 public:
  // The field of view (degrees) the camera is driven to; none: the
  // camera's own at the play, so a command left unset zooms nowhere.
  std::optional<float> Fov;
  float FirstMotionDuration = 0.0f;
  float LastMotionDuration = 0.0f;

  void Play() override;
  void Stop(bool immediate) override;
  void Update() override;
  void OnDisable() override;

 private:
  void OnCut(core::ICameraRig& rig) override;
  // Lets the camera module's hold of the field of view go (once).
  void GiveFov();
  // The field of view the return goes to (the held one, else the camera's
  // at the play).
  float returnFov_ = 0.0f;
  std::weak_ptr<camera::CameraModule> module_;
  engine::Ref<engine::Camera> heldCamera_;
  bool holding_ = false;
};

class KyrelCmtCameraShake : public KyrelCmtCameraTimers {
 public:
  core::eShakeType ShakeType = core::eShakeType::UpAndDown;
  float Amplitude = 1.0f;
  float Frequency = 1.0f;
  float Acceleration = 0.0f;

  void Play() override;
  void Update() override;

 private:
  void OnCut(core::ICameraRig& rig) override;
  // The camera the shake began on (none without a camera module).
  engine::Ref<engine::Camera> camera_;
};

}  // namespace battle
