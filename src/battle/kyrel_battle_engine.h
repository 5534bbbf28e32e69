#pragma once
// Static access to the battle: whether it is paused (pooled objects stop
// counting down while it is), the persistent roots that actors, timelines
// and effects stand under, the battle camera and its touch control, pooled
// effects (spawned from their pool, played, placed and given back after
// their release delay), pooled timelines, and the two battle events that
// every playing timeline follows: pause and stop.
#include <cstdint>
#include <string>

#include "engine/ui/event.h"
#include "engine/math/math.h"

namespace engine {
class GameObject;
}
namespace core {
class PoolCtrl;
}

namespace battle {

class KyrelActorCtrl;
class KyrelCmtTimeLineCtrl;
enum class CameraAnimMode : std::int32_t;
enum class PlayTimeLineMode : std::int32_t;

class KyrelBattleEngine {
 public:
  using PauseEvent = engine::Event<bool>;
  using StopEvent = engine::Event<>;

  static inline bool IsPause = false;
  static inline int PlayerForce = 0;
  // Raised by Pause (true: paused) and by StopAllTimeLine.
  static inline PauseEvent OnPause;
  static inline StopEvent OnStop;

  // The roots "ActorRoot", "SkillRoot" and "ParticleSystemRoot": found in the
  // scene, else made (and kept across scene loads).
  static engine::GameObject* GetActorRoot();
  static engine::GameObject* GetSkillRoot();
  static engine::GameObject* GetPSRoot();

  // Spawns the named effect from its pool (made on first use, under the
  // parent when attached to it, else under the particle root) at the
  // parent's place, plays its particle systems and, for a non-zero delay,
  // returns it to its pool after that many seconds. An attached effect is
  // put under its parent even when the pool was made for another one (the
  // pool's root then becomes that parent). None (logged) when no pool or no
  // object results.
  static core::PoolCtrl* CreateEffect(const std::string& name, engine::GameObject* parent, bool attachToParent,
                                      float releaseDelay, bool pauseAware, engine::GameObject* prototype);
  // CreateEffect without parent, then placed at the world position.
  static core::PoolCtrl* PlayEffectOnPosition(const std::string& name, float x, float y, float z,
                                              float releaseDelay);

  // The battle scene's "BattleCamera" (none, logged, when the scene has
  // none); finds the camera's BattleCamera and TouchCamera components too.
  static engine::GameObject* GetBattleCameraRoot();
  // These use the components GetBattleCameraRoot found; while one is
  // missing they do nothing.
  static void ActiveTouchCamera(bool on);
  static void ActiveBattleCamera(bool on);
  // Points the camera at look-at node 1..5 of the battle camera.
  static void CameraLookAtPos(int pos, bool immediately);
  // Points the camera at the actor while the camera component is enabled.
  static void CameraLookAtActor(KyrelActorCtrl* actor, bool isEvolution);

  // Spawns the named timeline template from its pool under the skill root
  // and starts it for the owner and target; none (logged) when no pool,
  // object or controller results. An object without a controller goes back
  // to its pool.
  static KyrelCmtTimeLineCtrl* PlayTimeLine(const std::string& name, engine::GameObject* owner,
                                            engine::GameObject* target, PlayTimeLineMode mode, bool hiddenStart,
                                            CameraAnimMode cameraMode);
  static void Pause(bool pause);
  // Every playing timeline ends (their completion callbacks run).
  static void StopAllTimeLine();
  // StopAllTimeLine, then every pool destroyed at once and removed.
  static void Clear();
  // StopAllTimeLine, then every spawned object back to its pool; a timeline
  // that an end's callback started meanwhile plays on to its own end.
  static void Release();
};

}  // namespace battle
