#pragma once
// The gesture framework's start-up: the core's input manager gets its tap
// and pan recognizers from it (core::GetGestureSystem()).
namespace camera {

void InstallGestures();
// Takes the recognizer factories back out of the core.
void UninstallGestures();

}  // namespace camera
