#include "ui/transitions/lua_bindings.h"

#include <fstream>
#include <mutex>
#include <optional>
#include <string>

#include "assets/file_util.h"
#include "assets/resource_manager.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/texture2d.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "lua/bind.h"
#include "lua/ref.h"
#include "lua/state.h"
#include "script/lua_manager.h"
#include "ui/transitions/screen_switch_base.h"
#include "ui/transitions/sorting_layer_controller.h"
#include "ui/transitions/ui_mask_screen_switch_update.h"
#include "ui/transitions/ui_screen_adapter.h"
#include "ui/transitions/ui_switch_screen_update.h"

namespace ui {
namespace {
// A texture that a script and a component both hold: read, the script's
// box shares the component's texture; written, the component shares the
// script's own (a texture the script only borrows does not fit). Neither
// side's texture goes away under the other.
struct SharedTexture {
  std::shared_ptr<engine::Texture2D> tex;
};
}  // namespace
}  // namespace ui

namespace lua {
template <>
struct Convert<ui::SharedTexture> {
  static void Push(lua_State* L, const ui::SharedTexture& t) { PushSharedObject(L, t.tex); }
  static int Score(lua_State* L, int idx) {
    if (lua_type(L, idx) <= LUA_TNIL) return 1;
    Box* b = ToBox(L, idx);
    if (!b || !b->alive() || (!b->owner && !b->deleter)) return 0;
    return ObjectScore<engine::Texture2D>(L, idx, false);
  }
  static ui::SharedTexture Get(lua_State* L, int idx) {
    if (lua_type(L, idx) <= LUA_TNIL) return {};
    engine::Texture2D* p = ToObject<engine::Texture2D>(L, idx);
    std::shared_ptr<void> owner = ShareObject(ToBox(L, idx));
    if (!p || !owner) return {};
    return {std::shared_ptr<engine::Texture2D>(std::move(owner), p)};
  }
};
}  // namespace lua

