#pragma once
// The effects layer's start-up: the component kinds that scene and template
// data name (UnderWaterFog, with its settings). Call once at start-up,
// before scenes are loaded; later calls do nothing.
namespace effects {

void InstallEffects();

}  // namespace effects
