#pragma once
// Material switching for scripts.
//   MaterialHolder: a component on a prepared object holding one renderer
//   and the materials it may wear; SetRenderMat(i) gives the renderer the
//   i-th of them as its shared material (no copy is made).
//   MaterialTool: loads a material from the built-in resources
//   ("Material/<name>") and appends a material to, or drops it from, the
//   shared material lists of every skinned mesh under a model (active
//   objects only).
// Templates give the holder its renderer as a path below the holder's own
// object ("Render", "" for the object itself) and its materials as built-in
// resource paths ("Mats"); both are looked up when first used.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/objects/component.h"
#include "engine/render/material.h"
#include "engine/objects/object.h"
#include "engine/render/renderer.h"

namespace engine {
class GameObject;
}

namespace characters {

class MaterialHolder : public engine::Behaviour {
 public:
  engine::Ref<engine::Renderer> Render;
  std::vector<std::shared_ptr<engine::Material>> Mats;

  // Nothing for an index below 0 or past the list, or without a renderer.
  void SetRenderMat(int index);

  // Where a template put the renderer and the materials (resolved on first use).
  std::optional<std::string> renderPath;
  std::vector<std::string> matPaths;
  void ResolveFromTemplate();

 private:
  bool resolved_ = false;
};

class MaterialTool {
 public:
  // "Material/" + name from the built-in resources; null when there is none.
  static std::shared_ptr<engine::Material> LoadFromResource(const std::string& name);
  // Appends the material last to each non-empty skinned-mesh list (a material
  // already there is added again); nothing for no object or no material.
  static void AddMaterial(engine::GameObject* go, const std::shared_ptr<engine::Material>& material);
  // Drops every occurrence of the material; lists without it stay untouched.
  static void RemoveMaterial(engine::GameObject* go, const std::shared_ptr<engine::Material>& material);
};

void RegisterMaterialComponents();

}  // namespace characters
