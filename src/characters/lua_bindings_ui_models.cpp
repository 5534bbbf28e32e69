/*
 * Gives scripts the UI model displays, the model rotation component and the material helpers.
 * BindUIModels runs the four binders in turn on one script state. The lambdas do the work that the
 * C++ classes leave to their callers: they check animation numbers, turn a raw material pointer
 * back into its shared owner and wrap a script function so that it outlives the call. ShowUIModel
 * hands out integer ids for its models, and later calls name the model by that id.
 */
#include "characters/lua_bindings_ui_models.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "characters/material_tool.h"
#include "characters/show_character_model.h"
#include "characters/show_ui_model.h"
#include "characters/zorvik_rotate_controller.h"
#include "engine/objects/gameobject.h"
#include "engine/render/material.h"
#include "engine/objects/transform.h"
#include "engine/ui/ui.h"
#include "lua/bind.h"
#include "lua/ref.h"
#include "lua/state.h"

namespace characters {

namespace {

// A material the scripts pass, as the renderers hold it (by shared owner).
std::shared_ptr<engine::Material> Held(engine::Material* m, const char* where) {
  // Null passes through without an error, and MaterialTool's add and remove then return without
  // touching a renderer.
  if (!m) return nullptr;
  auto held = m->weak_from_this().lock();
  // The lock comes back empty when no shared pointer owns the material. Building a new shared
  // pointer from the raw one instead would create a second, unrelated owner and delete the
  // material twice.
  if (!held) throw std::invalid_argument(std::string(where) + ": that material is not held");
  return held;
}

void BindMaterials(lua::State& s) {
  s.BindClass<MaterialHolder>("MaterialHolder")
      .Base<engine::Behaviour>()
      .Method("SetRenderMat", [](MaterialHolder& h, int index) { h.SetRenderMat(index); });
  s.BindClass<MaterialTool>("MaterialTool")
      .Static("LoadFromResource", [](const std::string& name) { return MaterialTool::LoadFromResource(name).get(); })
      .Static("AddMaterial", [](engine::GameObject* go, engine::Material* m) {
        // Renderers store shared pointers, so the raw pointer from the script is turned into one
        // that shares the existing ownership before it enters a material list.
        MaterialTool::AddMaterial(go, Held(m, "MaterialTool.AddMaterial"));
      })
      .Static("RemoveMaterial", [](engine::GameObject* go, engine::Material* m) {
        // Removal compares shared pointers by address, so the owner found here matches the list
        // entry that AddMaterial stored for the same material.
        MaterialTool::RemoveMaterial(go, Held(m, "MaterialTool.RemoveMaterial"));
      });
}

void BindRotation(lua::State& s) {
  using Z = ZorvikRotateController;
  s.BindClass<Z>("ZorvikRotateController")
      .Base<engine::Behaviour>()
      .Property("rotateGameObject", &Z::rotateGameObject)
      .Property("RTTextureObj", &Z::RTTextureObj)
      .Property("CanUICamera", &Z::CanUICamera);
}

AnimType AnimOf(int v, const char* where) {
  // Both ends are valid: 0 is the first type and NONE the last. With NONE at 38, as the script
  // table lists it, 38 passes while -1 and 39 throw, and the message names the calling script
  // function.
  if (v < 0 || v > static_cast<int>(AnimType::NONE))
    throw std::invalid_argument(std::string(where) + ": no animation type " + std::to_string(v));
  return static_cast<AnimType>(v);
}

void BindShowUIModel(lua::State& s) {
  // The image widget that shows a render-texture doll, as scripts hand it
  // over (GetComponent("RawImage")).
  s.BindClass<engine::RawImage>("RawImage").Base<engine::Behaviour>();
  using M = ShowUIModel;
  using V = engine::Vector3;
  using T = engine::Transform;
  // The loaded callback of a render-texture doll is a script function taking
  // the doll's object; the shared pointer keeps it while the load waits.
  auto callback = [](std::optional<lua::LuaFunction> fn) -> M::ObjectCallback {
    // Two cases mean "no callback": the argument was left out, or it came as a function handle
    // that holds nothing.
    if (!fn || !*fn) return {};
    // A std::function may be copied on its way to the load. Copies of the callback share this one
    // script function rather than each holding its own, and the last copy to go releases it.
    auto f = std::make_shared<lua::LuaFunction>(std::move(*fn));
    return [f](engine::GameObject* go) { f->Invoke<void>(go); };
  };
  // GetInst passes the shared instance as a plain pointer, while New wraps a fresh object in
  // lua::Owned. CreateUIModel is bound four times, with and without a rotation and with and
  // without a trailing integer, so all four call shapes work.
  s.BindClass<M>("ShowUIModel")
      .Static("GetInst", [] { return M::GetInst(); })
      .Static("New", [] { return lua::Owned<M>{new M()}; })
      .Property("ModelScaleSize", &M::ModelScaleSize)
      .Method("CreateUIModel", [](M& m, int side, const std::string& name, int size, int x, int y, T* parent) {
        return m.CreateUIModel(side, name, size, x, y, parent);
      })
      .Method("CreateUIModel", [](M& m, int side, const std::string& name, int size, int x, int y, T* parent, int) {
        // The trailing integer is accepted and dropped; the call does the same as the form without
        // it.
        return m.CreateUIModel(side, name, size, x, y, parent);
      })
      .Method("CreateUIModel",
              [](M& m, int side, const std::string& name, int size, int x, int y, T* parent, const V& rot) {
                return m.CreateUIModel(side, name, size, x, y, parent, rot);
              })
      .Method("CreateUIModel",
              [](M& m, int side, const std::string& name, int size, int x, int y, T* parent, const V& rot, int) {
                // As above, with a rotation: only the last integer is ignored.
                return m.CreateUIModel(side, name, size, x, y, parent, rot);
              })
      .Method("CreateUIModelRT",
              [callback](M& m, int side, const std::string& name, bool withLight, int scale, const V& pos, const V& rot,
                         T* parent, int width, int height, engine::RawImage* image, bool mask,
                         std::optional<lua::LuaFunction> loaded) {
                return m.CreateUIModelRT(side, name, withLight, scale, pos, rot, parent, width, height, image, mask,
                                         callback(std::move(loaded)));
              })
      .Method("RemoveModelDoll", [](M& m, int id) { m.RemoveModelDoll(id); })
      .Method("ClearAllModeDoll", [](M& m) { m.ClearAllModeDoll(); })
      .Method("SetRot", [](M& m, int id, float yaw) { m.SetRot(id, yaw); })
      .Method("SetPosAndRot", [](M& m, int id, const V& pos, const engine::Quaternion& rot, const V& scale) {
        m.SetPosAndRot(id, pos, rot, scale);
      })
      .Method("SetModelActive", [](M& m, int id, bool on) { m.SetModelActive(id, on); })
      .Method("IsSetCustomCtrlModel", [](M& m, int id, bool on) { m.IsSetCustomCtrlModel(id, on); })
      .Method("GetModelObj", [](M& m, int id) { return m.GetModelObj(id); })
      .Method("GetTextureRTObj", [](M& m, int id) { return m.GetTextureRTObj(id); })
      .Method("ModelPlayAnimation",
              [](M& m, int id, int type) { m.ModelPlayAnimation(id, AnimOf(type, "ShowUIModel.ModelPlayAnimation")); })
      .Method("DollControlPlayAnimation",
              [](M& m, engine::GameObject* go, int type) {
                // The type is checked first, so a bad number throws before the doll's object is
                // looked at.
                m.DollControlPlayAnimation(go, AnimOf(type, "ShowUIModel.DollControlPlayAnimation"));
              })
      .Method("GetModelAnimationLength",
              [](M& m, int id, int type) {
                return m.GetModelAnimationLength(id, AnimOf(type, "ShowUIModel.GetModelAnimationLength"));
              })
      .Method("SetLightOn", [](M& m, int key, bool on) { m.SetLightOn(key, on); })
      .Method("ModifyLight", [](M& m, int key, float intensity, float bounce) { m.ModifyLight(key, intensity, bounce); })
      .Method("ModifyLightTrans", [](M& m, int key, T* ref) { m.ModifyLightTrans(key, ref); })
      .Method("ModifyLightRotation", [](M& m, int key, const V& euler) { m.ModifyLightRotation(key, euler); });
}

void BindShowCharacterModel(lua::State& s) {
  using C = ShowCharacterModel;
  s.BindClass<C>("ShowCharacterModel")
      .Static("GetInst", [] { return C::GetInst(); })
      .Static("New", [] { return lua::Owned<C>{new C()}; })
      .Method("ShowPlayerModel", [](C& c, const std::string& name, int scale, const std::string& dollName,
                                    engine::Transform* parent) { c.ShowPlayerModel(name, scale, dollName, parent); })
      .Method("HidePlayerModel", [](C& c) { c.HidePlayerModel(); });
}

}  // namespace

void BindUIModels(lua::State& state) {
  BindMaterials(state);
  BindRotation(state);
  BindShowUIModel(state);
  BindShowCharacterModel(state);
}

}  // namespace characters
