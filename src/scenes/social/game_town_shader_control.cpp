#include "scenes/social/game_town_shader_control.h"

#include "engine/gameobject.h"
#include "engine/object.h"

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
  if (!target || !target->IsAlive() || !hologramMat) return;
  std::vector<engine::Renderer*> body;
  CollectBodyRenderers(target, body);
  for (engine::Renderer* r : body) {
    std::vector<std::shared_ptr<engine::Material>> list = r->sharedMaterials();
    list.push_back(hologramMat);
    r->set_sharedMaterials(std::move(list));
  }
}

void GameTownShaderControl::RemoveHologramMaterial(engine::GameObject* target) {
  if (!target || !target->IsAlive() || !hologramMat) return;
  const std::string& name = hologramMat->name();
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
