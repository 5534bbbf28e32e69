#include "scenes/social/island_install.h"

#include <nlohmann/json.hpp>

#include "engine/objects/component_registry.h"
#include "engine/ui/selectables.h"
#include "scenes/social/install.h"
#include "scenes/social/island_lua_bindings.h"
#include "scenes/social/isle_of_conquest_scene_control.h"
#include "scenes/social/ui_isle_ctrl.h"
#include "script/lua_manager.h"

namespace scenes {

namespace {

using nlohmann::json;

void Num(const json& j, const char* key, float& out) {
  if (auto it = j.find(key); it != j.end() && it->is_number()) out = it->get<float>();
}

template <class T>
void Ref(const json& j, const char* key, engine::UiRef<T>& ref) {
  if (auto it = j.find(key); it != j.end()) ref.FromJson(*it);
}

void RegisterComponents() {
  using C = IsleOfConquestSceneControl;
  engine::ComponentRegistry::Register<C>(
      "IsleOfConquestSceneControl",
      [](const C& c, json& j) {
        j["m_dollRoot"] = c.m_dollRoot.ToJson(&c);
        j["WalkSpeed"] = c.WalkSpeed;
        j["DragSpeed"] = c.DragSpeed;
        j["RandomHeightList"] = c.RandomHeightList;
      },
      [](C& c, const json& j) {
        Ref(j, "m_dollRoot", c.m_dollRoot);
        Num(j, "WalkSpeed", c.WalkSpeed);
        Num(j, "DragSpeed", c.DragSpeed);
        if (auto it = j.find("RandomHeightList"); it != j.end() && it->is_array()) {
          c.RandomHeightList.clear();
          for (const json& v : *it)
            if (v.is_number()) c.RandomHeightList.push_back(v.get<float>());
        }
      });
  engine::ComponentRegistry::Register<UIIsleCtrl>(
      "UIIsleCtrl",
      [](const UIIsleCtrl& u, json& j) {
        j["_pointerParent"] = u._pointerParent.ToJson(&u);
        j["_pointerPrefab"] = u._pointerPrefab.ToJson(&u);
        j["_cellScroll"] = u._cellScroll.ToJson(&u);
      },
      [](UIIsleCtrl& u, const json& j) {
        Ref(j, "_pointerParent", u._pointerParent);
        Ref(j, "_pointerPrefab", u._pointerPrefab);
        Ref(j, "_cellScroll", u._cellScroll);
      });
}

}  // namespace

void InstallIsland() {
  InstallSocial();  // the base classes' script names the island's extend
  static const bool once = [] {
    RegisterComponents();
    script::LuaManager::AddBinder(&BindIsland);
    return true;
  }();
  (void)once;
}

}  // namespace scenes
