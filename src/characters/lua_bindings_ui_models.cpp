#include "characters/lua_bindings_ui_models.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "characters/material_tool.h"
#include "characters/zorvik_rotate_controller.h"
#include "engine/gameobject.h"
#include "engine/material.h"
#include "lua/bind.h"
#include "lua/state.h"

namespace characters {

namespace {

// A material the scripts pass, as the renderers hold it (by shared owner).
std::shared_ptr<engine::Material> Held(engine::Material* m, const char* where) {
  if (!m) return nullptr;
  auto held = m->weak_from_this().lock();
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
        MaterialTool::AddMaterial(go, Held(m, "MaterialTool.AddMaterial"));
      })
      .Static("RemoveMaterial", [](engine::GameObject* go, engine::Material* m) {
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

}  // namespace

void BindUIModels(lua::State& state) {
  BindMaterials(state);
  BindRotation(state);
}

}  // namespace characters
