#include "audio/audio_manager.h"

#include <algorithm>

#include "assets/asset_bundle_module.h"
#include "assets/resource_manager.h"
#include "config/json_manager.h"
#include "core/facade.h"
#include "core/names.h"
#include "core/services.h"
#include "core/timers/timer_slab.h"
#include "engine/audio/audio.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"

namespace audio {

// One sound in use, attached to one source for its whole life.
struct AudioManager::PlayInstance {
  int Id = 0;
  // The row's unit (kept alive by `record`) or the instance's own unit.
  const AudioConfig::ClipUnit* Clip = nullptr;
  std::shared_ptr<const AudioConfig> record;
  AudioConfig::ClipUnit ownUnit;
  engine::Ref<engine::AudioSource> Source;
  SoundType Type = SoundType::SE;
  core::TimerMgr::TimerPtr Timer;
  // What the repeat timer was set for: the play and the passes left.
  std::uint64_t timedPlayId = 0;
  int repeatsLeft = 0;
  std::uint64_t playId = 0;
  engine::Ref<engine::Object> owner;
  bool owned = false;
  // The music's clip is on its way: the load holds the bundle once it is in,
  // and the clip's arrival gives that hold back if the play has ended.
  bool musicLoading = false;
};

bool AudioManager::CameraModuleMode = true;

namespace {

// The pause after each pass of a sound before its next one, or its end.
constexpr float kPassGap = 0.15f;

AudioManager::TableSource& TableSourceHook() {
  static AudioManager::TableSource s;
  return s;
}

engine::Ref<engine::AudioListener>& TheListener() {
  static engine::Ref<engine::AudioListener> l;
  return l;
}
void LogScriptStack() {
  try {
    if (auto* lua = core::AppFacade::Instance().GetManager<core::ILuaManager>(core::ManagerName::Lua))
      lua->DoString("Debug.LogWarning(debug.traceback())");
  } catch (const std::exception&) {
    // A registry entry of another class: no script stack to show.
  }
}

// The music's volume moved linearly from its present value to a target on
// the manager's clock. It acts only while the source serves the play it
// was made for, so a source given back and reused is never faded by it.
class VolumeTween final : public core::Timer {
 public:
  VolumeTween(engine::AudioSource* source, std::uint64_t playId, const AudioManager& owner, float to, float duration,
              std::function<void()> done)
      : Timer(0.0f, -1.0f, -1.0f),
        source_(source),
        playId_(playId),
        owner_(owner),
        from_(source->volume),
        to_(to),
        duration_(duration),
        done_(std::move(done)) {}
  // Stops it where it stands (its completion does not run).
  void Kill() { StopRunning(); }
  // Goes on from the source's present volume to a new end over the time it
  // has left (a new music volume set while it runs).
  void Retarget(float to) {
    if (engine::AudioSource* s = source_.get()) from_ = s->volume;
    duration_ = std::max(duration_ - elapsed_, 0.0f);
    elapsed_ = 0.0f;
    to_ = to;
  }

 protected:
  void OnUpdate(float stepTime) override {
    engine::AudioSource* s = source_.get();
    if (!s || owner_.PlayIdOf(s) != playId_) {
      StopRunning();
      return;
    }
    elapsed_ += stepTime;
    if (elapsed_ >= duration_) {
      s->volume = to_;
      StopRunning();
      if (done_) done_();
      return;
    }
    s->volume = from_ + (to_ - from_) * (elapsed_ / duration_);
  }

