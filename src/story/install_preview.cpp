/*
 * Registers the dialogue preview as a scene component kind and queues the binder that exposes its
 * settings to Lua.
 */
#include "story/install_preview.h"

#include <string>

#include "engine/core/resets.h"
#include "lua/bind.h"
#include "lua/state.h"
#include "script/lua_manager.h"
#include "story/dialogue_scene_test.h"

namespace story {

void BindDialoguePreview(lua::State& s) {
  // Written out by hand, so a value changed in the C++ AntiAliasingEnum must be changed here too.
  lua::Enum(s.L(), "AntiAliasingEnum", {{"None", 1}, {"_2Samples", 2}, {"_4Samples", 4}, {"_8Samples", 8}});
  using D = DialogueSceneTest;
  // A new setting needs its own entry: the vector settings and antiAliasing, for instance, have
  // none. The last three entries call getters and supply no setter.
  s.BindClass<D>("DialogueSceneTest")
      .Base<engine::Behaviour>()
      .Property("DialogueID", &D::DialogueID)
      .Property("TamerMode", &D::TamerMode)
      .Property("ActorID", &D::ActorID)
      .Property("TamerID", &D::TamerID)
      .Property("ActorScale", &D::ActorScale)
      .Property("ActorIDMin", &D::ActorIDMin)
      .Property("ActorIDMax", &D::ActorIDMax)
      .Property("RenderTextureSizeRatio", &D::RenderTextureSizeRatio)
      .Property("ModelRotate", &D::ModelRotate)
      .Property("TamerIndex", [](D& d) { return d.TamerIndex(); })
      .Property("UnitIndex", [](D& d) { return d.UnitIndex(); })
      .Property("AutoPlayed", [](D& d) { return d.AutoPlayed(); });
}

void InstallDialoguePreview() {
  static engine::OncePerWorld once;
  // Guarded so that a repeated install does not add the binder twice.
  once([] {
    scenes::PreviewScene::RegisterKind<DialogueSceneTest>("DialogueSceneTest");
    script::LuaManager::AddBinder(&BindDialoguePreview);
  });
}

}  // namespace story
