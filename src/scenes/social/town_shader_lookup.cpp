/*
 * Adds a link at the front of the scene layer chain that answers for the town's shader control.
 * Other look-ups go on to next, and give an empty ScriptObject where the chain ends.
 */
#include "scenes/social/town_shader_lookup.h"

#include "lua/stack.h"
#include "scenes/social/game_town_shader_control.h"
#include "script/upper_layers.h"

namespace scenes {

namespace {

class TownShaderLookup final : public script::IScenesLayer {
 public:
  script::IScenesLayer* next = nullptr;

  script::ScriptObject TownSceneControl() override { return next ? next->TownSceneControl() : script::ScriptObject{}; }
  script::ScriptObject TownShaderControl() override {
    return script::ScriptObject{[](lua_State* L) { lua::PushBorrowed(L, GameTownShaderControl::GetInst()); }};
  }
  script::ScriptObject HomeSceneControl() override { return next ? next->HomeSceneControl() : script::ScriptObject{}; }
  script::ScriptObject GuildSceneControl() override {
    return next ? next->GuildSceneControl() : script::ScriptObject{};
  }
};

}  // namespace

void InstallTownShaderLookup() {
  // Static because the slot keeps a raw pointer to it after this function has returned.
  static TownShaderLookup lookup;
  script::IScenesLayer*& slot = script::GetUpperLayers().scenes;
  if (slot != &lookup) {
    lookup.next = slot;
    slot = &lookup;
  }
}

}  // namespace scenes
