/*
 * Connects the effect components to the engine's component registry and their script names to the
 * Lua manager. RegisterKinds pairs a component type with its name in the data and with a generic
 * lambda that lists the stored fields; the lambda takes the visitor as auto&, so one list can
 * serve both saving and loading. RotateListField covers the one field shape here that needs its
 * own Save and Load. InstallEffects is the entry point and runs the whole registration behind a
 * once guard.
 */
#include "effects/install.h"

#include <string>
#include <vector>

#include "effects/camera/adjust_cam_fov_cfg.h"
#include "effects/camera/adjust_split_camera.h"
#include "effects/lua_bindings.h"
#include "effects/reflection/mirror.h"
#include "effects/reflection/mirror_reflection.h"
#include "effects/scene/disable_go.h"
#include "effects/scene/enable_depth_buffer.h"
#include "effects/scene/env_lighting_updater.h"
#include "effects/scene/fog_control.h"
#include "effects/scene/serialized_lightmap_setting.h"
#include "effects/scene/zq_profiler.h"
#include "effects/ui/adjust_rotate_ui_obj.h"
#include "effects/ui/effect_mask.h"
#include "effects/ui/effect_player.h"
#include "effects/under_water_fog.h"
#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "script/lua_manager.h"

namespace effects {

namespace {

using engine::ComponentRegistry;
using engine::RefPathList;

// The rotated elements of AdjustRotateUIObj: a list of element paths.
template <class L>
struct RotateListField {
  static constexpr bool kFieldAdapter = true;
  // Refers to the component's own list, so Load fills the component directly; the adapter must not
  // outlive that component.
  L& list;
  void Save(engine::FieldSaver& f, const char* key) const {
    nlohmann::json out = nlohmann::json::array();
    // Made an array from the start, because a default json value is null: an empty list is then
    // written as [] and Load, which refuses anything but an array, accepts it again.
    for (const auto& o : list) out.push_back(o.uiRt.ToJson(&f.owner()));
    f.out()[key] = std::move(out);
  }
  template <class Loader>
  bool Load(Loader& f, const char* key) {
    const nlohmann::json* j = f.Find(key);
    // A missing key or a value of another type is turned down before the list is touched, so the
    // component keeps the elements it had.
    if (!j || !j->is_array()) return false;
    // Loading replaces and never appends: three paths read over a list of two leave three
    // elements, not five.
    list.clear();
    // Each entry gets an element, in the order of the data, and only its uiRt is read; other
    // members of the element keep their defaults.
    for (const nlohmann::json& e : *j) list.emplace_back().uiRt.FromJson(e);
    return true;
  }
};

// Deduces the list type, so the field lists below can pass a member without spelling out its
// element type.
template <class L>
RotateListField<L> RotateList(L& list) {
  return {list};
}

// The quoted keys are the data format. A C++ member can be renamed freely, but changing its key,
// even an odd one such as m_ModifyObjs, cuts off the data already saved under it.
void RegisterKinds() {
  ComponentRegistry::Register<UnderWaterFog>("UnderWaterFog", [](auto& f, auto& w) {
    f("fogColor", w.fogColor);
    f("height", w.height);
    f("heightDensity", w.heightDensity);
    f("startDistance", w.startDistance);
    f("fogShader", w.fogShader);
  });
  ComponentRegistry::Register<FogControl>("FogControl", [](auto& f, auto& c) { f("FadeSpeed", c.FadeSpeed); });
  ComponentRegistry::Register<EnvLightingUpdater>("EnvLightingUpdater", [](auto& f, auto& e) {
    f("AmbientColor", e.AmbientColor);
    f("ResetWhenDisable", e.ResetWhenDisable);
  });
  ComponentRegistry::Register<EnableDepthBuffer>("EnableDepthBuffer", [](auto& f, auto& e) { f("enable", e.enable); });
  ComponentRegistry::Register<DisableGo>("DisableGo",
                                         [](auto& f, auto& d) { f("ObjectList", RefPathList(d.ObjectList)); });
  ComponentRegistry::Register<SerializedLightmapSetting>("SerializedLightmapSetting", [](auto& f, auto& s) {
    f("lightmapFar", s.lightmapFar);
    f("lightmapNear", s.lightmapNear);
    f("mode", s.mode);
    f("m_ModifyObjs", s.m_ModifyObjs);
  });
  ComponentRegistry::Register<ZQProfiler>("ZQProfiler",
                                          [](auto& f, auto& p) { f("RefreshInterval", p.RefreshInterval); });
  ComponentRegistry::Register<AdjustCamFovCfg>("AdjustCamFovCfg", [](auto& f, auto& c) {
    f("DefaultWidth", c.DefaultWidth);
    f("DefaultHeight", c.DefaultHeight);
  });
  ComponentRegistry::Register<AdjustSplitCamera>("AdjustSplitCamera", [](auto& f, auto& c) {
    f("DefaultWidth", c.DefaultWidth);
    f("DefaultHeight", c.DefaultHeight);
  });
  ComponentRegistry::Register<Mirror>("Mirror", [](auto& f, auto& m) {
    // The number passes through as stored, with no range check; Mirror limits it when it makes a
    // texture, so 4096 stays 4096 in the component and draws at 2048.
    f("textureSize", m.textureSize);
    f("clipPlaneOffset", m.clipPlaneOffset);
    f("reflectLayers", m.reflectLayers);
  });
  ComponentRegistry::Register<MirrorReflection>("MirrorReflection", [](auto& f, auto& m) {
    f("reflectionMask", m.reflectionMask);
    f("clearColor", m.clearColor);
    f("reflectSkybox", m.reflectSkybox);
    f("m_DisablePixelLights", m.m_DisablePixelLights);
    f("UpdateSceneView", m.UpdateSceneView);
    f("clipPlaneOffset", m.clipPlaneOffset);
  });
  ComponentRegistry::Register<AdjustRotateUIObj>("AdjustRotateUIObj", [](auto& f, auto& a) {
    f("horObjs", RotateList(a.horObjs));
    f("verObjs", RotateList(a.verObjs));
  });
  ComponentRegistry::Register<EffectMask>("EffectMask", [](auto& f, auto& m) { f("maskMode", m.maskMode); });
  ComponentRegistry::Register<EffectPlayer>("EffectPlayer", [](auto& f, auto& p) {
    // References to other objects go through RefPath, since a pointer would mean nothing in stored
    // data.
    f("holdEffect", engine::RefPath(p.holdEffect));
    f("moveEffect", engine::RefPath(p.moveEffect));
    f("highlightEffect", engine::RefPath(p.highlightEffect));
    f("intervalTrans", engine::RefPath(p.intervalTrans));
    f("toTrans", engine::RefPath(p.toTrans));
  });
}

}  // namespace

void InstallEffects() {
  static engine::OncePerWorld once;
  // Without the guard a second call would register each kind and add both binders again.
  once([] {
    RegisterKinds();
    // Binders are plain function pointers and carry no state; the script state to fill reaches
    // them as their argument.
    script::LuaManager::AddBinder(&BindEffects);
    script::LuaManager::AddProbeBinder(&BindEffectsProbes);
  });
}

}  // namespace effects
