#pragma once
// The gesture kit's start-up: the core's input manager gets its tap and pan
// recognizers from it (core::GetGestureSystem()), and the scripts' state
// binds the kit's names (once per world).
namespace gestures {

void InstallGestures();
// Takes the recognizer factories back out of the core.
void UninstallGestures();

}  // namespace gestures
