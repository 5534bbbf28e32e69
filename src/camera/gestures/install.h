#pragma once
// The gesture framework's start-up: the core's input manager gets its tap
// and pan recognizers from it (core::GetGestureSystem()), the characters
// layer its model rotation's gestures, and the scripts'
// state binds the camera layer's names (once per process).
namespace camera {

void InstallGestures();
// Takes the recognizer factories back out of the core.
void UninstallGestures();

}  // namespace camera
