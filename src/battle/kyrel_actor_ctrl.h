#pragma once
// The pooled actor on the root object of every character or creature model,
// in battles and in scenes: plays, stops, pauses and samples its animations
// by type (through its animation control), finds its named nodes by
// RootType (each looked up once, misses included), plays effects at them,
// hides and shows itself, switches its toon materials between orthographic
// and perspective drawing, and runs the hurt and death sequences on its own
// timers, and plays its voice lines through the model's voice-clip holder
// (the audio layer's, reached through upper_layers.h). Spawned and
// initialised by the resource manager's actor loaders.
#include <array>
#include <map>
#include <memory>
#include <string>

#include "audio_types/voice_type.h"
#include "audio_types/volume_ctrl.h"
#include "characters/actor_ctrl_base.h"
#include "core/timers/timer.h"
#include "engine/math/math.h"

namespace engine {
class AudioSource;
class Component;
}  // namespace engine

namespace battle {

using characters::AnimType;
using characters::RootType;


class KyrelActorCtrl : public characters::ActorCtrlBase {
 public:
  using characters::ActorCtrlBase::Initialize;
  using characters::ActorCtrlBase::Release;

  KyrelActorCtrl();

  void Initialize(int formationId, int forceId) override;
  engine::GameObject* GetRoot(RootType type) override;
  // Plays an effect template at a node; its pooled control, or none.
  core::PoolCtrl* PlayEffect(const std::string& effectName, RootType node, bool follow, float lifeTime);

  void PlayAnim(AnimType type) override;
  void PlayAnim(AnimType type, float fadeTime) override;
  void StopAnim() override;
  void StopAnim(AnimType type) override;
  void PauseAnime(bool pause) override;
  void Pause(bool pause) override;
  void Sample(AnimType type, float time) override;
  bool IsPlayingAnim(AnimType type) override;
  bool IsPlayingAnyAnim() override;
  void PlaySpeIdle() override;

  void Hurt();
  void Die(const std::string& effectName) override;
  bool IsDie() const override { return m_bDie; }
  void Show(bool show) override;
  bool IsShow() const override { return m_bShow; }
  void Release() override;

  void OrthoGraphicMode(const std::string& sortingLayerName, int sortingOrder);
  void PerspectiveMode();

  // Voices, through the model's voice-clip holder (found by Initialize);
  // without one every voice operation answers none, silently. A kind the
  // model lacks answers none: PlayVoice logs it, RandomPlayVoice tries the
  // other kind and logs nothing.
  engine::AudioSource* PlayVoice(audio::VoiceType type);
  engine::AudioSource* PlayVoice(audio::VoiceType type, const engine::Vector3& position, bool loop,
                                 const audio::VolumeCtrl* volumeCtrl);
  engine::AudioSource* RandomPlayVoice(audio::VoiceType first, audio::VoiceType second);
  engine::AudioSource* RandomPlayVoice(audio::VoiceType first, audio::VoiceType second, const engine::Vector3& position,
                                       bool loop, const audio::VolumeCtrl* volumeCtrl);

  // The per-frame step: ticks the wait timers, then the end timers, unless
  // paused or dead. Always true.
  bool OnUpdate(float deltaTime) override;

  static const std::string& RootName(RootType type);

  // Inspection.
  const engine::Vector3& BasePos() const { return m_vBasePos; }
  bool IsPaused() const { return m_bPause; }
  bool IsAnimPaused() const { return m_bAnimPause; }
  const core::TimerMgr& TimerMgr() const { return m_kTimerMgr; }
  const core::TimerMgr& WaitMgr() const { return m_kWaitMgr; }

  int ForceID = 0;
  int FormationID = 0;

 private:
  void AddEndTimer(core::Timer::EventHandler onEnd, float duration);
  engine::AudioSource* PlayOwnVoice(audio::VoiceType type, const engine::Vector3& position, bool loop,
                                    const audio::VolumeCtrl* volumeCtrl, bool quiet);
  void ReturnToIdle();
  // Pooled effects in use on the actor's nodes (a command's following
  // effect, one the scripts played on a node) are not the actor's: taken
  // into its pool with it they would stand there frozen, their release
  // never counted, and show again on the actor's next use. Released, the
  // actor leaves them where they stood, under the effects' root, to count
  // their time out (a command still playing one gives it back at its stop).
  // Its skill texts went back to their own pools as it left the scene.
  void LetAttachedEffectsGo();

  std::map<RootType, engine::Ref<engine::GameObject>> m_kRootCache;
  bool m_bDie = false;
  core::TimerMgr m_kTimerMgr;
  core::TimerMgr m_kWaitMgr;
  engine::Vector3 m_vBasePos{0.0f};
  bool m_bShow = true;
  bool m_bPause = false;
  bool m_bAnimPause = false;
  core::TimerMgr::TimerPtr m_kHurtTimer;
  // The model's voice-clip holder, cached by the first Initialize that
  // finds one (and kept across pooling).
  engine::Ref<engine::Component> m_kAudioCtrl;
};

}  // namespace battle
