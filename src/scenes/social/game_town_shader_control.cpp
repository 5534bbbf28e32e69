#include "scenes/social/game_town_shader_control.h"

#include <string_view>

#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"

namespace scenes {

namespace {
engine::Ref<GameTownShaderControl>& Current() {
  static engine::Ref<GameTownShaderControl> inst;
  return inst;
}
// Whether a slot's material is the named one or a renderer's own copy of it:
// reading a renderer's `materials` (scripts do, to tint a model) replaces
// each slot with a copy named after it with " (Instance)", once more for a
// copy of a copy (a model cloned with its copies).
bool IsNamedOrItsCopy(std::string_view slot, std::string_view name) {
  constexpr std::string_view kCopy = " (Instance)";
  if (!slot.starts_with(name)) return false;
  slot.remove_prefix(name.size());
  while (slot.starts_with(kCopy)) slot.remove_prefix(kCopy.size());
  return slot.empty();
}

}  // namespace

GameTownShaderControl::GameTownShaderControl() { Current() = this; }

GameTownShaderControl* GameTownShaderControl::GetInst() { return Current().get(); }

void GameTownShaderControl::CollectBodyRenderers(engine::GameObject* target, std::vector<engine::Renderer*>& out) {
  out.clear();
  for (engine::Renderer* r : target->GetComponentsInChildren<engine::Renderer>(false))
    if (r->gameObject()->name().find("Body") != std::string::npos) out.push_back(r);
}

void GameTownShaderControl::AddHologramMaterial(engine::GameObject* target) {
  // Without a material from the scene there is nothing to lend.
  AppendToBodyRenderers(target, hologramMat);
}

void GameTownShaderControl::RemoveHologramMaterial(engine::GameObject* target) {
  if (hologramMat) RemoveLastNamedFromBodyRenderers(target, hologramMat->name());
}

void GameTownShaderControl::AppendToBodyRenderers(engine::GameObject* target,
                                                  const std::shared_ptr<engine::Material>& mat) {
  if (!target || !target->IsAlive() || !mat) return;
  std::vector<engine::Renderer*> body;
  CollectBodyRenderers(target, body);
  for (engine::Renderer* r : body) {
    std::vector<std::shared_ptr<engine::Material>> list = r->sharedMaterials();
    list.push_back(mat);
    r->set_sharedMaterials(std::move(list));
  }
}

void GameTownShaderControl::RemoveLastNamedFromBodyRenderers(engine::GameObject* target, const std::string& name) {
  if (!target || !target->IsAlive()) return;
  std::vector<engine::Renderer*> body;
  CollectBodyRenderers(target, body);
  for (engine::Renderer* r : body) {
    std::vector<std::shared_ptr<engine::Material>> list = r->sharedMaterials();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      // An empty slot has no name: it is passed over, not matched.
      if (*it && IsNamedOrItsCopy((*it)->name(), name)) {
        list.erase(std::next(it).base());
        break;
      }
    }
    r->set_sharedMaterials(std::move(list));
  }
}

}  // namespace scenes
