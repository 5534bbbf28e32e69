#include "gestures/lua_bindings.h"

#include <string>
#include <utility>

#include "engine/objects/gameobject.h"
#include "gestures/gesture_kit_for_lua.h"
#include "lua/bind.h"
#include "lua/ref.h"
#include "lua/state.h"

namespace gestures {

// Scripts' taps on scene objects. The class keeps no state of its own: an
// instance made with New works on the same clicks as the static calls.
void BindGestures(lua::State& state) {
  using G = GestureKitForLua;
  state.BindClass<G>("GestureKitForLua")
      .Constructor<>()
      .Static("AddClick", [](const std::string& key, lua::LuaFunction fn) { G::AddClick(key, std::move(fn)); })
      .Static("RemoveClick", [](const std::string& key) { G::RemoveClick(key); })
      .Static("SetMainCamera", [](engine::GameObject* go) { G::SetMainCamera(go); });
}

}  // namespace gestures
