#pragma once
// The timeline commands that show an effect for their span, each taking
// one instance from its own pool at every play (through the battle engine)
// and giving it back at the stop:
// - KyrelCmtEffectOnNode: at a node of the owner or of the target, left in
//   the world there or attached to the node so that it follows the actor;
// - KyrelCmtEffectOnPos: at a place of the battle formation (a column
//   front, a row centre or a side's centre, of the owner's or the target's
//   side) or at the scene's centre;
// - KyrelCmtUIEffect: under the battle effects node of the interface.
// The first two let the particles fade for DelayReleaseTime after a normal
// stop; the interface effect goes back at once. While the battle pauses a
// playing command, its effect's animations and particles stand still and
// its trails keep their length.
//
// The effect template is named (Template) and loaded from the bundles when
// the timeline is preloaded.
#include <cstdint>
#include <string>

#include "battle/commands/command_effect_pool.h"
#include "battle/timeline/kyrel_cmt_base.h"
#include "characters/actor_ctrl_base.h"
#include "engine/math/math.h"

namespace engine {
class Transform;
}

namespace battle {

using characters::RootType;

// What the three share: the template, the pool, the instance of the latest
// play, the pause of that instance and the pool's end with the command.
class KyrelCmtEffectBase : public KyrelCmtBase {
 public:
  // The effect template's name; it names the command's pool too.
  std::string Template;

  std::string GetTemplateName() override { return Template; }
  void PreloadSync() override;
  void OnPause(bool pause) override;
  void OnDestroy() override;

  // The pooled control of the instance taken by the latest play, until its stop.
  core::PoolCtrl* Effect() const { return EffectObject.get(); }
  core::GameObjectPool* Pool() const { return EffectPool.Get(); }

 protected:
  explicit KyrelCmtEffectBase(const char* kind) : kind_(kind) {}
  // The pool's name; throws (naming the command) when there is no pool.
  const std::string& PoolName() const;
  // Stops the emission of the instance's active particle systems, brings a
  // hidden instance back when `reactivate`, then gives it back at once
  // (immediate) or after `delay` seconds; forgets it. Nothing without one.
  void StopAndRelease(bool immediate, float delay, bool reactivate);

  CommandEffectPool EffectPool;
  engine::Ref<core::PoolCtrl> EffectObject;

 private:
  const char* kind_;
};

class KyrelCmtEffectOnNode : public KyrelCmtEffectBase {
 public:
  enum class eEffectTarget : std::int32_t { SELF = 0, TARGET = 1 };

  KyrelCmtEffectOnNode() : KyrelCmtEffectBase("KyrelCmtEffectOnNode") {}

  eEffectTarget EffectTarget = eEffectTarget::SELF;
  RootType EffectNode = RootType::ROOT;
  // Attach the effect to the node; with IsResetRot it takes the node's orientation.
  bool IsFollow = false;
  bool IsResetRot = false;
  // Seconds between a normal stop and the effect's return to its pool.
  float DelayReleaseTime = 0.0f;

  void Show(bool show) override;
  void Stop(bool immediate) override;
  void Play() override;
};

class KyrelCmtEffectOnPos : public KyrelCmtEffectBase {
 public:
  enum class EffectPosType : std::int32_t {
    SELF_COLUMN = 0,
    SELF_ROW_CENTER = 1,
    SELF_FORMATION_CENTER = 2,
    TARGET_COLUMN = 3,
    TARGET_ROW_CENTER = 4,
    TARGET_FORMATION_CENTER = 5,
    SCENE_CENTER = 6,
  };

  KyrelCmtEffectOnPos() : KyrelCmtEffectBase("KyrelCmtEffectOnPos") {}

  // Any other value places the effect at the world origin.
  EffectPosType PosType = EffectPosType::TARGET_FORMATION_CENTER;
  float DelayReleaseTime = 0.0f;
  // Give the effect the owner's scale (else scale one).
  bool IsScale = true;

  void Stop(bool immediate) override;
  void Play() override;

 private:
  engine::Vector3 GetEffectPos() const;
};

class KyrelCmtUIEffect : public KyrelCmtEffectBase {
 public:
  static constexpr const char* kNodePath = "UICanvas/GUIRoot/UI_Battle_Effects_Panel/Node_EffectsParent";

  KyrelCmtUIEffect() : KyrelCmtEffectBase("KyrelCmtUIEffect") {}

  void Stop(bool immediate) override;
  void Play() override;

 private:
  // The parent the instance had right after it was taken from the pool.
  engine::Ref<engine::Transform> SpawnParent;
};

// The component kinds of the effect and evolution commands.
void RegisterEffectCommands();

}  // namespace battle
