#pragma once
// The camera layer's start-up: the component kinds that scene and template
// data name, with their settings, and the layer's script names (once per
// process), and the characters layer's render-texture cameras and model
// rotation gestures (set on every call).
namespace camera {

void InstallCameras();

}  // namespace camera
