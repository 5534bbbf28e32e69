/*
 * Binds the projected shadows' functions for scripts, mostly as statics that need no instance in
 * hand. Optional flags left out by a script count as false, so a plain GetInstance call does not
 * ask for a new search and a caster is not asked to be hidden.
 */
#include "characters/lua_bindings_shadows.h"

#include <optional>

#include "characters/shadow_projector.h"
#include "engine/objects/gameobject.h"
#include "lua/bind.h"
#include "lua/state.h"

namespace characters {

void BindShadows(lua::State& state) {
  using S = ShadowProjector;
  state.BindClass<S>("ShadowProjector")
      .Base<engine::Behaviour>()
      .Static("GetInstance", [](std::optional<bool> refind) { return S::GetInstance(refind.value_or(false)); })
      .Static("SetLightObject", [](engine::GameObject* light) { S::SetLightObject(light); })
      .Static("AddShadowCasterList",
              [](engine::GameObject* caster, std::optional<bool> hide, std::optional<bool> refind) {
                // Both flags are independent: a script that gives only the first still gets false
                // for refind.
                return S::AddShadowCasterList(caster, hide.value_or(false), refind.value_or(false));
              })
      .Static("RemoveAllShadowCasterList", [] { S::RemoveAllShadowCasterList(); })
      .Method("SetShadowCasterList",
              [](S& s, engine::GameObject* caster, std::optional<bool> hide) {
                s.SetShadowCasterList(caster, hide.value_or(false));
              });
}

}  // namespace characters
