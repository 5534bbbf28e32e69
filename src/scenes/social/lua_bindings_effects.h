#pragma once
// Script names of the social scenes' small behaviours: GameTownShaderControl
// (GetInst, AddHologramMaterial, RemoveHologramMaterial),
// HpBarFollow3DGameObject (SetTransformOffset) and HighLightHelper (the
// field highlight_obj).
namespace lua {
class State;
}

namespace scenes {

void BindSceneEffects(lua::State& state);

}  // namespace scenes
