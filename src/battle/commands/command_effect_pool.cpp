/*
 * Ties one command to a pool built from its effect template and to the bundle hold behind it.
 * Preload takes the hold and then makes the pool, Get resolves the stored name, and Clear undoes
 * both.
 */
#include "battle/commands/command_effect_pool.h"

#include <cmath>

#include "assets/resource_manager.h"
#include "battle/timeline/kyrel_cmt_base.h"
#include "core/pools/pool_module.h"
#include "core/services.h"
#include "engine/core/debug.h"

namespace battle {

core::GameObjectPool* CommandEffectPool::Get() const {
  if (name_.empty()) return nullptr;
  auto& hook = assets::ResourceManager::hooks().poolModule;
  core::PoolModule* pm = hook ? hook() : nullptr;
  return pm ? pm->GetPool(name_) : nullptr;
}

void CommandEffectPool::Preload(KyrelCmtBase& cmd, const char* kind, const std::string& templateName) {
  if (Get()) return;
  if (templateName.empty()) {
    engine::Debug::LogError(std::string("[") + kind + "]no Template on " + cmd.name());
    return;
  }
  core::IAssetLayer* assets = core::GetLayers().assets;
  // The instance id keeps apart the holds of two commands that share a template; ReleaseBundle
  // later gets this same string.
  holder_ = kind + std::to_string(cmd.GetInstanceID());
  engine::GameObject* prototype = assets ? assets->LoadPrefabSync(templateName, holder_) : nullptr;
  if (!prototype) {
    engine::Debug::LogError(std::string("[") + kind + "]no template " + templateName + " for " + cmd.name());
    return;
  }
  // Recorded before the pool is made, so Clear still gives the bundle back if no pool comes of it.
  heldBundle_ = templateName;
  if (core::GameObjectPool* pool = cmd.CreateCommandPool(templateName, PoolRootType::SKILL, prototype))
    name_ = pool->Name();
}

void CommandEffectPool::Clear(KyrelCmtBase& cmd) {
  // Must come before name_ is cleared, since Get finds the pool by that name.
  cmd.ClearCommandPool(Get());
  name_.clear();
  if (heldBundle_.empty()) return;
  if (core::IAssetLayer* assets = core::GetLayers().assets) assets->ReleaseBundle(heldBundle_, holder_);
  heldBundle_.clear();
}

void ReleaseAfterFade(core::PoolCtrl& fx, float seconds) {
  if (std::isfinite(seconds) && seconds > 0.0f)
    fx.Release(seconds);
  else
    fx.Release();
}

}  // namespace battle
