/*
 * Shows a pooled effect between owner and target: Play places and aims it, then either starts a
 * flight timer, which Update advances, or stretches it once, without following the target
 * afterwards. Stop ends the flight, hides the effect and releases it. The pool has to be there
 * before Play, which throws without one, so PreloadSync comes first. EffectObject ties the calls
 * together and may be empty in any of them.
 */
#include "battle/commands/kyrel_cmt_track.h"

#include "battle/actors/kyrel_battle_formation.h"
#include "battle/commands/kept_components.h"
#include "battle/kyrel_actor_ctrl.h"
#include "battle/kyrel_battle_engine.h"
#include "core/timers/linear_move_timer.h"
#include "core/timers/timer_slab.h"
#include "engine/objects/gameobject.h"
#include "engine/render/renderer.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"

namespace battle {

namespace {

// A stretchable effect is this long along its forward axis at scale 1.
constexpr float kStretchLength = 10.0f;

}  // namespace

void KyrelCmtTrack::PreloadSync() { EffectPool.Preload(*this, "KyrelCmtTrack", Template); }

void KyrelCmtTrack::Play() {
  Playing = true;
  const float span = EndTime - StartTime;
  engine::GameObject* a = Require(OwnerCtrl, "owner").GetRoot(SelfNode);
  if (!a) throw std::runtime_error("[KyrelCmtTrack]no owner node on " + name());
  core::GameObjectPool* pool = EffectPool.Get();
  if (!pool) throw std::runtime_error("[KyrelCmtTrack]no effect pool on " + name());
  core::PoolCtrl* fx = KyrelBattleEngine::CreateEffect(pool->Name(), nullptr, false, 0.0f, false, pool->Prefab());
  if (!fx) throw std::runtime_error("[KyrelCmtTrack]no effect from " + pool->Name());
  // Stored before the target is looked up: if that throws, a later Stop still finds the effect and
  // gives it back.
  EffectObject = engine::Ref<engine::GameObject>(fx->gameObject());
  engine::Transform* e = fx->transform();
  const engine::Vector3 from = a->transform()->position();
  e->SetPosition(from);
  e->SetLocalScale(OwnerCtrl->transform()->localScale());

  KyrelActorCtrl& target = Require(TargetCtrl, "target");
  engine::GameObject* b = target.GetRoot(TargetNode);
  if (!b) throw std::runtime_error("[KyrelCmtTrack]no target node on " + name());
  const engine::Vector3 to = b->transform()->position();
  // Coinciding nodes give no direction to face, so the effect then keeps its rotation.
  if (to - from != engine::vec::zero) e->SetRotation(engine::LookRotation(to - from));
  ShowEffect(true);

  auto fly = [&](engine::GameObject* dest, const engine::Vector3& offset) {
    flight_ = core::MakeTimer<core::LinearMoveTimer>(0.0f, span, span, EffectObject.get(), dest, offset,
                                                      Acceleration, false, false, false);
    Timers.AddTimer(flight_);
  };
  switch (Mode) {
    case TrackMode::FLY_TO_TARGET:
      fly(b, engine::vec::zero);
      break;
    case TrackMode::FLY_TO_TARGET_ROW_CENTER:
      // With the effect itself as destination, the offset is the way from where it stands to the
      // centre: from x 1 to a centre at x 5 it is 4. The effect must therefore already be on the
      // owner's node.
      fly(EffectObject.get(), KyrelBattleFormation::GetRowCenter(target.ForceID, target.FormationID) - e->position());
      break;
    case TrackMode::FLY_TO_TARGET_FORMATION_CENTER:
      fly(EffectObject.get(), KyrelBattleFormation::GetFormationCenterPos(target.ForceID) - e->position());
      break;
    case TrackMode::POINT_TO_POINT: {
      const engine::Vector3 s = e->localScale();
      // Only z is replaced, so the owner's scale still sets the thickness: a distance of 25 gives
      // 25 / 10 = 2.5.
      e->SetLocalScale({s.x, s.y, glm::length(to - from) / kStretchLength});
      break;
    }
    case TrackMode::POINT_TO_TARGET_FORMATION_CENTER: {
      const engine::Vector3 c = KyrelBattleFormation::GetFormationCenterPos(target.ForceID);
      // Aimed again, because the rotation set above faces the target's node, not the centre.
      e->SetRotation(engine::LookRotation(c - from));
      const engine::Vector3 s = e->localScale();
      e->SetLocalScale({s.x, s.y, glm::length(c - from) / kStretchLength});
      break;
    }
    default:
      // An unknown mode leaves the effect shown at the owner's node, without motion or stretch.
      break;
  }
}

void KyrelCmtTrack::Stop(bool immediate) {
  Playing = false;
  // The flight ends with the command: a hidden effect waiting for its
  // release does not go on flying.
  if (flight_) {
    flight_->Stop();
    Timers.Clear(flight_);
    flight_.reset();
  }
  engine::GameObject* go = EffectObject.get();
  if (!go) return;
  ShowEffect(false);
  if (core::PoolCtrl* fx = go->GetComponent<core::PoolCtrl>()) {
    if (immediate)
      fx->Release();
    else
      ReleaseAfterFade(*fx, DelayReleaseTime);
  }
  // Forgotten even while a delayed release is pending, so a second Stop cannot release it again.
  EffectObject.reset();
}

void KyrelCmtTrack::OnPause(bool pause) {
  if (pause == Paused) return;
  Paused = pause;
  PauseObject(EffectObject.get(), pause);
}

// Playing is not tested here, so a flight left in Timers would keep moving the effect after the
// stop.
void KyrelCmtTrack::Update() {
  if (!Paused) Timers.OnUpdate(engine::Time::deltaTime());
}

void KyrelCmtTrack::OnDestroy() { EffectPool.Clear(*this); }

void KyrelCmtTrack::ShowEffect(bool show) {
  engine::GameObject* go = EffectObject.get();
  if (!go) return;
  for (engine::ParticleSystem* p : KeptComponentsInChildren<engine::ParticleSystem>(*go)) {
    if (show)
      p->Play(false);
    else
      p->Stop(false);
  }
  for (engine::MeshRenderer* m : KeptComponentsInChildren<engine::MeshRenderer>(*go)) m->SetEnabled(show);
  // Trails keep the points they have drawn; without the clear, the old streak could stay visible
  // after hiding.
  if (!show)
    for (engine::TrailRenderer* t : KeptComponentsInChildren<engine::TrailRenderer>(*go)) t->Clear();
}

}  // namespace battle
