/*
 * Gives scripts the two shared model displays; each getter returns a function that calls GetInst
 * when it runs, not when the getter does.
 */
#include "characters/script_layer_ui_models.h"

#include "characters/show_character_model.h"
#include "characters/show_ui_model.h"
#include "lua/stack.h"

namespace characters {

namespace {
class Layer final : public script::ICharactersLayer {
 public:
  script::ScriptObject ShowUIModel() override {
    return script::ScriptObject{[](lua_State* L) { lua::PushBorrowed(L, characters::ShowUIModel::GetInst()); }};
  }
  script::ScriptObject ShowCharacterModel() override {
    return script::ScriptObject{[](lua_State* L) { lua::PushBorrowed(L, characters::ShowCharacterModel::GetInst()); }};
  }
};
}  // namespace

// Built on the first call; later calls return the same object.
script::ICharactersLayer& ScriptLayer() {
  static Layer layer;
  return layer;
}

}  // namespace characters
