#include "audio/audio_manager.h"

#include "core/facade.h"
#include "core/names.h"
#include "core/services.h"
#include "engine/debug.h"
#include "engine/gameobject.h"
#include "engine/audio.h"
#include "engine/resets.h"
#include "engine/transform.h"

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
    s->volume = it->second.volume;
    s->Play();
  } else {
    s->PlayOneShot(clip, it->second.volume);
  }
  return s;
}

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
