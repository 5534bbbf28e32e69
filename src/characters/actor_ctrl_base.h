#pragma once
// The pooled actor of a character or creature model as the model layer sees
// it: the battle layer's actor (battle::KyrelActorCtrl) derives from it, so
// dolls and UI models reach their model's actor by this base (GetComponent
// finds a derived component by its base) without linking upward. The actor
// owns the model's animation control (m_kAnimCtrl).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "characters/animation_ctrl.h"
#include "core/pools/pool_module.h"

namespace engine {
class GameObject;
}

namespace characters {

// The named nodes of a model.
enum class RootType : std::int32_t {
  ROOT = 0,
  BODY = 1,
  SHADOW = 2,
  SALARM = 3,
  CHEST = 4,
  CAST = 5,
  HEAD = 6,
  SOCKET_001 = 7,
  SOCKET_002 = 8,
  SOCKET_003 = 9,
  SOCKET_004 = 10,
  SOCKET_005 = 11,
  SOCKET_006 = 12,
  SOCKET_007 = 13,
  SOCKET_008 = 14,
  SOCKET_009 = 15,
  SOCKET_010 = 16,
  SOCKET_011 = 17,
  SOCKET_012 = 18,
  SOCKET_013 = 19,
  SOCKET_014 = 20,
  SOCKET_015 = 21,
  SOCKET_016 = 22,
  SOCKET_017 = 23,
  SOCKET_018 = 24,
  SOCKET_019 = 25,
  SOCKET_020 = 26,
  NAME_01 = 27,
  ROOT_BUFF = 28,
  COLLIDER = 29,
};
inline constexpr int kRootTypeCount = 30;

class ActorCtrlBase : public core::PoolCtrl {
 public:
  using core::PoolCtrl::Initialize;
  using core::PoolCtrl::Release;

  // Prepares a freshly spawned actor with its slot and side.
  virtual void Initialize(int formationId, int forceId) = 0;
  // The model's node of that type, or none.
  virtual engine::GameObject* GetRoot(RootType type) = 0;

  virtual void PlayAnim(AnimType type) = 0;
  virtual void PlayAnim(AnimType type, float fadeTime) = 0;
  virtual void StopAnim() = 0;
  virtual void StopAnim(AnimType type) = 0;
  virtual void PauseAnime(bool pause) = 0;
  virtual void Pause(bool pause) = 0;
  virtual void Sample(AnimType type, float time) = 0;
  virtual bool IsPlayingAnim(AnimType type) = 0;
  virtual bool IsPlayingAnyAnim() = 0;
  virtual void PlaySpeIdle() = 0;

  // Plays the death animation (the named effect on the body near its end;
  // none for "") and returns the actor to its pool when it ends.
  virtual void Die(const std::string& effectName) = 0;
  virtual bool IsDie() const = 0;
  virtual void Show(bool show) = 0;
  virtual bool IsShow() const = 0;

  // The model's animation control: none until the first Initialize or
  // Sample; scripts may read and replace it.
  AnimationCtrl* AnimCtrl() const { return m_kAnimCtrl.get(); }
  void SetAnimCtrl(std::shared_ptr<AnimationCtrl> ctrl) { m_kAnimCtrl = std::move(ctrl); }
  // Makes the control (bound to this actor) when there is none.
  AnimationCtrl& EnsureAnimCtrl();

  // An action run once, the next time the actor goes back to its pool
  // (a doll that let its model die drops its use of the model asset then).
  void AfterRelease(std::function<void()> action) { afterRelease_.push_back({0, std::move(action)}); }
  // The same for a listener that hears of the next release once however
  // often it asks before it: `listener` (the instance id of the object that
  // listens) adds no second action while its first waits.
  void AfterReleaseOnce(std::int64_t listener, std::function<void()> action);

  std::shared_ptr<AnimationCtrl> m_kAnimCtrl;

 protected:
  // Runs and forgets the AfterRelease actions (derived Release calls it).
  void RunAfterRelease();

 private:
  struct PendingAction {
    std::int64_t listener;  // 0: anyone's, as often as asked
    std::function<void()> action;
  };
  std::vector<PendingAction> afterRelease_;
};

}  // namespace characters
