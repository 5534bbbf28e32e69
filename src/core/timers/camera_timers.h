#pragma once
// Timers that animate the camera through the camera module ("CameraModule"
// game module of the game manager registered as "GameManager"):
// CameraScaleTimer moves the module's base field of view linearly to a
// target and ends itself (at once, writing nothing, for a target that is no
// finite number); CameraShakeTimer shakes the camera rig sideways or
// up and down, or the field of view, with a sine whose amplitude moves at a
// constant rate toward zero. Without a camera module (a layer not wired, or
// no game manager) the timers step without effect.
#include "core/timers/timer.h"

namespace core {

class ICameraRig;

// The camera module of the game manager registered with the facade, or null.
ICameraRig* FindCameraRig();

class CameraScaleTimer : public Timer {
 public:
  // Zoom: saves the camera's field of view, then goes from the current base
  // field of view to targetFov over duration.
  CameraScaleTimer(float triggerTime, float targetFov, float duration);
  // Restore: goes from the current base field of view to the saved one.
  CameraScaleTimer(float triggerTime, float duration);

  // Takes the starting value at the first step instead of when made, so a
  // restore that starts later eases back from where the zoom stands then.
  void TakeStartAtFirstStep() { startAtFirstStep_ = true; }
  float TargetFov() const { return targetFov_; }
  // Another goal than the one read when made (a restore that goes back to a
  // field of view saved before the latest save).
  void SetTargetFov(float fov) { targetFov_ = fov; }

 protected:
  void OnInit() override;
  void OnUpdate(float stepTime) override;

 private:
  float targetFov_ = 0.0f;
  float duration_ = 0.0f;
  float scaleTime_ = 0.0f;
  float startFov_ = 0.0f;
  bool startAtFirstStep_ = false;
};

enum class eShakeType { LeftAndRight = 0, UpAndDown = 1, ZoomInAndOut = 2 };

class CameraShakeTimer : public Timer {
 public:
  CameraShakeTimer(float triggerTime, float duration, eShakeType shakeType, float amplitude, float frequency,
                   float acceleration);
  // Stops the timer and puts back to zero the one offset this shake has
  // written (the rig's position offset, or for a zoom shake the field-of-view
  // offset); another shake's offset is left alone.
  void Stop() override;
  float Amplitude() const { return amplitude_; }

 protected:
  void OnInit() override {}
  void OnUpdate(float stepTime) override;

 private:
  float shakeTime_ = 0.0f;
  float duration_ = 0.0f;
  eShakeType shakeType_ = eShakeType::LeftAndRight;
  float amplitude_ = 0.0f;
  float frequency_ = 0.0f;
  float acceleration_ = 0.0f;
  bool positive_ = true;
  // An offset was written by a step: only then has Stop anything to undo.
  bool wrote_ = false;
};

}  // namespace core
