#include "scenes/social/game_town_shader_control.h"

#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"

namespace scenes {

namespace {
engine::Ref<GameTownShaderControl>& Current() {
  static engine::Ref<GameTownShaderControl> inst;
  return inst;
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
      if (*it && (*it)->name() == name) {
        list.erase(std::next(it).base());
        break;
      }
    }
    r->set_sharedMaterials(std::move(list));
  }
}

}  // namespace scenes
