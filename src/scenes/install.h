#pragma once
// Wires the scene layer in: the loading panel's view for templates, the
// scheduler's script names, the scene loading's answer to the bundle
// system (whether this loading collects garbage) and the device's memory
// level for the collection policy. Call once at start-up, before the
// start-up command creates the scheduler and before the script state starts.
#include <functional>

#include "scenes/scene_scheduler_native.h"

namespace scenes {

void InstallScenes(std::function<DeviceLevel()> memoryLevel = {});

}  // namespace scenes
