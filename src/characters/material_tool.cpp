/*
 * Swaps, adds and removes materials on a model's renderers. A MaterialHolder keeps paths from
 * scene data and turns them into a renderer and materials at its first SetRenderMat, whereas
 * MaterialTool works statelessly on the skinned renderers below an object.
 */
#include "characters/material_tool.h"

#include <algorithm>

#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "engine/resources/resources.h"
#include "engine/objects/transform.h"

namespace characters {

void MaterialHolder::ResolveFromTemplate() {
  if (resolved_) return;
  // Set before the lookups, so they run once; a path that finds nothing is not tried again.
  resolved_ = true;
  if (!Render && renderPath && gameObject()) {
    // An empty path means the holder's own object.
    engine::Transform* t = renderPath->empty() ? transform() : transform()->Find(*renderPath);
    if (t) Render = t->gameObject()->GetComponent<engine::Renderer>();
  }
  // Each path takes one slot, so indices follow the path order.
  if (Mats.empty())
    for (const auto& path : matPaths) Mats.push_back(engine::Resources::Load<engine::Material>(path));
}

void MaterialHolder::SetRenderMat(int index) {
  ResolveFromTemplate();
  // The negative test comes first because the cast would turn -1 into a huge index.
  if (index < 0 || !Render || static_cast<std::size_t>(index) >= Mats.size()) return;
  Render->set_sharedMaterial(Mats[static_cast<std::size_t>(index)]);
}

std::shared_ptr<engine::Material> MaterialTool::LoadFromResource(const std::string& name) {
  return engine::Resources::Load<engine::Material>("Material/" + name);
}

void MaterialTool::AddMaterial(engine::GameObject* go, const std::shared_ptr<engine::Material>& material) {
  if (!go || !material) return;
  for (engine::SkinnedMeshRenderer* r : go->GetComponentsInChildren<engine::SkinnedMeshRenderer>()) {
    std::vector<std::shared_ptr<engine::Material>> list = r->sharedMaterials();
    if (list.empty()) continue;
    // No duplicate check: adding twice stores two entries.
    list.push_back(material);
    r->set_sharedMaterials(std::move(list));
  }
}

void MaterialTool::RemoveMaterial(engine::GameObject* go, const std::shared_ptr<engine::Material>& material) {
  if (!go || !material) return;
  for (engine::SkinnedMeshRenderer* r : go->GetComponentsInChildren<engine::SkinnedMeshRenderer>()) {
    const auto& list = r->sharedMaterials();
    if (std::find(list.begin(), list.end(), material) == list.end()) continue;
    std::vector<std::shared_ptr<engine::Material>> kept;
    kept.reserve(list.size());
    // Drops each match, so [A, B, B] without B becomes [A].
    for (const auto& m : list)
      if (m != material) kept.push_back(m);
    r->set_sharedMaterials(std::move(kept));
  }
}

void RegisterMaterialComponents() {
  engine::ComponentRegistry::Register<MaterialHolder>("MaterialHolder", [](auto& f, auto& h) {
    f("Render", engine::IfSet(h.renderPath));
    f("Mats", h.matPaths);
  });
}

}  // namespace characters
