#include "audio/audio_manager.h"

#include "core/facade.h"
#include "core/names.h"
#include "core/services.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/audio/audio.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"

namespace audio {

namespace {
std::map<int, AudioManager::SoundConfig>& Config() {
  static std::map<int, AudioManager::SoundConfig> c;
  return c;
}

void LogScriptStack() {
  try {
    if (auto* lua = core::AppFacade::Instance().GetManager<core::ILuaManager>(core::ManagerName::Lua))
      lua->DoString("Debug.LogWarning(debug.traceback())");
  } catch (const std::exception&) {
    // A registry entry of another class: no script stack to show.
  }
}
}  // namespace

namespace {
engine::Vector3& ListenerPos() {
  static engine::Vector3 pos{0.0f};
  return pos;
}
}  // namespace

void AudioManager::SetAudioListenerPos(const engine::Vector3& pos) {
  if (CameraModuleMode) return;
  ListenerPos() = pos;
  if (auto* listener = engine::GameObject::FindObjectOfType<engine::AudioListener>())
    listener->transform()->SetPosition(pos);
}

engine::Vector3 AudioManager::AudioListenerPos() { return ListenerPos(); }

void AudioManager::SetSoundConfig(int id, SoundConfig config) { Config()[id] = std::move(config); }
void AudioManager::ClearSoundConfig() { Config().clear(); }

engine::AudioSource* AudioManager::SourceOf(SoundType type) {
  auto& ref = sources_[type];
  if (!ref) {
    engine::AudioSource* s = gameObject()->AddComponent<engine::AudioSource>();
    s->playOnAwake = false;
    s->loop = type == SoundType::BGM;
    ref = s;
  }
  return ref.get();
}

engine::AudioSource* AudioManager::Play(SoundType type, int id) {
  auto it = Config().find(id);
  if (it == Config().end()) {
    engine::Debug::LogWarning("Can't play audio for id=" + std::to_string(id));
    LogScriptStack();
    return nullptr;
  }
  engine::AudioSource* s = SourceOf(type);
  auto clip = std::make_shared<engine::AudioClip>(it->second.clipName, it->second.length);
  if (type == SoundType::BGM) {
    s->clip = clip;
    s->volume = it->second.volume * bgmVolume_;
    s->Play();
    bgmId_ = id;
  } else {
    s->PlayOneShot(clip, it->second.volume);
  }
  return s;
}

// ---- handed-in clips -------------------------------------------------------------

engine::AudioSource* AudioManager::TakeSource() {
  while (!freeSources_.empty()) {
    engine::Ref<engine::AudioSource> s = std::move(freeSources_.front());
    freeSources_.pop_front();
    if (s) return s.get();
  }
  if (!sourceRoot_) {
    engine::GameObject* root = engine::GameObject::Create("AudioSource");
    root->transform()->SetParent(transform(), false);
    sourceRoot_ = engine::Ref<engine::GameObject>(root);
  }
  engine::GameObject* go = engine::GameObject::Create("Source");
  go->transform()->SetParent(sourceRoot_->transform(), false);
  auto* s = go->AddComponent<engine::AudioSource>();
  s->playOnAwake = false;
  return s;
}

engine::AudioSource* AudioManager::Play(SoundType, std::shared_ptr<engine::AudioClip> clip,
                                        const engine::Vector3& position, bool loop) {
  if (!clip) return nullptr;
  engine::AudioSource* s = TakeSource();
  PooledPlay& play = playing_[s];
  play.id = ++nextPlayId_;
  s->transform()->SetPosition(position);
  s->clip = clip;
  s->loop = loop;
  s->pitch = 1.0f;
  s->volume = 1.0f;
  s->Play();
  if (!loop) {
    engine::Ref<engine::AudioSource> ref(s);
    const std::uint64_t id = play.id;
    play.endTimer = timerMgr_.Wait(clip->length + 0.15f, [this, ref, id] {
      if (ref && PlayIdOf(ref.get()) == id) Stop(ref.get());
    });
  }
  return s;
}

void AudioManager::Stop(engine::AudioSource* source) {
  if (!source) return;
  source->Stop();
  auto it = playing_.find(source);
  if (it == playing_.end()) return;
  // Ended, not removed: the manager's pass drops it (this may run inside it).
  if (it->second.endTimer) it->second.endTimer->Stop();
  playing_.erase(it);
  source->clip.reset();
  source->loop = false;
  freeSources_.emplace_back(source);
}

std::uint64_t AudioManager::PlayIdOf(const engine::AudioSource* source) const {
  auto it = playing_.find(source);
  return it == playing_.end() ? 0 : it->second.id;
}

// ---- the music's fades -------------------------------------------------------------

namespace {

// Moves a source's volume linearly to a target over a duration, then ends
// (its end handlers run).
class VolumeFade final : public core::Timer {
 public:
  VolumeFade(engine::AudioSource* source, float to, float duration)
      : Timer(0.0f, -1.0f, -1.0f), source_(source), from_(source->volume), to_(to), duration_(duration) {}

 protected:
  void OnUpdate(float stepTime) override {
    elapsed_ += stepTime;
    engine::AudioSource* s = source_.get();
    if (elapsed_ >= duration_ || !s) {
      if (s) s->volume = to_;
      Timer::Stop();
      return;
    }
    s->volume = from_ + (to_ - from_) * (elapsed_ / duration_);
  }

 private:
  engine::Ref<engine::AudioSource> source_;
  float from_;
  float to_;
  float duration_;
  float elapsed_ = 0.0f;
};

}  // namespace

const AudioManager::SoundConfig* AudioManager::CurrentBgm() const {
  if (!bgmId_) return nullptr;
  auto src = sources_.find(SoundType::BGM);
  if (src == sources_.end() || !src->second || !src->second->isPlaying()) return nullptr;
  auto it = Config().find(*bgmId_);
  return it == Config().end() ? nullptr : &it->second;
}

void AudioManager::FadeBGMTo(float factor, bool fadeIn, std::function<void()> action) {
  const SoundConfig* bgm = CurrentBgm();
  if (!bgm) {
    if (action) action();
    return;
  }
  const float duration = fadeIn ? bgm->fadeinTime : bgm->fadeoutTime;
  if (bgmFade_) {
    // Stopped where it stands: its action never runs.
    bgmFade_->Stop();
    bgmFade_.reset();
  }
  engine::AudioSource* s = SourceOf(SoundType::BGM);
  const float target = bgm->volume * factor * bgmVolume_;
  if (duration <= 0.0f) {
    s->volume = target;
    if (action) action();
    return;
  }
  auto fade = std::make_shared<VolumeFade>(s, target, duration);
  const core::Timer* self = fade.get();
  fade->EventEnd += [this, self, action = std::move(action)] {
    if (bgmFade_.get() == self) bgmFade_.reset();
    if (action) action();
  };
  bgmFade_ = fade;
  timerMgr_.AddTimer(std::move(fade));
}

void AudioManager::SetBgmVolume(float volume) {
  bgmVolume_ = volume;
  if (const SoundConfig* bgm = CurrentBgm()) SourceOf(SoundType::BGM)->volume = bgm->volume * volume;
}

void AudioManager::Update() { timerMgr_.OnUpdate(engine::Time::unscaledDeltaTime()); }

namespace {
// The sound table.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "audio::AudioManager", engine::reset_rank::kWorld, [] {
      AudioManager::ClearSoundConfig();
      AudioManager::CameraModuleMode = false;
      ListenerPos() = engine::Vector3(0.0f);
    }};
}  // namespace

}  // namespace audio
