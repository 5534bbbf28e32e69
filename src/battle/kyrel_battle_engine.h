#pragma once
// Static access to the battle: whether it is paused (pooled objects stop
// counting down while it is), the persistent roots that actors and effects
// stand under, and pooled effects (spawned from their pool, played, placed
// and given back after their release delay).
#include <string>

#include "engine/math.h"

namespace engine {
class GameObject;
}
namespace core {
class PoolCtrl;
}

namespace battle {

class KyrelBattleEngine {
 public:
  static inline bool IsPause = false;
  static inline int PlayerForce = 0;

  // The roots "ActorRoot", "SkillRoot" and "ParticleSystemRoot": found in the
  // scene, else made (and kept across scene loads).
  static engine::GameObject* GetActorRoot();
  static engine::GameObject* GetSkillRoot();
  static engine::GameObject* GetPSRoot();

  // Spawns the named effect from its pool (made on first use, under the
  // parent when attached to it, else under the particle root), plays its
  // particle systems and, for a non-zero delay, returns it to its pool after
  // that many seconds. None (logged) when no pool or no object results.
  static core::PoolCtrl* CreateEffect(const std::string& name, engine::GameObject* parent, bool attachToParent,
                                      float releaseDelay, bool pauseAware, engine::GameObject* prototype);
  // CreateEffect without parent, then placed at the world position.
  static core::PoolCtrl* PlayEffectOnPosition(const std::string& name, float x, float y, float z,
                                              float releaseDelay);
};

class KyrelCmtTimeLineCtrl {
 public:
  // Timeline frames per second: one frame every two logic steps of 1/60 s.
  static constexpr float FRAME_RATE = 30.0f;
};

}  // namespace battle
