/*
 * Forwards two engine events to the script module that bears the object's name, and registers the
 * component that does so.
 */
#include "scenes/ui_loading_update.h"

#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "script/lua_manager.h"

namespace scenes {

void UI_Loading_Update::Update() {
  // Without an object there is no name to find the module by, so the call is skipped.
  if (engine::GameObject* go = gameObject()) script::LuaManager::CallModule(go->name(), "Update");
}

void UI_Loading_Update::OnDisable() {
  if (engine::GameObject* go = gameObject()) script::LuaManager::CallModule(go->name(), "Close");
}

void RegisterLoadingComponents() {
  static engine::OncePerWorld once;
  once([] {
    engine::ComponentRegistry::Register<UI_Loading_Update>("UI_Loading_Update");
  });
}

}  // namespace scenes
