#include "engine/audio/audio.h"

#include <algorithm>

#include "engine/objects/component_registry.h"
#include "engine/core/state_holders.h"

namespace engine {

using detail::AudioSources;
using detail::EnsureFrameHook;

namespace {
float& ListenerVolume() {
  static float v = 1.0f;
  return v;
}
bool& ListenerPause() {
  static bool p = false;
  return p;
}
}  // namespace

float AudioListener::volume() { return ListenerVolume(); }
void AudioListener::set_volume(float v) { ListenerVolume() = std::clamp(v, 0.0f, 1.0f); }
bool AudioListener::pause() { return ListenerPause(); }
void AudioListener::set_pause(bool p) { ListenerPause() = p; }

void AudioSource::Play() {
  if (!isActiveAndEnabled()) return;
  playing_ = clip != nullptr;
  paused_ = false;
  time_ = 0.0f;
  delay_ = 0.0f;
}

void AudioSource::PlayDelayed(float delay) {
  Play();
  delay_ = std::max(0.0f, delay);
}

void AudioSource::Stop() {
  playing_ = false;
  paused_ = false;
  time_ = 0.0f;
  delay_ = 0.0f;
}

void AudioSource::Pause() {
  if (playing_) paused_ = true;
}
void AudioSource::UnPause() { paused_ = false; }

void AudioSource::set_time(float t) {
  const float len = clip ? clip->length : 0.0f;
  time_ = std::clamp(t, 0.0f, len);
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> c, float) {
  if (!c || !isActiveAndEnabled()) return;
  const float len = c->length / std::max(std::abs(pitch), 1e-3f);
  oneShots_.push_back({std::move(c), len});
}

std::vector<std::string> AudioSource::oneShotNames() const {
  std::vector<std::string> out;
  for (const auto& o : oneShots_) out.push_back(o.clip->name());
  return out;
}

void AudioSource::Advance(float dt) {
  if (dt <= 0.0f) return;
  if (AudioListener::pause() && !ignoreListenerPause) return;
  std::erase_if(oneShots_, [dt](OneShot& o) { return (o.left -= dt) <= 0.0f; });
  if (!playing_ || paused_) return;
  float step = dt;
  if (delay_ > 0.0f) {
    const float used = std::min(delay_, step);
    delay_ -= used;
    step -= used;
    if (step <= 0.0f) return;
  }
  const float len = clip ? clip->length : 0.0f;
  if (len <= 0.0f) {
    playing_ = false;
    return;
  }
  time_ += step * pitch;
  if (time_ >= len) {
    if (loop) {
      time_ = std::fmod(time_, len);
    } else {
      playing_ = false;
      time_ = 0.0f;
    }
  }
}

void AudioSource::OnEnable() {
  AudioSources().Add(this);
  EnsureFrameHook();
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
  AudioSources().Remove(this);
  Stop();
  oneShots_.clear();
}

// The engine's reset deletes objects without OnDisable: leave the frame lists.
AudioSource::~AudioSource() { AudioSources().Remove(this); }

namespace {

// A clip named in a template, with its length under "clipLength" (0 when
// absent); written only when there is one.
template <class P>
struct ClipByNameField {
  static constexpr bool kFieldAdapter = true;
  P& clip;
  void Save(FieldSaver& f, const char* key) const {
    if (!clip) return;
    f.out()[key] = clip->name();
    f.out()["clipLength"] = clip->length;
  }
  template <class L>
  bool Load(L& f, const char* key) {
    std::string name;
    if (!f.Read(key, name)) return false;
    const nlohmann::json* length = f.Find("clipLength");
    clip = std::make_shared<AudioClip>(name, length ? length->template get<float>() : 0.0f);
    return true;
  }
};
template <class P>
ClipByNameField<P> ClipByName(P& clip) {
  return {clip};
}

}  // namespace

void RegisterAudioComponents() {
  ComponentRegistry::Register<AudioSource>("AudioSource", [](auto& f, auto& s) {
    f("clip", ClipByName(s.clip));
    f("volume", s.volume);
    f("pitch", s.pitch);
    f("loop", s.loop);
    f("mute", s.mute);
    f("playOnAwake", s.playOnAwake);
    f("spatialBlend", s.spatialBlend);
  });
  ComponentRegistry::Register<AudioListener>("AudioListener");
}

}  // namespace engine
