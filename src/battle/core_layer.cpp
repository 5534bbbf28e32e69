/*
 * Passes KyrelBattleEngine::IsPause to the core, read at each call, through one object built on
 * first use.
 */
#include "battle/core_layer.h"

#include "battle/kyrel_battle_engine.h"

namespace battle {

namespace {
class Layer final : public core::IBattleLayer {
 public:
  bool IsPaused() override { return KyrelBattleEngine::IsPause; }
};
}  // namespace

core::IBattleLayer& CoreLayer() {
  static Layer layer;
  return layer;
}

}  // namespace battle
