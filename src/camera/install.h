#pragma once
// The camera layer's start-up: the component kinds that scene and template
// data name, with their settings, and the layer's script names (once per
// process).
namespace camera {

void InstallCameras();

}  // namespace camera
