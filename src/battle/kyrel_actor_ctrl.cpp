/*
 * Runs a pooled battle actor: its animations, attached effects, voices, delayed actions and return
 * to the pool. Initialize starts each use and Release ends it, clearing the timers and moving
 * attached effects off the actor. Delayed work sits in two managers, one for waits and one for
 * timers, which advance only in OnUpdate and stand still while the actor is paused or dead.
 * Effects and voices go out through the battle engine and the audio layer; nodes are found by name
 * through GetRoot and cached.
 */
#include "battle/kyrel_actor_ctrl.h"

#include "battle/kyrel_battle_engine.h"
#include "battle/upper_layers.h"
#include "core/timers/timer_slab.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/render/material.h"
#include "engine/math/random.h"
#include "engine/render/renderer.h"
#include "engine/objects/transform.h"
#include "script/util.h"

namespace battle {

namespace {

constexpr const char* kToonShader = "VaskGame/Character/Standard_Toon_light";
constexpr const char* kToonHairShader = "VaskGame/Character/Standard_Toon_Hair_light";
constexpr const char* kOrthoKeyword = "_ORTHOGRAPHIC";

// The index is the value of RootType, so both must keep the same order. The loop fills 7 to 26
// with three-digit names: i = 9 gives n[15] = "Socket_009" and i = 10 gives n[16] = "Socket_010".
const std::array<std::string, characters::kRootTypeCount>& RootNames() {
  static const std::array<std::string, characters::kRootTypeCount> names = [] {
    std::array<std::string, characters::kRootTypeCount> n;
    n[0] = "Root";
    n[1] = "Body";
    n[2] = "Shadow";
    n[3] = "SAlarm";
    n[4] = "Bip01 Spine1";
    n[5] = "Socket_Cast";
    n[6] = "Socket_Head";
    for (int i = 1; i <= 20; ++i) n[6 + i] = (i < 10 ? "Socket_00" : "Socket_0") + std::to_string(i);
    n[27] = "Name_01";
    n[28] = "RootBuff";
    n[29] = "Collider";
    return n;
  }();
  return names;
}

// Matches the exact shader names. The two view modes leave materials with other shaders as they
// are.
bool IsToon(const engine::Material& m) { return m.shaderName() == kToonShader || m.shaderName() == kToonHairShader; }

// Every renderer of the actor's hierarchy, inactive ones included.
template <class Fn>
void ForEachRenderer(engine::GameObject* root, Fn fn) {
  for (engine::Renderer* r : root->GetComponentsInChildren<engine::Renderer>(true)) fn(*r);
}

}  // namespace

KyrelActorCtrl::KyrelActorCtrl() = default;

// A type out of range gives an empty name, which GetRoot treats as a missing node. The reference
// stays valid, as both sources are static.
const std::string& KyrelActorCtrl::RootName(RootType type) {
  static const std::string none;
  const int i = static_cast<int>(type);
  return i >= 0 && i < characters::kRootTypeCount ? RootNames()[i] : none;
}

void KyrelActorCtrl::Initialize(int formationId, int forceId) {
  core::PoolCtrl::Initialize(false);
  ForceID = forceId;
  FormationID = formationId;
  characters::AnimationCtrl& anim = EnsureAnimCtrl();
  anim.SetAnimNames();
  anim.Stop();
  // A pooled actor given back while paused starts its next use unpaused.
  m_bPause = false;
  m_bAnimPause = false;
  anim.Pause(false);
  anim.CallAnim(AnimType::IDLE);
  // Show takes its height from here, so the actor must stand at its place before Initialize is
  // called.
  m_vBasePos = transform()->position();
  m_bDie = false;
  // Fills the cache early: the search for the body, and the error if there is none, come now
  // rather than at the first effect.
  GetRoot(RootType::BODY);
  // The voice holder is looked for until found, and filed once.
  if (!m_kAudioCtrl) {
    IAudioLayer* audio = GetUpperLayers().audio;
    if (engine::Component* holder = audio ? audio->FindVoiceCtrl(gameObject()) : nullptr) {
      m_kAudioCtrl = engine::Ref<engine::Component>(holder);
      audio->InitVoices(holder);
    }
  }
}

// Tries the name directly below the actor first, then searches the whole hierarchy. A miss is
// cached too, so the error is logged once per type, and a node added later under that name is not
// found.
engine::GameObject* KyrelActorCtrl::GetRoot(RootType type) {
  if (auto it = m_kRootCache.find(type); it != m_kRootCache.end()) return it->second.get();
  const std::string& name = RootName(type);
  engine::Transform* t = transform();
  engine::Transform* child = name.empty() ? nullptr : t->Find(name);
  engine::GameObject* found = child ? child->gameObject() : nullptr;
  if (!found && !name.empty()) found = script::Util::FindObjectInChildren(t, name);
  m_kRootCache[type] = engine::Ref<engine::GameObject>(found);
  if (!found) engine::Debug::LogError("[GetRoot]no this node On Actor:" + gameObject()->name() + ",node:" + name);
  return found;
}

core::PoolCtrl* KyrelActorCtrl::PlayEffect(const std::string& effectName, RootType node, bool follow,
                                           float lifeTime) {
  engine::GameObject* at = GetRoot(node);
  // Without the node there is nowhere to put the effect (GetRoot has logged it).
  if (!at) return nullptr;
  core::PoolCtrl* effect = KyrelBattleEngine::CreateEffect(effectName, nullptr, follow, lifeTime, false, nullptr);
  if (!effect) return nullptr;
  engine::Transform* t = effect->transform();
  t->SetPosition(at->transform()->position());
  if (follow) t->SetParent(at->transform(), true);
  // The effect faces the way the actor does, not the way the node does. This comes after the
  // parenting, so the parent doesn't change the result.
  t->SetForward(transform()->forward());
  return effect;
}

void KyrelActorCtrl::PlayAnim(AnimType type) {
  if (m_kAnimCtrl) m_kAnimCtrl->CallAnim(type);
}
void KyrelActorCtrl::PlayAnim(AnimType type, float fadeTime) {
  if (m_kAnimCtrl) m_kAnimCtrl->CallAnim(type, fadeTime, engine::WrapMode::Default, 1.0f, true);
}
void KyrelActorCtrl::StopAnim() {
  if (m_kAnimCtrl) m_kAnimCtrl->Stop();
}
void KyrelActorCtrl::StopAnim(AnimType type) {
  if (m_kAnimCtrl) m_kAnimCtrl->Stop(type);
}
void KyrelActorCtrl::PauseAnime(bool pause) {
  m_bAnimPause = pause;
  if (m_kAnimCtrl) m_kAnimCtrl->Pause(pause);
}
// Also halts the waits and timers, as OnUpdate checks m_bPause. An animation paused through
// PauseAnime is left alone, so ending this pause doesn't start it again.
void KyrelActorCtrl::Pause(bool pause) {
  m_bPause = pause;
  if (!m_bAnimPause && m_kAnimCtrl) m_kAnimCtrl->Pause(pause);
}
void KyrelActorCtrl::Sample(AnimType type, float time) {
  // Sampling works before Initialize too: the control is made on demand.
  if (!m_kAnimCtrl) EnsureAnimCtrl().SetAnimNames();
  m_kAnimCtrl->Sample(gameObject(), type, time);
}
bool KyrelActorCtrl::IsPlayingAnim(AnimType type) { return m_kAnimCtrl && m_kAnimCtrl->IsPlayingAnim(type); }
bool KyrelActorCtrl::IsPlayingAnyAnim() { return m_kAnimCtrl && m_kAnimCtrl->IsPlaying(); }
void KyrelActorCtrl::PlaySpeIdle() {
  if (m_kAnimCtrl) m_kAnimCtrl->PlaySpeIdle();
}

void KyrelActorCtrl::ReturnToIdle() {
  if (m_kAnimCtrl) m_kAnimCtrl->CallAnim(AnimType::IDLE);
}

// Stopping HURT first lets a second hit start the clip over. The pending return to idle is dropped
// as well, or it would cut the new clip short: with a clip of 0.5 s and hits at 0 and 0.3 s, idle
// comes at 0.8 s, not at 0.5 s.
void KyrelActorCtrl::Hurt() {
  if (!m_kAnimCtrl) return;
  m_kAnimCtrl->Stop(AnimType::IDLE);
  m_kAnimCtrl->Stop(AnimType::HURT);
  m_kAnimCtrl->CallAnim(AnimType::HURT);
  if (m_kHurtTimer) m_kWaitMgr.Clear(m_kHurtTimer);
  m_kHurtTimer = m_kWaitMgr.Wait(m_kAnimCtrl->GetAnimLength(AnimType::HURT), [this] { ReturnToIdle(); });
}

void KyrelActorCtrl::AddEndTimer(core::Timer::EventHandler onEnd, float duration) {
  auto timer = core::MakeTimer<core::Timer>(0.0f, duration);
  // Attached before the timer is moved into the manager, since the local handle is given up there.
  timer->EventEnd += std::move(onEnd);
  m_kTimerMgr.AddTimer(std::move(timer));
}

void KyrelActorCtrl::Die(const std::string& effectName) {
  // An actor that was never initialised or sampled has no control yet: it
  // gets one now, so that its death clip (if any) plays and it still goes
  // back to its pool.
  if (!m_kAnimCtrl) EnsureAnimCtrl().SetAnimNames();
  characters::AnimationCtrl& anim = *m_kAnimCtrl;
  anim.CallAnim(AnimType::DIE);
  const float length = anim.GetAnimLength(AnimType::DIE);
  // The effect starts one second before the clip ends, or at its end if the clip is shorter than
  // that. A clip of 2.5 s gives the effect at 1.5 s and the release at 2.5 s; one of 0.6 s gives
  // both at 0.6 s.
  float delay = length - 1.0f;
  if (delay < 0.0f) delay = length;
  // Both callbacks hold a reference instead of a bare this, and do nothing once it no longer leads
  // to an actor.
  engine::Ref<KyrelActorCtrl> self(this);
  m_kWaitMgr.Wait(delay, [self, effectName] {
    if (KyrelActorCtrl* a = self.get(); a && !effectName.empty())
      a->PlayEffect(effectName, RootType::BODY, false, 15.0f);
  });
  AddEndTimer(
      [self] {
        if (KyrelActorCtrl* a = self.get()) {
          a->Release();
          a->m_bDie = true;
        }
      },
      length);
}

// Hides by moving the actor 1000 below its base height, without deactivating it, so its timers go
// on. With a base height of 2 it waits at -998. x and z are kept, so a move made while hidden
// still counts. Repeated calls with the same value do nothing.
void KyrelActorCtrl::Show(bool show) {
  engine::Transform* t = transform();
  const engine::Vector3 p = t->position();
  if (show && !m_bShow) {
    t->SetPosition(engine::Vector3(p.x, m_vBasePos.y, p.z));
    m_bShow = true;
  } else if (!show && m_bShow) {
    t->SetPosition(engine::Vector3(p.x, m_vBasePos.y - 1000.0f, p.z));
    m_bShow = false;
  }
}

void KyrelActorCtrl::Release() {
  core::PoolCtrl::Release();
  // Pending waits and timers belong to the use that ends here; left in place, they would fire
  // during the next one.
  m_kTimerMgr.Clear();
  m_kWaitMgr.Clear();
  // Only the flag is reset. The actor is not moved back up; the next Initialize takes its base
  // height from wherever it stands then.
  m_bShow = true;
  LetAttachedEffectsGo();
  // Comes last, so that whatever runs here finds the timers cleared and the effects already moved
  // away.
  RunAfterRelease();
}

// Effects that follow a node are children of the actor and would be switched off and reused along
// with it. They move to the battle engine's effect root instead, keeping their place in the world.
void KyrelActorCtrl::LetAttachedEffectsGo() {
  engine::Transform* self = transform();
  engine::Transform* root = nullptr;
  for (core::PoolCtrl* c : GetComponentsInChildren<core::PoolCtrl>(true)) {
    // Not the actor, nor another actor; nothing its pool holds free; an
    // effect inside one moved already goes with it.
    if (c == this || dynamic_cast<characters::ActorCtrlBase*>(c) || !c->IsInitialized()) continue;
    engine::Transform* t = c->transform();
    // Another PoolCtrl on the actor's own object shares its transform; moving that would carry the
    // actor itself off.
    if (t == self || !t->IsChildOf(self)) continue;
    // Fetched only when the first effect has to move, so an actor without effects never asks for
    // the root.
    if (!root) root = KyrelBattleEngine::GetPSRoot()->transform();
    t->SetParent(root, true);
  }
}

// Only toon materials get the keyword and the late render queue, but the sorting layer and order
// are set on each renderer, whatever its materials.
void KyrelActorCtrl::OrthoGraphicMode(const std::string& sortingLayerName, int sortingOrder) {
  ForEachRenderer(gameObject(), [&](engine::Renderer& r) {
    for (const auto& m : r.materials()) {
      if (!m || !IsToon(*m)) continue;
      m->EnableKeyword(kOrthoKeyword);
      m->set_renderQueue(4000);
    }
    r.sortingLayerName = sortingLayerName;
    r.sortingOrder = sortingOrder;
  });
}

// Sets fixed values, not ones remembered from before OrthoGraphicMode: a renderer that had another
// sorting layer or order ends at "Default" and 0.
void KyrelActorCtrl::PerspectiveMode() {
  ForEachRenderer(gameObject(), [](engine::Renderer& r) {
    for (const auto& m : r.materials()) {
      if (!m || !IsToon(*m)) continue;
      m->DisableKeyword(kOrthoKeyword);
      m->set_renderQueue(2000);
    }
    r.sortingLayerName = "Default";
    r.sortingOrder = 0;
  });
}

engine::AudioSource* KyrelActorCtrl::PlayVoice(audio::VoiceType type) {
  return PlayVoice(type, engine::Vector3(0.0f), false, nullptr);
}
engine::AudioSource* KyrelActorCtrl::PlayVoice(audio::VoiceType type, const engine::Vector3& position, bool loop,
                                               const audio::VolumeCtrl* volumeCtrl) {
  return PlayOwnVoice(type, position, loop, volumeCtrl, false);
}
engine::AudioSource* KyrelActorCtrl::RandomPlayVoice(audio::VoiceType first, audio::VoiceType second) {
  return RandomPlayVoice(first, second, engine::Vector3(0.0f), false, nullptr);
}
engine::AudioSource* KyrelActorCtrl::RandomPlayVoice(audio::VoiceType first, audio::VoiceType second,
                                                     const engine::Vector3& position, bool loop,
                                                     const audio::VolumeCtrl* volumeCtrl) {
  if (!m_kAudioCtrl) return nullptr;
  // The range excludes its upper end, so this is 0 or 1 and each kind is tried first about half
  // the time. The other kind is the fallback; the result is null if neither plays.
  const bool firstFirst = engine::Random::Range(0, 2) == 0;
  const audio::VoiceType preferred = firstFirst ? first : second;
  const audio::VoiceType fallback = firstFirst ? second : first;
  // Quietly: a kind the model lacks is not an error on this road.
  if (engine::AudioSource* s = PlayOwnVoice(preferred, position, loop, volumeCtrl, true)) return s;
  return PlayOwnVoice(fallback, position, loop, volumeCtrl, true);
}

// Silent, with a null result, until Initialize has found a voice holder, or while no audio layer
// is set.
engine::AudioSource* KyrelActorCtrl::PlayOwnVoice(audio::VoiceType type, const engine::Vector3& position, bool loop,
                                                  const audio::VolumeCtrl* volumeCtrl, bool quiet) {
  engine::Component* holder = m_kAudioCtrl.get();
  IAudioLayer* audio = GetUpperLayers().audio;
  if (!holder || !audio) return nullptr;
  return audio->PlayVoice(holder, type, position, loop, volumeCtrl, quiet);
}

bool KyrelActorCtrl::OnUpdate(float deltaTime) {
  if (!m_bPause && !m_bDie) {
    // The waits go before the timers. When the death effect and the release fall due in the same
    // update, the effect is played first; the other way round, Release would clear its wait.
    m_kWaitMgr.OnUpdate(deltaTime);
    m_kTimerMgr.OnUpdate(deltaTime);
  }
  return true;
}

}  // namespace battle
