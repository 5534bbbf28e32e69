#pragma once
// The effects layer's start-up: the component kinds that scene and template
// data name (the underwater fog and its fade, mirrors and water, the camera
// fitting, the scene start-up components, the UI effects) and the script
// names (DeviceTool, ZQProfiler, BlurShotManager, EffectPlayer). Call once at start-up, before scenes are loaded and before
// the script state starts; later calls do nothing.
namespace effects {

void InstallEffects();

}  // namespace effects
