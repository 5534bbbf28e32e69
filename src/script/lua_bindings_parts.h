#pragma once
// Shared by the files that bind the script bridge (lua_bindings*.cpp): the
// includes, the push of a higher layer's object, and small conversions.
#include <map>
#include <string_view>
#include <typeindex>
#include <typeinfo>

#include "core/game_manager.h"
#include "core/lua_bindings.h"
#include "core/input_manager.h"
#include "core/pools/pool_module.h"
#include "engine/render/camera.h"
#include "engine/objects/component_registry.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/ui/ui.h"
#include "script/actor.h"
#include "script/delay_lua_fun.h"
#include "script/delay_time_remove.h"
#include "script/long_press_event_trigger.h"
#include "lua/state.h"
#include "script/lua_behaviour.h"
#include "script/lua_helper.h"
#include "script/lua_manager.h"
#include "script/panel_manager.h"
#include "script/util.h"

namespace lua {
// A higher layer's object, pushed by its own pusher.
template <>
struct Convert<script::ScriptObject> {
  static void Push(lua_State* L, const script::ScriptObject& o) {
    if (o.push) o.push(L);
    else lua_pushnil(L);
  }
};
}  // namespace lua

namespace script::bindings {

using engine::GameObject;
using engine::Transform;
using lua::LuaFunction;
using lua::LuaTable;
using lua::Value;

// A script byte string as native bytes and back.
inline std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
inline std::string Text(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

inline script::UtilValue ToUtilValue(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Nil: return std::monostate{};
    case Value::Kind::Boolean: return v.AsBool();
    case Value::Kind::Number: return v.AsNumber();
    case Value::Kind::Int64: return v.AsInt64();
    case Value::Kind::UInt64: return static_cast<std::uint64_t>(v.AsInt64());
    case Value::Kind::String: return v.AsString();
    default: throw std::invalid_argument("the value cannot be converted to a number");
  }
}

// A component of a known class by its script name (the scripts' GetComponent("Name")).
// Whether a component is of the kind a script names: the bridge's own
// kinds (and what derives from them), else the kind templates know by that
// name, exactly.
inline bool KindMatches(engine::Component* c, std::string_view type) {
  if (type == "LuaBehaviour") return dynamic_cast<LuaBehaviour*>(c) != nullptr;
  if (type == "Button") return dynamic_cast<engine::Button*>(c) != nullptr;
  if (type == "Toggle") return dynamic_cast<engine::Toggle*>(c) != nullptr;
  if (type == "Slider") return dynamic_cast<engine::Slider*>(c) != nullptr;
  if (type == "DelayTimeRemove") return dynamic_cast<DelayTimeRemove*>(c) != nullptr;
  if (type == "LongPressEventTrigger") return dynamic_cast<LongPressEventTrigger*>(c) != nullptr;
  // The pooled objects' base, with the battle actors, timelines and texts
  // that derive from it.
  if (type == "PoolCtrl" || type == "GameBase.PoolCtrl") return dynamic_cast<core::PoolCtrl*>(c) != nullptr;
  if (type == "Transform") return dynamic_cast<engine::Transform*>(c) != nullptr;
  if (type == "RectTransform") return dynamic_cast<engine::RectTransform*>(c) != nullptr;
  const engine::ComponentType* t = engine::ComponentRegistry::Find(type);
  return t && std::type_index(typeid(*c)) == t->type;
}
inline engine::Component* ComponentByName(GameObject& go, std::string_view type) {
  // Walked in place, the name read where the script holds it: scripts ask
  // for components every frame, by names of any length.
  for (std::size_t i = 0, n = go.componentCount(); i < n; ++i)
    if (engine::Component* c = go.GetComponentAt(i); c && KindMatches(c, type)) return c;
  return nullptr;
}
// Util.SetAllSubNodeComponentsState for scripts, the kind named: every
// component of it on the object and its active descendants that can be
// switched (a behaviour) takes the flag.
inline void SetAllSubNodeComponentsState(GameObject* go, bool enabled, std::string_view type) {
  if (!engine::Ref<GameObject>(go)) return;
  for (engine::Component* c : go->GetComponentsInChildren<engine::Component>(false))
    if (KindMatches(c, type))
      if (auto* b = dynamic_cast<engine::Behaviour*>(c)) b->SetEnabled(enabled);
}
// GameObject:AddComponent for scripts: a new component of the kind named,
// beside any the object has (an object has one transform: asked for, it is
// the one it has).
inline engine::Component* AddComponentByName(GameObject& go, std::string_view type) {
  if (type == "Transform" || type == "RectTransform") return ComponentByName(go, type);
  if (type == "LuaBehaviour") return go.AddComponent<LuaBehaviour>();
  if (type == "DelayTimeRemove") return go.AddComponent<DelayTimeRemove>();
  if (type == "LongPressEventTrigger") return go.AddComponent<LongPressEventTrigger>();
  if (type == "PoolCtrl" || type == "GameBase.PoolCtrl") return go.AddComponent<core::PoolCtrl>();
  if (type == "Button") return go.AddComponent<engine::Button>();
  if (type == "Toggle") return go.AddComponent<engine::Toggle>();
  if (type == "Slider") return go.AddComponent<engine::Slider>();
  // Any other kind that templates know by name (the colliders, Image ...).
  if (const engine::ComponentType* t = engine::ComponentRegistry::Find(type); t && t->create) return t->create(go);
  return nullptr;
}
// Util.GetOrAddComponent: the object's component of the kind, added when it has none.
inline engine::Component* GetOrAddComponentByName(GameObject& go, std::string_view type) {
  if (auto* c = ComponentByName(go, type)) return c;
  return AddComponentByName(go, type);
}

// Close and InitStart from a script would end the state that is running the
// script: they take effect at the end of the frame instead.
inline void Deferred(LuaManager& m, bool restart) {
  engine::Ref<LuaManager> ref(&m);
  auto id = std::make_shared<int>(0);
  *id = engine::Engine::Get().AddFrameHook(engine::FramePhase::EndOfFrame, [ref, restart, id] {
    engine::Engine::Get().RemoveFrameHook(*id);
    if (!ref) return;
    if (restart) ref->InitStart();
    else ref->Close();
  });
}

// The bridge's classes by family; BindScriptBridge binds them in order.
void BindManagerAndHelpers(lua::State& s);
void BindWidgets(lua::State& s);
void BindFacades(lua::State& s);
// The engine's world: physics, layers, cameras and render textures.
void BindWorld(lua::State& s);
void BindRendering(lua::State& s);
// The client utilities (util): word filters, text stores, the FTP tool.
void BindUtilities(lua::State& s);

}  // namespace script::bindings
