#include "battle/commands/kyrel_cmt_audio.h"

#include "battle/upper_layers.h"
#include "engine/audio/audio.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"

namespace battle {

void KyrelCmtAudio::Init(KyrelCmtTimeLineCtrl* ctrl) {
  KyrelCmtBase::Init(ctrl);
  CachedAudioManager = GetUpperLayers().audio;
}

engine::AudioSource* KyrelCmtAudio::CurrentSource() const {
  engine::AudioSource* s = CurrentSource_.get();
  if (!s) return nullptr;
  // A source the audio layer does not pool is ours while it lives; a pooled
  // one only while it holds our play.
  if (playId_ == 0) return s;
  return CachedAudioManager && CachedAudioManager->PlayIdOf(s) == playId_ ? s : nullptr;
}

void KyrelCmtAudio::Play() {
  // A voice line is the owner's own clip: it needs no authored one.
  if (!Audio && Voice == audio::VoiceType::None) return;
  Playing = true;
  engine::Vector3 pos(0.0f);
  if (PosType == AudioPosType::SELF)
    pos = Require(OwnerCtrl, "owner").transform()->position();
  else if (PosType == AudioPosType::TARGET)
    pos = Require(TargetCtrl, "target").transform()->position();
  engine::AudioSource* source = nullptr;
  playId_ = 0;
  if (Voice != audio::VoiceType::None) {
    KyrelActorCtrl& owner = Require(OwnerCtrl, "owner");
    source = RandomVoice != audio::VoiceType::None ? owner.RandomPlayVoice(Voice, RandomVoice, pos, IsLoop, nullptr)
                                            : owner.PlayVoice(Voice, pos, IsLoop, nullptr);
  } else if (CachedAudioManager) {
    source = CachedAudioManager->PlaySkill(Audio, pos, IsLoop);
  }
  if (source && CachedAudioManager) playId_ = CachedAudioManager->PlayIdOf(source);
  CurrentSource_ = engine::Ref<engine::AudioSource>(source);
  // Once, at the start: later changes of the time scale do not reach it.
  if (TimeScaleState == AudioTimeScaleState::TRUE && source) source->pitch = engine::Time::timeScale();
}

void KyrelCmtAudio::Stop(bool immediate) {
  Playing = false;
  // A one-shot held by the battle's pause has nobody to let it go on once
  // the command lets it go: it ends here, as a loop does.
  if (engine::AudioSource* s = CurrentSource(); s && (IsLoop || immediate || Paused)) {
    if (CachedAudioManager)
      CachedAudioManager->Stop(s);
    else
      s->Stop();
  }
  CurrentSource_ = {};
  playId_ = 0;
}

void KyrelCmtAudio::OnDestroy() {
  // Its timeline's pool cleared mid-span: no Stop comes, and a loop handed
  // to the audio manager would sound for good. A one-shot still plays out.
  if (Playing) Stop(false);
}

void KyrelCmtAudio::OnPause(bool pause) {
  if (pause == Paused) return;
  Paused = pause;
  if (engine::AudioSource* s = CurrentSource()) pause ? s->Pause() : s->UnPause();
}

}  // namespace battle
