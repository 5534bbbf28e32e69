#pragma once
// Wires the social scenes' small behaviours in: the component kinds that
// scene and template data name (GameTownShaderControl,
// HpBarFollow3DGameObject, HighLightHelper), their script names and the
// script helpers' way to the town's shader control. Call once at start-up,
// before the script state starts. The underwater fog the scenes carry comes
// with it from the effects layer (effects::InstallEffects).
namespace scenes {

void InstallSceneEffects();

}  // namespace scenes
