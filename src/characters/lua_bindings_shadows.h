#pragma once
// The projected shadows' script names: ShadowProjector with GetInstance,
// SetLightObject, AddShadowCasterList, SetShadowCasterList and
// RemoveAllShadowCasterList.
namespace lua {
class State;
}

namespace characters {

void BindShadows(lua::State& state);

}  // namespace characters
