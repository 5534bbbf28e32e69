#pragma once
// The camera layer's start-up: the component kinds that scene and template
// data name, with their settings, and the characters layer's render-texture
// cameras (set on every call). The layer's script names (BindCamera) are
// added by the gestures' start-up, InstallGestures.
namespace camera {

void InstallCameras();

}  // namespace camera