 private:
  engine::Ref<engine::AudioSource> source_;
  std::uint64_t playId_;
  const AudioManager& owner_;
  float from_;
  float to_;
  float duration_;
  float elapsed_ = 0.0f;
  std::function<void()> done_;
};

}  // namespace

AudioManager::AudioManager() = default;
AudioManager::~AudioManager() = default;

void AudioManager::SetTableSource(TableSource source) { TableSourceHook() = std::move(source); }

// ---- the table --------------------------------------------------------------------

void AudioManager::LoadAudioConfigs() {
  std::optional<std::string> bytes = TableSourceHook()
                                         ? TableSourceHook()()
                                         : assets::ResourceManager::LoadMultiVersionConfigBytes("ui/AudioConfig");
  if (!bytes) return;
  // The table read now is the whole table: a row that a patch has removed
  // since the last Init goes with it (sounds in use keep their records).
  // A table that fails half-way leaves the one there was, with the rows
  // read before the failure put in, and the failure goes to the caller.
  std::map<int, std::shared_ptr<const AudioConfig>> configs;
  try {
    for (const config::ConfigRow& row : config::JsonManager::ParseConfigRows(std::move(*bytes))) {
      const int id = row.GetInt("id");
      auto record = std::make_shared<AudioConfig>();
      record->ParseConfig(row);
      configs[id] = std::move(record);
    }
  } catch (...) {
    for (auto& entry : configs) audioConfigs_[entry.first] = std::move(entry.second);
    throw;
  }
  audioConfigs_ = std::move(configs);
}

// ---- instances ---------------------------------------------------------------------

engine::Transform* AudioManager::SourceRoot() {
  if (!sourceRoot_) {
    engine::GameObject* root = engine::GameObject::Create("AudioSource");
    root->transform()->SetParent(transform(), false);
    sourceRoot_ = engine::Ref<engine::GameObject>(root);
  }
  return sourceRoot_->transform();
}

AudioManager::PlayInstance* AudioManager::AcquireInstance() {
  std::unique_ptr<PlayInstance> instance;
  while (poolHead_ < instancePool_.size() && !instance) {
    instance = std::move(instancePool_[poolHead_++]);
    // A source destroyed from outside is replaced.
    if (!instance->Source) instance.reset();
  }
  if (poolHead_ >= instancePool_.size()) {
    instancePool_.clear();
    poolHead_ = 0;
  }
  if (!instance) {
    // Room in the free list for every instance there is, made with the
    // instance: giving instances back never grows the list.
    instancePool_.reserve(++instancesMade_);
    instance = std::make_unique<PlayInstance>();
    engine::GameObject* go = engine::GameObject::Create();
    go->transform()->SetParent(SourceRoot(), true);
    auto* s = go->AddComponent<engine::AudioSource>();
    s->playOnAwake = false;
    instance->Source = engine::Ref<engine::AudioSource>(s);
  }
  engine::AudioSource* s = instance->Source.get();
  // A script may have switched off the source a play handed it, or its
  // object: a source that is off plays nothing, so every sound it served
  // next would be silent.
  if (!s->gameObject()->activeSelf()) s->gameObject()->SetActive(true);
  if (!s->enabled()) s->SetEnabled(true);
  s->pitch = 1.0f;
  s->transform()->SetLocalPosition(engine::Vector3(0.0f));
  SetSpatial(s, -1.0f);
  s->loop = false;
  instance->playId = ++nextPlayId_;
  instance->owned = false;
  instance->owner.reset();
  PlayInstance* raw = instance.get();
  playingInstances_.push_back(std::move(instance));
  ++playsStarted_;
  return raw;
}

void AudioManager::SetSpatial(engine::AudioSource* source, float maxDistance) {
  if (maxDistance > 0.0f) {
    source->minDistance = 0.0f;
    source->maxDistance = maxDistance;
    source->spatialBlend = 1.0f;
    source->rolloffMode = engine::AudioRolloffMode::Linear;
  } else {
    source->minDistance = 1.0f;
    source->maxDistance = 500.0f;
    source->spatialBlend = 0.0f;
    source->rolloffMode = engine::AudioRolloffMode::Logarithmic;
  }
}

AudioManager::PlayInstance* AudioManager::AcquireInstanceForId(int id) {
  if (!initialized_) return nullptr;
  auto it = audioConfigs_.find(id);
  if (it == audioConfigs_.end()) {
    engine::Debug::LogWarning("Can't play audio for id=" + std::to_string(id));
    LogScriptStack();
    return nullptr;
  }
  // A row without clips plays nothing.
  const AudioConfig::ClipUnit* unit = it->second->GetPlayInfo();
  if (!unit) return nullptr;
  PlayInstance* instance = AcquireInstance();
  instance->Id = id;
  instance->record = it->second;
  instance->Clip = unit;
  return instance;
}

AudioManager::PlayInstance* AudioManager::AcquireInstanceForType(SoundType type) {
  PlayInstance* instance = AcquireInstance();
  instance->Type = type;
  instance->Id = 0;
  instance->record.reset();
  instance->ownUnit.ClipPath.clear();
  instance->ownUnit.Volume = type == SoundType::Skill ? SkillVolume : 1.0f;
  instance->ownUnit.PlayTimes = 1;
  instance->Clip = &instance->ownUnit;
  return instance;
}

std::size_t AudioManager::PlayingIndex(const engine::AudioSource* source) const {
  std::size_t i = 0;
  // Only a live source matches: a destroyed one's address may already serve
  // another object (engine objects' memory is reused).
  while (i < playingInstances_.size() &&
         (!source || playingInstances_[i]->Source.get() != source))
    ++i;
  return i;
}

AudioManager::PlayInstance* AudioManager::InstanceOf(const engine::AudioSource* source) const {
  const std::size_t i = PlayingIndex(source);
  return i < playingInstances_.size() ? playingInstances_[i].get() : nullptr;
}

std::uint64_t AudioManager::PlayIdOf(const engine::AudioSource* source) const {
  const PlayInstance* instance = source ? InstanceOf(source) : nullptr;
  return instance ? instance->playId : 0;
}

PlayHandle AudioManager::HandleOf(engine::AudioSource* source) const {
  return PlayHandle{engine::Ref<engine::AudioSource>(source), PlayIdOf(source)};
}

engine::AudioSource* AudioManager::SourceOf(const PlayHandle& play) const {
  engine::AudioSource* s = play.source.get();
  return s && play.playId != 0 && PlayIdOf(s) == play.playId ? s : nullptr;
}

void AudioManager::TieToOwner(engine::AudioSource* source, const engine::Object* owner) {
  PlayInstance* instance = source ? InstanceOf(source) : nullptr;
  if (!instance || !owner) return;
  instance->owner = engine::Ref<engine::Object>(const_cast<engine::Object*>(owner));
  instance->owned = true;
}

// ---- playing -----------------------------------------------------------------------

engine::AudioSource* AudioManager::Play(SoundType type, int id) {
  PlayInstance* instance = AcquireInstanceForId(id);
  if (!instance) return nullptr;
  instance->Type = type;
  engine::AudioSource* source = instance->Source.get();
  StartInstance(*instance, &instance->record->BgmCtrl);
  return source;
}

engine::AudioSource* AudioManager::Play(SoundType type, int id, const engine::Vector3& position, float maxDistance) {
  engine::AudioSource* source = Play(type, id);
  if (!source) return nullptr;
  source->transform()->SetPosition(position);
  SetSpatial(source, maxDistance);
  return source;
}

engine::AudioSource* AudioManager::Play(SoundType type, std::shared_ptr<engine::AudioClip> clip,
                                        const engine::Vector3& position, bool loop, const VolumeCtrl* volumeCtrl) {
  // Without a clip the play is given back at once (after any ducking); the source is returned all the same.
  PlayInstance* instance = AcquireInstanceForType(type);
  engine::AudioSource* source = instance->Source.get();
  source->clip = std::move(clip);
  source->transform()->SetPosition(position);
  if (loop) instance->ownUnit.PlayTimes = 0;
  StartInstance(*instance, volumeCtrl);
  return source;
}

void AudioManager::StartInstance(PlayInstance& instance, const VolumeCtrl* volumeCtrl) {
  engine::AudioSource* source = instance.Source.get();
  // The ducking below may run a script's fade action, which may stop this
  // play or clear the manager (and its table, where the clip unit and the
  // control live): what the play needs of them is read first.
  const AudioConfig::ClipUnit& unit = *instance.Clip;
  const int playTimes = unit.PlayTimes;
  const std::uint64_t playId = instance.playId;
  if (playTimes <= 0) source->loop = true;
  switch (instance.Type) {
    case SoundType::SE:
      source->clip = GetSEClip(unit.ClipPath);
      break;
    case SoundType::BGM:
      SwitchBgm(instance);
      return;
    case SoundType::Skill:
      break;
  }
  source->volume = seVolume_ * unit.Volume;
  DuckBgm(volumeCtrl);
  // Ended while the music ducked: nothing is left to play.
  if (PlayIdOf(source) != playId) return;
  PlayRepeated(source, playTimes);
}

std::shared_ptr<engine::AudioClip> AudioManager::GetSEClip(const std::string& path) {
  if (auto it = seClipCache_.find(path); it != seClipCache_.end()) return it->second;
  std::shared_ptr<engine::AudioClip> clip;
  if (assets::AssetBundleModule* abm = assets::AssetBundleModule::GetInst())
    clip = std::dynamic_pointer_cast<engine::AudioClip>(abm->LoadSE(path));
  if (clip) seClipCache_.emplace(path, clip);
  return clip;
}

void AudioManager::PlayRepeated(engine::AudioSource* source, int count) {
  if (source->isPlaying()) return;
  if (!source->clip) {
    Stop(source);
    return;
  }
  source->Play();
  PlayInstance* instance = InstanceOf(source);
  if (!instance) return;
  instance->timedPlayId = instance->playId;
  instance->repeatsLeft = count;
  // The pass lasts as long as the clip that sounds: a clip known by name (a
  // template's reference) sounds the loaded clip of that name, whatever
  // length the reference states.
  const std::shared_ptr<const engine::AudioClip> heard = engine::AudioClip::AudibleOf(source->clip);
  const float length = heard ? heard->length : source->clip->length;
  // Two pointers: the callback fits in the function's own room, and the
  // timer comes from the slab, so a play allocates nothing once warm.
  instance->Timer = timerMgr_.Wait(length + kPassGap, [this, instance] { OnRepeatTimer(*instance); });
}

void AudioManager::OnRepeatTimer(PlayInstance& instance) {
  // The instance records stay for the manager's life; the timer of a play
  // that was given back is stopped, and a reused record serves a later play.
  engine::AudioSource* s = instance.Source.get();
  if (!s || instance.playId != instance.timedPlayId || PlayIdOf(s) != instance.timedPlayId) return;
  const int count = instance.repeatsLeft;
  // The pass is timed by the clip's length, but a source paused meanwhile
  // (the battle's pause) or playing slower than its clip (a skill sound at
  // the slow-motion pitch) still sounds it: the pass ends once the source
  // has played it out, with the same pause after it.
  if (count >= 1 && !s->loop && (s->isPlaying() || s->isPaused())) {
    instance.Timer = timerMgr_.Wait(s->timeLeft() + kPassGap, [this, p = &instance] { OnRepeatTimer(*p); });
    return;
  }
  if (count == 1)
    Stop(s);
  else if (count >= 2)
    PlayRepeated(s, count - 1);
}

void AudioManager::Stop(engine::AudioSource* source) {
  if (!source) return;
  source->Stop();
  ReleaseInstance(source);
}

void AudioManager::Stop(engine::AudioSource* source, std::uint64_t playId) {
  if (source && playId != 0 && PlayIdOf(source) == playId) Stop(source);
}

void AudioManager::Stop(const PlayHandle& play) { Stop(SourceOf(play)); }

void AudioManager::ReleaseInstance(engine::AudioSource* source) {
  const std::size_t at = source ? PlayingIndex(source) : playingInstances_.size();
  if (at >= playingInstances_.size()) return;
  ReleaseAt(at);
}

void AudioManager::ReleaseAt(std::size_t at) {
  PlayInstance& instance = *playingInstances_[at];
  // Null when the source was destroyed from outside while in use.
  engine::AudioSource* source = instance.Source.get();
  if (instance.Timer) {
    instance.Timer->Stop();
    instance.Timer.reset();
  }
  // The action of a fade this release cuts short is a script's: it may stop
  // this same play or clear the manager. It runs once the instance is back
  // in the pool, so that what it does finds the release done.
  std::function<void()> cutAction;
  if (instance.Type == SoundType::BGM) {
    // Only the music that plays is current; a music still loading is not.
    // A current music whose source is gone holds that source's address.
    const bool current =
        source ? currentBgm_.get() == source : !currentBgm_ && currentBgm_.raw() == instance.Source.raw();
    if (current) {
      currentBgm_.reset();
      cutAction = CutFade();
      if (bgmRiseTween_) static_cast<VolumeTween&>(*bgmRiseTween_).Kill();
      bgmRiseTween_.reset();
    }
    // A music still loading may not hold its bundle yet: its arrival gives
    // back what its load took (a release now took another play's hold).
    if (!instance.musicLoading)
      if (assets::AssetBundleModule* abm = assets::AssetBundleModule::GetInst())
        abm->ReleaseResource(instance.Clip->ClipPath, "");
  }
  instance.musicLoading = false;
  if (source) source->clip.reset();
  instance.owned = false;
  instance.owner.reset();
  instance.record.reset();
  instance.Clip = nullptr;
  instance.playId = 0;
  instance.timedPlayId = 0;
  for (std::size_t i = 0; i < playingInstances_.size(); ++i) {
    if (playingInstances_[i].get() != &instance) continue;
    // The taken front of the free list goes before the list would grow: a
    // list that never empties (a free source always left) would otherwise
    // grow by one entry a play, for as long as the game runs.
    if (poolHead_ > 0 && instancePool_.size() == instancePool_.capacity()) {
      instancePool_.erase(instancePool_.begin(), instancePool_.begin() + static_cast<std::ptrdiff_t>(poolHead_));
      poolHead_ = 0;
    }
    instancePool_.push_back(std::move(playingInstances_[i]));
    playingInstances_.erase(playingInstances_.begin() + static_cast<std::ptrdiff_t>(i));
    break;
  }
  if (cutAction) cutAction();
}

void AudioManager::StopBGM() { Stop(currentBgm_.get()); }

void AudioManager::StopMusic() {
  // A list of its own: the release of the current music runs its fade's
  // action, a script's, which may ask for music.
  std::vector<engine::AudioSource*> music;
  for (const auto& instance : playingInstances_)
    if (instance->Type == SoundType::BGM && instance->Source) music.push_back(instance->Source.get());
  for (engine::AudioSource* s : music) Stop(s);
}

engine::AudioSource* AudioManager::CurrentBgm() const {
  engine::AudioSource* s = currentBgm_.get();
  return s && InstanceOf(s) ? s : nullptr;
}

// ---- music -------------------------------------------------------------------------

void AudioManager::DropLoadingMusic(const PlayInstance& keep) {
  // A list of its own: a fade action run by a release in Clear or Update may
  // ask for music while those walk theirs. A loading music's release runs no
  // action, and each late clip then finds its play over and gives back what
  // its load took.
  std::vector<engine::AudioSource*> loading;
  for (const auto& other : playingInstances_)
    if (other.get() != &keep && other->Type == SoundType::BGM && other->musicLoading && other->Source)
      loading.push_back(other->Source.get());
  for (engine::AudioSource* s : loading) Stop(s);
}

void AudioManager::SwitchBgm(PlayInstance& instance) {
  engine::AudioSource* source = instance.Source.get();
  // The music asked for last is the one heard: a music still loading for an
  // earlier ask is passed over, whether its clip would come in sooner or later.
  DropLoadingMusic(instance);
  if (engine::AudioSource* current = CurrentBgm()) {
    if (InstanceOf(current)->Id == instance.Id) {
      // The same music again: dropped, the current one plays on (as an
      // effect, the release leaves the music and its bundle alone).
      instance.Type = SoundType::SE;
      Stop(source);
      return;
    }
  }
  // The music playing now goes on until the new one has loaded.
  const std::string path = instance.Clip->ClipPath;
  const std::uint64_t playId = instance.playId;
  engine::Ref<engine::AudioSource> ref(source);
  assets::AssetBundleModule* abm = assets::AssetBundleModule::GetInst();
  auto arrived = [this, ref, playId, path](const std::shared_ptr<engine::Asset>& asset) {
    engine::AudioSource* s = ref.get();
    PlayInstance* waiting = s ? InstanceOf(s) : nullptr;
    if (!waiting || waiting->playId != playId) {
      // Stopped or cleared while it loaded: the late clip takes over nothing
      // and the hold its load took is let go (a bundle that did not load
      // holds nothing, and its release does nothing).
      if (assets::AssetBundleModule* m = assets::AssetBundleModule::GetInst()) m->ReleaseResource(path, "");
      return;
    }
    waiting->musicLoading = false;
    auto clip = std::dynamic_pointer_cast<engine::AudioClip>(asset);
    // A clip whose file does not decode is silent (its error logged by the
    // decode), as is one whose file holds no sample after its header (a
    // download cut short): it did not load either, and the music that
    // plays is kept.
    if (!clip || clip->loadFailed() || !clip->holdsSound()) {
      // The old music plays on; the request gives its instance (and
      // whatever of its bundle loaded) back.
      engine::Debug::LogWarning("[AudioMgr] the music " + path + " did not load");
      Stop(s);
      return;
    }
    // The old music's release ends its fade, whose action is a script's: it
    // may have stopped this play or cleared the manager, and then this
    // music takes over nothing (its release gave back its bundle's hold).
    Stop(CurrentBgm());
    if (ref.get() != s || PlayIdOf(s) != playId) return;
    currentBgm_ = ref;
    // New music stands at its full level once it has risen.
    bgmFadeFactor_ = 1.0f;
    bgmHeldFactor_ = 1.0f;
    s->clip = std::move(clip);
    s->volume = 0.0f;
    PlayRepeated(s, waiting->Clip->PlayTimes);
    auto rise = core::MakeTimer<VolumeTween>(s, playId, *this, waiting->Clip->Volume * bgmVolume_, 1.0f, nullptr);
    bgmRiseTween_ = rise;
    timerMgr_.AddTimer(std::move(rise));
  };
  instance.musicLoading = true;
  if (!abm) {
    arrived(nullptr);
    return;
  }
  abm->LoadBGM(path, std::move(arrived));
}

std::function<void()> AudioManager::CutFade() {
  if (!bgmFadeTween_) return nullptr;
  static_cast<VolumeTween&>(*bgmFadeTween_).Kill();
  bgmFadeTween_.reset();
  std::function<void()> action = std::move(bgmFadeAction_);
  bgmFadeAction_ = nullptr;
  return action;
}

void AudioManager::FadeBGMTo(float factor, bool fadeIn, std::function<void()> action) {
  // The level a ducking gives the music back to.
  bgmHeldFactor_ = factor;
  FadeTo(factor, fadeIn, std::move(action));
}

void AudioManager::FadeTo(float factor, bool fadeIn, std::function<void()> action) {
  engine::AudioSource* source = CurrentBgm();
  PlayInstance* instance = source ? InstanceOf(source) : nullptr;
  auto row = instance ? audioConfigs_.find(instance->Id) : audioConfigs_.end();
  if (!instance || row == audioConfigs_.end()) {
    if (action) action();
    return;
  }
  const float duration = fadeIn ? row->second->FadeinTime : row->second->FadeoutTime;
  // A fade cut short stops where it stands and still runs its action; the
  // music's rise gives way to the fade asked for. The action is a script's
  // and may stop the music or ask for a fade of its own: it runs once this
  // fade is under way, so that what it does comes after it.
  std::function<void()> cut = CutFade();
  if (bgmRiseTween_) static_cast<VolumeTween&>(*bgmRiseTween_).Kill();
  bgmRiseTween_.reset();
  const float target = instance->Clip->Volume * factor * bgmVolume_;
  bgmFadeFactor_ = factor;
  if (duration <= 0.0f) {
    source->volume = target;
    if (cut) cut();
    if (action) action();
    return;
  }
  bgmFadeAction_ = std::move(action);
  auto fade = core::MakeTimer<VolumeTween>(source, instance->playId, *this, target, duration, [this] {
    bgmFadeTween_.reset();
    std::function<void()> done = std::move(bgmFadeAction_);
    bgmFadeAction_ = nullptr;
    if (done) done();
  });
  bgmFadeTween_ = fade;
  timerMgr_.AddTimer(std::move(fade));
  if (cut) cut();
}

void AudioManager::DuckBgm(const VolumeCtrl* volumeCtrl) {
  if (!volumeCtrl || volumeCtrl->VolumeRate >= 1.0f) return;
  // A copy: the fade may run a script's action that clears the table it is in.
  const VolumeCtrl ctrl = *volumeCtrl;
  if (duckRestoreTimer_) duckRestoreTimer_->Stop();
  // Music held lower than the ducking's level (a battle's timeline, a
  // script's fade) stays there: a ducking never lifts it.
  FadeTo(std::min(ctrl.VolumeRate, bgmHeldFactor_), false, nullptr);
  duckRestoreTimer_ = timerMgr_.Wait(ctrl.CtrlTime, [this] { OnDuckEnd(); });
}

void AudioManager::OnDuckEnd() {
  duckRestoreTimer_.reset();
  FadeTo(bgmHeldFactor_, true, nullptr);
}

void AudioManager::SetBgmVolume(float volume) {
  bgmVolume_ = volume;
  engine::AudioSource* s = CurrentBgm();
  if (!s) return;
  const float unit = InstanceOf(s)->Clip->Volume;
  const bool fading = (bgmFadeTween_ && !bgmFadeTween_->IsFinish()) || (bgmRiseTween_ && !bgmRiseTween_->IsFinish());
  // Music that stands lowered (ducked under an effect, held down by the
  // battle) stays so, at the level the new volume gives it: set to the
  // volume alone it would sound out at full until the lowering ended.
  s->volume = unit * volume * (fading ? 1.0f : bgmFadeFactor_);
  // A fade or the rise under way goes on from there to the level the new
  // volume gives its end: one begun before a mute would bring the music back.
  if (bgmFadeTween_) static_cast<VolumeTween&>(*bgmFadeTween_).Retarget(unit * bgmFadeFactor_ * volume);
  if (bgmRiseTween_) static_cast<VolumeTween&>(*bgmRiseTween_).Retarget(unit * volume);
}

void AudioManager::SetSEVolume(float volume) {
  seVolume_ = volume;
  engine::AudioSource* music = CurrentBgm();
  for (auto& instance : playingInstances_)
    if (instance->Source.raw() != music && instance->Source) instance->Source->volume = instance->Clip->Volume * volume;
}

// ---- life ----------------------------------------------------------------------------

void AudioManager::Init() {
  LoadAudioConfigs();
  SourceRoot();
  CreateListener();
  initialized_ = true;
}

void AudioManager::Clear() {
  initialized_ = false;
  audioConfigs_ = {};
  // A list of its own: the release of the current music runs its fade's
  // action, a script's, which may clear the manager again, and that clear
  // walks a list of its own meanwhile.
  std::vector<engine::AudioSource*> sources;
  sources.reserve(playingInstances_.size());
  for (const auto& instance : playingInstances_) sources.push_back(instance->Source.get());
  for (auto it = sources.rbegin(); it != sources.rend(); ++it)
    if (*it) Stop(*it);
  seClipCache_.clear();
}

void AudioManager::Update() {
  // The sounds' timers (repeats, fades, ducking) keep the time the sounds
  // play: none passes while the app is in the background, and no more than
  // the mix sounds of a frame past its longest render.
  const float dt = engine::AudioSource::HeardDeltaTime();
  timerMgr_.OnUpdate(dt);
  // A pass is timed by the length its file claims, but its sound may end
  // well before (a streamed file cut short, whose header claims more than
  // it holds): a source that sounds it no longer, nor holds it paused, has
  // played it out, and the pass ends with the same pause after it. Within a
  // couple of frames of its time (the source's clock runs a frame ahead) the
  // pass keeps the time it has.
  for (const auto& instance : playingInstances_) {
    engine::AudioSource* s = instance->Source.get();
    if (!s || !instance->Timer || instance->Timer->IsFinish() || instance->repeatsLeft < 1 ||
        instance->timedPlayId != instance->playId || s->loop || s->isPlaying() || s->isPaused())
      continue;
    if (!(instance->Timer->GetTriggerReleaseTime() > kPassGap + 2.0f * dt + 0.01f)) continue;
    instance->Timer->Stop();
    instance->Timer = timerMgr_.Wait(kPassGap, [this, p = instance.get()] { OnRepeatTimer(*p); });
  }
  // A play whose source was destroyed from outside (a script's Destroy) is
  // over: it gives back what it holds, the music its bundle. Its record goes
  // to the pool, which replaces it when its turn comes.
  for (std::size_t i = playingInstances_.size(); i-- > 0;)
    if (i < playingInstances_.size() && !playingInstances_[i]->Source) ReleaseAt(i);
  // Looping sounds of owners that are gone stop.
  scratch_.clear();
  for (const auto& instance : playingInstances_)
    if (instance->owned && !instance->owner) scratch_.push_back(instance->Source.get());
  for (engine::AudioSource* s : scratch_) Stop(s);
  scratch_.clear();
  DisableSceneListeners();
}

void AudioManager::OnDestroy() {
  if (sceneLoadedHook_) engine::SceneManager::RemoveSceneLoaded(sceneLoadedHook_);
  sceneLoadedHook_ = 0;
}

// ---- the listener --------------------------------------------------------------------

const engine::AudioListener* AudioManager::Listener() const { return TheListener().get(); }

void AudioManager::CreateListener() {
  if (!TheListener()) {
    engine::GameObject* go = engine::GameObject::Create("AudioListener");
    auto* listener = go->AddComponent<engine::AudioListener>();
    go->transform()->SetParent(transform(), false);
    TheListener() = engine::Ref<engine::AudioListener>(listener);
  }
  // One subscription per manager, however often Init runs.
  if (!sceneLoadedHook_) {
    engine::Ref<AudioManager> self(this);
    sceneLoadedHook_ = engine::SceneManager::AddSceneLoaded([self](engine::Scene scene, engine::LoadSceneMode) {
      if (AudioManager* m = self.get()) m->OnSceneLoaded(scene);
    });
  }
}

void AudioManager::OnSceneLoaded(engine::Scene scene) {
  if (std::find(loadedScenes_.begin(), loadedScenes_.end(), scene) == loadedScenes_.end())
    loadedScenes_.push_back(scene);
}

void AudioManager::DisableSceneListeners() {
  if (loadedScenes_.empty()) return;
  // Every scene loaded since the last check; one still loading waits.
  bool scanned = false;
  std::erase_if(loadedScenes_, [&](const engine::Scene& scene) {
    if (!scene.IsValid()) return true;
    if (!scene.isLoaded()) return false;
    scanned = true;
    for (engine::GameObject* root : scene.GetRootGameObjects())
      for (engine::AudioListener* l : root->GetComponentsInChildren<engine::AudioListener>())
        if (l->enabled() && l != TheListener().get()) l->SetEnabled(false);
    return true;
  });
  if (!scanned) return;
  if (engine::Camera* main = engine::Camera::main())
    if (auto* l = main->gameObject()->GetComponent<engine::AudioListener>(); l && l != TheListener().get())
      l->SetEnabled(false);
}

// Before the first Init there is no listener, and a placement is not remembered.
void AudioManager::SetAudioListenerPos(const engine::Vector3& pos) {
  if (CameraModuleMode) return;
  if (engine::AudioListener* l = TheListener().get()) l->transform()->SetPosition(pos);
}

void AudioManager::SetAudioListenerPosCameraModule(const engine::Vector3& pos) {
  if (!CameraModuleMode) return;
  if (engine::AudioListener* l = TheListener().get()) l->transform()->SetPosition(pos);
}

std::optional<engine::Vector3> AudioManager::AudioListenerPos() {
  if (const engine::AudioListener* l = TheListener().get()) return l->transform()->position();
  return std::nullopt;
}

namespace {
// The listener, its placement and the table's source.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "audio::AudioManager", engine::reset_rank::kWorld, [] {
      AudioManager::CameraModuleMode = true;
      TheListener().reset();
      TableSourceHook() = nullptr;
    }};
}  // namespace

}  // namespace audio