namespace ui {

namespace {
using Switch = UI_SwitchScreen_Update;
using Mask = UI_MaskScreenSwitch_Update;
using Sorting = SortingLayerController;

std::shared_ptr<engine::Material> HeldMaterial(engine::Material* m) {
  if (!m) return nullptr;
  std::shared_ptr<engine::Material> held = m->weak_from_this().lock();
  if (!held) throw std::invalid_argument("UI_MaskScreenSwitch_Update.m_Material: that material is not held");
  return held;
}

void RegisterKinds() {
  engine::ComponentRegistry::Register<Sorting>(Sorting::kTypeName, [](auto& f, auto& c) {
    f("layerSettingType", c.layerSettingType);
    f("autoSetting", c.autoSetting);
    f("fixedPanelId", c.fixedPanelId);
    f("orderOpValue", c.orderOpValue);
  });
  engine::ComponentRegistry::Register<Mask>(Mask::kTypeName,
                                            [](auto& f, auto& c) {
    f("m_ImageMask", engine::RefPath(c.m_ImageMask));
    f("m_Material", c.materialPath);
  });
  engine::ComponentRegistry::Register<UIScreenAdapter>(UIScreenAdapter::kTypeName);
  engine::ComponentRegistry::Register<ScreenSwitchModule>(ScreenSwitchModule::kTypeName, [](auto& f, auto& c) {
    f("m_Width", c.m_Width);
    f("m_Height", c.m_Height);
  });
}

// The capture as a PNG file a person can look at, written atomically; false
// without a capture or when the file cannot be written (logged: why).
bool SaveCapture(const std::string& path) {
  auto pic = Switch::CapturePicture();
  if (!pic) return false;
  std::string why;
  if (assets::TryWritePngAtomic(path, [&](const engine::PngSink& sink) { return pic->WriteToPNG(sink); }, why,
                                /*makeFolders=*/false))
    return true;
  engine::Debug::LogError("[SwitchScreen] the capture is not saved: " + why);
  return false;
}
}  // namespace

void BindTransitions(lua::State& s) {
  s.BindClass<Switch>("UI_SwitchScreen_Update")
      .Base<engine::Behaviour>()
      .StaticProperty("Instance", [] { return Switch::Instance(); })
      .Static("SetPrefabName", [](const std::string& a, const std::string& b) { Switch::SetPrefabName(a, b); })
      .Static("ReleaseUI", [] { Switch::ReleaseUI(); })
      .Static("ReleaseAll", [] { Switch::ReleaseAll(); })
      .StaticProperty("m_rt", [] { return Switch::CaptureTexture().get(); })
      .StaticProperty("m_ShowCamera", [] { return Switch::ShowCamera(); })
      .Method("SetSwitchScreenParam", [](Switch& w, int depth, int height) { w.SetSwitchScreenParam(depth, height); })
      .Method("ClearCamera", [](Switch& w) { w.ClearCamera(); })
      .Method("AddCamera", [](Switch& w, engine::Camera* c) { w.AddCamera(c); })
      .Method("SetBlackBGShow", [](Switch& w, bool show) { w.SetBlackBGShow(show); })
      .Method("DoCaptureAndPlay",
              [](Switch& w, float delay, float hold, bool hideBlackBG, std::optional<lua::LuaFunction> fn) {
                Switch::Callback cb;
                if (fn && fn->IsAlive()) cb = [f = *fn] { f.Invoke<void>(); };
                w.DoCaptureAndPlay(delay, hold, hideBlackBG, std::move(cb));
              })
      .Method("DelayCallLuaFunction",
              [](Switch& w, float delay, std::optional<lua::LuaFunction> fn) {
                if (fn && fn->IsAlive()) w.DelayCallLuaFunction(delay, [f = *fn] { f.Invoke<void>(); });
              })
      .Property("m_Depth", &Switch::m_Depth)
      .Property("m_Height", &Switch::m_Height)
      .Property("Playing", [](Switch& w) { return w.Playing(); });

  s.BindClass<Mask>("UI_MaskScreenSwitch_Update")
      .Base<engine::Behaviour>()
      .Method("TryPlay",
              [](Mask& m, std::optional<lua::LuaFunction> fn) {
                Mask::Callback cb;
                if (fn && fn->IsAlive()) cb = [f = *fn] { f.Invoke<void>(); };
                m.TryPlay(std::move(cb));
              })
      .Method("MakeTextureTransparent", [](Mask& m) { m.MakeTextureTransparent(); })
      .Property("Step", [](Mask& m) { return m.Step(); }, [](Mask& m, float v) { m.SetStep(v); })
      .Property("m_Material", [](Mask& m) { return m.m_Material.get(); },
                [](Mask& m, engine::Material* mat) { m.m_Material = HeldMaterial(mat); })
      // Read and write: a script may give the component a texture of its own
      // (one it made or read from another switch); writing only stores it.
      .Property("m_tex", [](Mask& m) { return SharedTexture{m.m_tex}; },
                [](Mask& m, SharedTexture t) { m.m_tex = std::move(t.tex); });

  s.BindClass<UIScreenAdapter>("UIScreenAdapter")
      .Base<engine::Behaviour>()
      .Method("AdaptScreen", [](UIScreenAdapter& a, engine::GameObject* target) { a.AdaptScreen(target); });

  // The template fields are settable too, so that a script can build a
  // controller as a template would.
  s.BindClass<Sorting>("SortingLayerController")
      .Base<engine::Behaviour>()
      .Method("SetLayerSelf", [](Sorting& c) { c.SetLayerSelf(); })
      .Property("layerSettingType", [](Sorting& c) { return static_cast<int>(c.layerSettingType); },
                [](Sorting& c, int t) {
                  if (t < 0 || t > 3) throw std::invalid_argument("SortingLayerController.layerSettingType: no value " + std::to_string(t));
                  c.layerSettingType = static_cast<Sorting::LayerSettingType>(t);
                })
      .Property("autoSetting", &Sorting::autoSetting)
      .Property("fixedPanelId", &Sorting::fixedPanelId)
      .Property("orderOpValue", &Sorting::orderOpValue);

  // What the sorting controller sets, for scripts that check it.
  s.BindClass<engine::Canvas>("Canvas")
      .Base<engine::Behaviour>()
      .Property("sortingOrder", &engine::Canvas::sortingOrder)
      .Property("sortingLayerName", &engine::Canvas::sortingLayerName)
      .Property("overrideSorting", &engine::Canvas::overrideSorting);
  s.BindClass<engine::ParticleSystemRenderer>("ParticleSystemRenderer").Base<engine::Renderer>();
}

void BindTransitionsProbes(lua::State& s) {
  s.BindClass<Switch>("UI_SwitchScreen_Update").Static("SaveCapture", [](const std::string& path) {
    return SaveCapture(path);
  });
}

void InstallTransitions() {
  // The panel table goes with the resource tables at a return to the
  // launcher: a patch's table is read at the next start.
  assets::ResourceManager::hooks().resetTables["ui::SortingLayerController"] = [] {
    SortingLayerController::DropPanelTable();
  };
  static engine::OncePerWorld once;
  once([] {
    RegisterKinds();
    script::LuaManager::AddBinder([](lua::State& s) { BindTransitions(s); });
    script::LuaManager::AddProbeBinder([](lua::State& s) { BindTransitionsProbes(s); });
  });
}

}  // namespace ui
