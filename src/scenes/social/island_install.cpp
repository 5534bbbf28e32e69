/*
 * Makes the island's two component kinds loadable from scene data and adds BindIsland to the
 * script manager. InstallIsland calls InstallSocial every time, then does its own registration
 * behind a OncePerWorld guard.
 */
#include "scenes/social/island_install.h"

#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "engine/ui/selectables.h"
#include "scenes/social/install.h"
#include "scenes/social/island_lua_bindings.h"
#include "scenes/social/isle_of_conquest_scene_control.h"
#include "scenes/social/ui_isle_ctrl.h"
#include "script/lua_manager.h"

namespace scenes {

namespace {

void RegisterComponents() {
  using engine::RefPathOrNull;
  engine::ComponentRegistry::Register<IsleOfConquestSceneControl>("IsleOfConquestSceneControl", [](auto& f, auto& c) {
    f("m_dollRoot", RefPathOrNull(c.m_dollRoot));
    f("WalkSpeed", c.WalkSpeed);
    // Multiplies each pan's movement before OnPan limits the step to a tenth of the bound, so
    // raising it cannot lengthen a step already at that limit.
    f("DragSpeed", c.DragSpeed);
    // May stay empty: Lua_GetRandomHeight then returns 0.
    f("RandomHeightList", c.RandomHeightList);
  });
  engine::ComponentRegistry::Register<UIIsleCtrl>("UIIsleCtrl", [](auto& f, auto& u) {
    f("_pointerParent", RefPathOrNull(u._pointerParent));
    f("_pointerPrefab", RefPathOrNull(u._pointerPrefab));
    f("_cellScroll", RefPathOrNull(u._cellScroll));
  });
}

}  // namespace

void InstallIsland() {
  InstallSocial();  // the base classes' script names the island's extend
  static engine::OncePerWorld once;
  once([] {
    RegisterComponents();
    script::LuaManager::AddBinder(&BindIsland);
  });
}

}  // namespace scenes
