/*
 * Connects the battle layer to the layers around it at start-up. It registers the battle's
 * component kinds, adds its script binder, and fills the hooks through which the resource manager
 * and the characters layer call back into the battle.
 */
#include "battle/install.h"

#include "assets/resource_manager.h"
#include "battle/commands/kyrel_cmt_camera.h"
#include "battle/commands/kyrel_cmt_effect.h"
#include "battle/hud/install_hud.h"
#include "battle/kyrel_actor_ctrl.h"
#include "battle/kyrel_battle_engine.h"
#include "battle/lua_bindings.h"
#include "battle/timeline/component_kinds.h"
#include "battle/timeline/kyrel_cmt_timeline_ctrl.h"
#include "characters/upper_layers.h"
#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "script/lua_manager.h"

namespace battle {

namespace {

// Passes the characters layer's effect requests on to the battle engine; it has no state of its
// own.
class CharactersBattle final : public characters::IBattleEffectLayer {
 public:
  void PlayEffectOnPosition(const std::string& name, float x, float y, float z, float life) override {
    KyrelBattleEngine::PlayEffectOnPosition(name, x, y, z, life);
  }
};

// The actor of a freshly spawned clone: its own, or a new one.
core::PoolCtrl* MakeActorCtrl(engine::GameObject* clone, int formationId, int forceId) {
  KyrelActorCtrl* actor = clone->GetComponent<KyrelActorCtrl>();
  if (!actor) actor = clone->AddComponent<KyrelActorCtrl>();
  // Called for a controller found on the clone as well as for an added one, so the ids and the
  // idle animation are set either way.
  actor->Initialize(formationId, forceId);
  return actor;
}

// A new pooled clone of a preloaded template: a timeline prepares what its
// commands will spawn.
void PreloadClone(engine::GameObject* clone) {
  if (auto* t = clone ? clone->GetComponent<KyrelCmtTimeLineCtrl>() : nullptr) t->PreloadSync();
}

}  // namespace

void InstallBattle() {
  engine::ComponentRegistry::Register<KyrelActorCtrl>("KyrelActorCtrl");
  RegisterTimelineComponents();
  RegisterCameraCommands();
  RegisterEffectCommands();
  static engine::OncePerWorld bound;
  bound([] {
    script::LuaManager::AddBinder(&BindBattle);
  });
  assets::ResourceManager::hooks().actorCtrl = &MakeActorCtrl;
  assets::ResourceManager::hooks().initPooledClone = &PreloadClone;
  // Static because the characters layer keeps its address beyond this call.
  static CharactersBattle effects;
  characters::GetUpperLayers().battle = &effects;
  InstallBattleHud();
}

}  // namespace battle
