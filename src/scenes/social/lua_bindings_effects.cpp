/*
 * Registers three behaviour classes with the given script state, each with engine::Behaviour as
 * its base, so scripts reach them by name; the small lambdas only forward to native members and
 * capture nothing.
 */
#include "scenes/social/lua_bindings_effects.h"

#include "engine/objects/gameobject.h"
#include "engine/math/math.h"
#include "lua/bind.h"
#include "lua/state.h"
#include "scenes/social/game_town_shader_control.h"
#include "scenes/social/hp_bar_follow.h"

namespace scenes {

void BindSceneEffects(lua::State& state) {
  using G = GameTownShaderControl;
  state.BindClass<G>("GameTownShaderControl")
      .Base<engine::Behaviour>()
      .Static("GetInst", [] { return G::GetInst(); })
      .Method("AddHologramMaterial", [](G& g, engine::GameObject* target) { g.AddHologramMaterial(target); })
      .Method("RemoveHologramMaterial", [](G& g, engine::GameObject* target) { g.RemoveHologramMaterial(target); });
  using H = HpBarFollow3DGameObject;
  // Both overloads share one script name: one takes a ready vector, the other packs three numbers
  // into one.
  state.BindClass<H>("HpBarFollow3DGameObject")
      .Base<engine::Behaviour>()
      .Method("SetTransformOffset", [](H& h, const engine::Vector3& v) { h.SetTransformOffset(v); })
      .Method("SetTransformOffset", [](H& h, float x, float y, float z) { h.SetTransformOffset({x, y, z}); });
  using L = HighLightHelper;
  // Exposed as a property: the getter unwraps the held reference to a plain pointer, the setter
  // assigns it.
  state.BindClass<L>("HighLightHelper")
      .Base<engine::Behaviour>()
      .Property("highlight_obj", [](L& l) { return l.highlight_obj.get(); },
                [](L& l, engine::GameObject* go) { l.highlight_obj = go; });
}

}  // namespace scenes
