#pragma once
// Wires the social scenes' small behaviours in: the component kinds that
// scene and template data name (GameTownShaderControl, UnderWaterFog,
// HpBarFollow3DGameObject, HighLightHelper), their script names and the
// script helpers' way to the town's shader control. Call
// once at start-up, before the script state starts.
namespace scenes {

void InstallSceneEffects();

}  // namespace scenes
