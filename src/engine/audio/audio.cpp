#include "engine/audio/audio.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <glm/gtc/quaternion.hpp>

#include "engine/audio/audio_device.h"
#include "engine/core/live_list.h"
#include "engine/core/state_holders.h"
#include "engine/core/time.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/transform.h"

namespace engine {

using detail::AudioSources;
using detail::EnsureFrameHook;

struct ListenerPose {
  Vector3 position{0.0f};
  Quaternion inverseRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

namespace {
float& ListenerVolume() {
  static float v = 1.0f;
  return v;
}
bool& ListenerPause() {
  static bool p = false;
  return p;
}
detail::LiveList<AudioListener>& Listeners() {
  static detail::LiveList<AudioListener> l;
  return l;
}

// A streamed clip is queued in chunks of this many frames.
constexpr std::int64_t kStreamChunkFrames = 8192;
}  // namespace

// ---- the listener -------------------------------------------------------------------

float AudioListener::volume() { return ListenerVolume(); }
void AudioListener::set_volume(float v) { ListenerVolume() = std::clamp(v, 0.0f, 1.0f); }
bool AudioListener::pause() { return ListenerPause(); }
void AudioListener::set_pause(bool p) { ListenerPause() = p; }

AudioListener* AudioListener::Current() {
  for (AudioListener* l : Listeners().items())
    if (l && l->isActiveAndEnabled()) return l;
  return nullptr;
}

void AudioListener::OnEnable() { Listeners().Add(this, liveSlot_); }
void AudioListener::OnDisable() { Listeners().Remove(this, liveSlot_); }
AudioListener::~AudioListener() { Listeners().Remove(this, liveSlot_); }

// ---- a streamed clip's decode -------------------------------------------------------

namespace {

// Chunks a stream's decode may be ahead of the mixer by.
constexpr int kStreamSlots = 4;

// What the decode thread and the mixer's side share of one stream: the
// reader, the thread's alone once the stream has started (a seek comes
// before), and a ring of chunks made with the stream and reused. A slot that
// is ready belongs to the mixer until it gives it back; any other slot is
// the thread's.
struct StreamDecode {
  explicit StreamDecode(std::shared_ptr<const std::string> bytes) : reader(std::move(bytes)) {
    const std::size_t n = static_cast<std::size_t>(kStreamChunkFrames) * static_cast<std::size_t>(std::max(reader.channels(), 1));
    for (Slot& slot : slots) slot.pcm.resize(n);
  }
  SoundFileReader reader;
  std::atomic<bool> loop{false};  // the source's, read at each chunk
  struct Slot {
    std::vector<float> pcm;
    std::int64_t frames = 0;
    bool ready = false;
  };
  // Under the decoder's mutex from here on.
  Slot slots[kStreamSlots];
  int write = 0;       // the slot the thread fills next
  int read = 0;        // the slot the mixer takes next
  bool ended = false;  // the clip's end was read: no chunk after the ready ones
  bool dry = false;    // read again from its start, the clip gave nothing: looping finds no more
};

// The thread that decodes every streamed clip a chunk at a time, ahead of
// the mixer, so that a frame queues chunks already decoded. Started on first
// use; lives for the process.
class StreamDecoder {
 public:
  static StreamDecoder& Get() {
    static StreamDecoder* d = new StreamDecoder();
    return *d;
  }
  void Add(std::shared_ptr<StreamDecode> s) {
    {
      std::lock_guard lock(mutex);
      jobs_.push_back(std::move(s));
    }
    work.notify_one();
  }
  void Remove(const std::shared_ptr<StreamDecode>& s) {
    std::lock_guard lock(mutex);
    std::erase(jobs_, s);
  }
  // Guards the streams' slots; `work` wakes the thread (a slot given back,
  // a stream added), `done` the mixer (a chunk decoded).
  std::mutex mutex;
  std::condition_variable work, done;

 private:
  StreamDecoder() {
    jobs_.reserve(16);
    std::thread([this] { Run(); }).detach();
  }
  void Run() {
    std::unique_lock lock(mutex);
    std::size_t next = 0;
    for (;;) {
      // The streams in turn, each as far ahead as its ring allows.
      std::shared_ptr<StreamDecode> job;
      for (std::size_t i = 0; i < jobs_.size() && !job; ++i) {
        const std::shared_ptr<StreamDecode>& j = jobs_[(next + i) % jobs_.size()];
        if (!j->ended && !j->slots[j->write].ready) {
          job = j;
          next = (next + i + 1) % jobs_.size();
        }
      }
      if (!job) {
        work.wait(lock);
        continue;
      }
      StreamDecode::Slot& slot = job->slots[job->write];
      lock.unlock();
      bool dry = false;
      const std::int64_t got = Decode(*job, slot, dry);
      lock.lock();
      if (got <= 0) {
        job->ended = true;
        job->dry = dry;
      } else {
        slot.frames = got;
        slot.ready = true;
        job->write = (job->write + 1) % kStreamSlots;
        if (got < kStreamChunkFrames && !job->loop) job->ended = true;
      }
      done.notify_all();
    }
  }
  // One chunk; a looping clip goes on from its start without a gap.
  static std::int64_t Decode(StreamDecode& s, StreamDecode::Slot& slot, bool& dry) {
    const int channels = s.reader.channels();
    float* out = slot.pcm.data();
    std::int64_t got = s.reader.Read(out, kStreamChunkFrames);
    while (got < kStreamChunkFrames && s.loop) {
      s.reader.Seek(0);
      const std::int64_t more = s.reader.Read(out + got * channels, kStreamChunkFrames - got);
      if (more <= 0) {
        dry = got <= 0;
        break;
      }
      got += more;
    }
    return got;
  }
  std::vector<std::shared_ptr<StreamDecode>> jobs_;
};

}  // namespace

// The mixer's side of a streamed clip: its decode and the buffers it queues.
struct AudioSource::Stream {
  explicit Stream(const AudioClip& clip) : decode(std::make_shared<StreamDecode>(clip.encoded())) {
    // Room for the buffers a stream cycles through, made with it, so that
    // the frames that play it allocate nothing.
    spare.reserve(kBufferRoom);
    all.reserve(kBufferRoom);
  }
  static constexpr std::size_t kBufferRoom = 16;
  SoundFileReader& reader() { return decode->reader; }  // before Start only
  void Start(bool loop) {
    decode->loop = loop;
    StreamDecoder::Get().Add(decode);
    started = true;
  }
  std::shared_ptr<StreamDecode> decode;
  std::vector<ALuint> spare;
  std::vector<ALuint> all;
  int queued = 0;
  bool ended = false;
  bool started = false;
  ~Stream() {
    if (started) StreamDecoder::Get().Remove(decode);
    if (!all.empty() && AudioDevice::IsOpen()) alDeleteBuffers(static_cast<ALsizei>(all.size()), all.data());
  }
};

// ---- a source's state --------------------------------------------------------------

float AudioSource::VoicePitch() const {
  // The mixer plays forward only, within 0.01 .. 10 (OpenAL refuses no
  // number and keeps what the voice had): what it plays is the pitch the
  // source's own clock runs at too.
  if (std::isnan(pitch)) return 1.0f;
  return std::clamp(std::abs(pitch), 0.01f, 10.0f);
}

float AudioSource::Length() const {
  if (audible_) return audible_->length;
  return clip ? clip->length : 0.0f;
}

float AudioSource::timeLeft() const {
  if (!playing_) return 0.0f;
  return std::max(delay_, 0.0f) + std::max(Length() - time_, 0.0f) / VoicePitch();
}

void AudioSource::Play() {
  if (!isActiveAndEnabled()) return;
  playing_ = clip != nullptr;
  paused_ = false;
  time_ = 0.0f;
  delay_ = 0.0f;
  voiceClip_ = clip;
  audible_ = AudioClip::AudibleOf(clip);
  startPending_ = playing_;
  seekPending_ = -1.0f;
  startAt_ = 0.0f;
  streamEnding_ = false;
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
  startPending_ = false;
  StopVoice();
  audible_.reset();
}

void AudioSource::Pause() {
  if (playing_) paused_ = true;
}
void AudioSource::UnPause() { paused_ = false; }

void AudioSource::set_time(float t) {
  time_ = std::clamp(t, 0.0f, Length());
  if (playing_) seekPending_ = startAt_ = time_;
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> c, float volumeScale) {
  if (!c || !isActiveAndEnabled()) return;
  const float len = c->length / VoicePitch();
  unsigned voice = 0;
  std::shared_ptr<const AudioClip> a = AudioClip::AudibleOf(c);
  if (a && a->AlBuffer()) {
    voice = AudioDevice::Get().NewSource();
    if (voice) {
      alSourcei(voice, AL_BUFFER, static_cast<ALint>(a->AlBuffer()));
      alSourcei(voice, AL_LOOPING, AL_FALSE);
    }
  }
  oneShots_.push_back({std::move(c), len, volumeScale, voice, std::move(a)});
  if (voice) alSourcePlay(voice);
}

std::vector<std::string> AudioSource::oneShotNames() const {
  std::vector<std::string> out;
  for (const auto& o : oneShots_) out.push_back(o.clip->name());
  return out;
}

float AudioSource::HeardDeltaTime() {
  // The sound is silent while the app is in the background: none of that
  // time is mixed, and what played goes on where it was. The output device
  // plays the rest in real time, by itself; the loopback renders no more
  // than its longest render, and the clocks wait for the time it leaves out.
  const float front = Time::foregroundDeltaTime();
  if (AudioDevice::IsOpen() && !AudioDevice::Get().loopback()) return front;
  return std::min(front, static_cast<float>(AudioDevice::kMostSecondsPerRender));
}

void AudioSource::Advance(float dt) {
  if (dt <= 0.0f) return;
  if (AudioListener::pause() && !ignoreListenerPause) return;
  std::erase_if(oneShots_, [dt](OneShot& o) {
    if ((o.left -= dt) > 0.0f) return false;
    AudioDevice::Get().FreeSource(o.voice);
    return true;
  });
  if (!playing_ || paused_) return;
  float step = dt;
  if (delay_ > 0.0f) {
    const float used = std::min(delay_, step);
    delay_ -= used;
    step -= used;
    if (step <= 0.0f) return;
  }
  const float len = Length();
  if (len <= 0.0f) {
    playing_ = false;
    return;
  }
  time_ += step * VoicePitch();
  if (time_ >= len) {
    if (loop) {
      time_ = std::fmod(time_, len);
    } else {
      playing_ = false;
      time_ = 0.0f;
      streamEnding_ = stream_ != nullptr;
    }
  }
}

float AudioSource::GainAt(float distance) const {
  float rolloff = 1.0f;
  const float lo = std::max(minDistance, 0.0f);
  const float hi = std::max(maxDistance, lo);
  if (rolloffMode == AudioRolloffMode::Linear) {
    rolloff = hi > lo ? std::clamp(1.0f - (distance - lo) / (hi - lo), 0.0f, 1.0f) : (distance <= lo ? 1.0f : 0.0f);
  } else if (lo > 0.0f) {
    rolloff = lo / std::clamp(distance, lo, std::max(hi, lo));
  }
  const float blend = std::clamp(spatialBlend, 0.0f, 1.0f);
  return volume * (1.0f + (rolloff - 1.0f) * blend);
}

// ---- the mixer's side ---------------------------------------------------------------

void AudioSource::StartVoice() {
  StopVoice();
  if (!audible_) return;
  AudioDevice& device = AudioDevice::Get();
  if (audible_->streamed()) {
    stream_ = std::make_unique<Stream>(*audible_);
    if (!stream_->reader().ok()) {
      stream_.reset();
      return;
    }
  } else if (!audible_->AlBuffer()) {
    return;
  }
  if (!voice_) voice_ = device.NewSource();
  if (!voice_) {
    stream_.reset();
    return;
  }
  if (stream_) {
    alSourcei(voice_, AL_LOOPING, AL_FALSE);
    if (startAt_ > 0.0f) stream_->reader().Seek(static_cast<std::int64_t>(startAt_ * static_cast<float>(audible_->frequency)));
    stream_->Start(loop);
  } else {
    alSourcei(voice_, AL_BUFFER, static_cast<ALint>(audible_->AlBuffer()));
    alSourcef(voice_, AL_SEC_OFFSET, startAt_);
  }
  voiceHeld_ = audible_;
  voicePaused_ = false;
}

void AudioSource::StopVoice() {
  // The voice goes back to the mixer: a source that sounds nothing holds
  // none, so the voices go to the sounds that play (one kept by an idle
  // source would leave a later sound on another source silent for good).
  if (voice_ && AudioDevice::IsOpen()) AudioDevice::Get().FreeSource(voice_);
  voice_ = 0;
  stream_.reset();
  voiceHeld_.reset();
}

void AudioSource::RefillStream(float dt) {
  Stream& s = *stream_;
  ALint processed = 0;
  alGetSourcei(voice_, AL_BUFFERS_PROCESSED, &processed);
  while (processed-- > 0) {
    ALuint b = 0;
    alSourceUnqueueBuffers(voice_, 1, &b);
    s.spare.push_back(b);
    --s.queued;
  }
  StreamDecode& d = *s.decode;
  d.loop = loop;
  const int channels = d.reader.channels();
  const int frequency = d.reader.frequency();
  const ALenum format = channels == 2 ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_MONO_FLOAT32;
  const double chunkSeconds = static_cast<double>(kStreamChunkFrames) / frequency;
  // The frame's time the render sounds: no more than a frame's mix renders
  // (a frame of hours would otherwise decode hours of music into buffers).
  const float heard = dt > 0.0f ? std::min(dt, static_cast<float>(AudioDevice::kMostSecondsPerRender)) : 0.0f;
  // Enough queued for this frame's render and the next chunk; the chunks
  // this render cannot do without are waited for when the decode is behind.
  const int want = static_cast<int>(std::ceil((std::max(heard, 0.25f) + chunkSeconds) / chunkSeconds)) + 1;
  const int need = std::min(want, static_cast<int>(std::ceil(heard * std::max(VoicePitch(), 1.0f) / chunkSeconds)) + 2);
  StreamDecoder& decoder = StreamDecoder::Get();
  while (!s.ended && s.queued < want) {
    StreamDecode::Slot* slot = nullptr;
    {
      std::unique_lock lock(decoder.mutex);
      for (;;) {
        if (d.slots[d.read].ready) {
          slot = &d.slots[d.read];
          break;
        }
        if (d.ended) {
          if (!loop || d.dry) {
            s.ended = true;
            break;
          }
          // The end was read while the clip did not loop; it loops now: on
          // from its start, as the chunk would have if read now.
          d.ended = false;
          decoder.work.notify_one();
        }
        if (s.queued >= need) break;
        decoder.done.wait(lock);
      }
    }
    if (!slot) break;
    // (A chunk read on past the end while the clip looped is cut where the
    // clip ends by the source's own clock, which stops the voice there.)
    ALuint b = 0;
    if (!s.spare.empty()) {
      b = s.spare.back();
      s.spare.pop_back();
    } else {
      alGenBuffers(1, &b);
      s.all.push_back(b);
    }
    alBufferData(b, format, slot->pcm.data(),
                 static_cast<ALsizei>(slot->frames * channels * static_cast<std::int64_t>(sizeof(float))), frequency);
    alSourceQueueBuffers(voice_, 1, &b);
    ++s.queued;
    {
      std::lock_guard lock(decoder.mutex);
      slot->ready = false;
      d.read = (d.read + 1) % kStreamSlots;
    }
    decoder.work.notify_one();
  }
  // The buffers a long frame queued past what a stream cycles through go
  // back once played, rather than held for as long as the stream plays.
  while (s.spare.size() > Stream::kBufferRoom) {
    const ALuint b = s.spare.back();
    s.spare.pop_back();
    alDeleteBuffers(1, &b);
    std::erase(s.all, b);
  }
}

void AudioSource::SyncVoice(unsigned voice, float gain, const ListenerPose& listener) {
  // OpenAL refuses a gain below 0 or of no number and keeps what the voice
  // had (a new voice's is 1): such a volume is silence, and none is louder
  // than full.
  alSourcef(voice, AL_GAIN, gain > 0.0f ? std::min(gain, 1.0f) : 0.0f);
  alSourcef(voice, AL_PITCH, VoicePitch());
  alSourcei(voice, AL_SOURCE_RELATIVE, AL_TRUE);
  const float blend = std::clamp(spatialBlend, 0.0f, 1.0f);
  Vector3 dir(0.0f);
  if (blend > 1e-3f) {
    // The direction in the listener's frame; OpenAL looks down -z.
    const Vector3 rel = listener.inverseRotation * (transform()->position() - listener.position);
    const float len = glm::length(rel);
    if (len > 1e-4f) dir = Vector3(rel.x, rel.y, -rel.z) / len;
  }
  alSource3f(voice, AL_POSITION, dir.x, dir.y, dir.z);
  // A partly spatial sound is spread round the listener.
  alSourcef(voice, AL_SOURCE_RADIUS, 1.0f - blend);
}

void AudioSource::Sync(const ListenerPose& listener, float dt) {
  const bool held = AudioListener::pause() && !ignoreListenerPause;
  float distance = 0.0f;
  if (spatialBlend > 1e-3f) distance = glm::length(transform()->position() - listener.position);
  const float base = mute ? 0.0f : GainAt(distance) * AudioListener::volume();
  for (OneShot& o : oneShots_)
    if (o.voice) SyncVoice(o.voice, base * o.volumeScale, listener);

  if (!playing_) {
    if (startPending_ && audible_ && !audible_->streamed()) {
      // Ended by its clock in the frame it was played in (a clip shorter
      // than the frame): its voice sounds it whole in this render, and
      // stops at its end by itself.
      startPending_ = false;
      StartVoice();
      if (voice_ && audible_->AlBuffer()) {
        SyncVoice(voice_, base, listener);
        alSourcei(voice_, AL_LOOPING, AL_FALSE);
        alSourcePlay(voice_);
      }
      return;
    }
    if (streamEnding_ && stream_) {
      streamEnding_ = false;
      return;
    }
    streamEnding_ = false;
    if (voice_ && (stream_ || startPending_)) StopVoice();
    startPending_ = false;
    return;
  }
  // The loaded clip that sounded for the play's named one: its bundle has
  // unloaded it, and it no longer sounds.
  if (audible_ && audible_ != voiceClip_ && !audible_->IsAlive()) {
    Stop();
    return;
  }
  if (delay_ > 0.0f) return;
  if (startPending_) {
    startPending_ = false;
    StartVoice();
    if (voice_ && (stream_ || audible_)) {
      SyncVoice(voice_, base, listener);
      if (stream_) RefillStream(dt);
      else alSourcei(voice_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
      if (!held && !paused_) alSourcePlay(voice_);
      voicePaused_ = held || paused_;
    }
    seekPending_ = -1.0f;
    return;
  }
  if (!voice_) return;
  if (seekPending_ >= 0.0f) {
    seekPending_ = -1.0f;
    startPending_ = false;
    StartVoice();
    if (stream_) RefillStream(dt);
    if (!held && !paused_) alSourcePlay(voice_);
  }
  SyncVoice(voice_, base, listener);
  if (stream_) {
    RefillStream(dt);
    if (stream_->ended && stream_->queued == 0) {
      // Every chunk the stream gave has played: the play is over, though
      // the file claims more (one cut short, or a looping clip that gives
      // nothing from its start).
      playing_ = false;
      time_ = 0.0f;
      StopVoice();
      return;
    }
  } else {
    alSourcei(voice_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  }
  const bool hold = held || paused_;
  if (hold != voicePaused_) {
    voicePaused_ = hold;
    hold ? alSourcePause(voice_) : alSourcePlay(voice_);
  } else if (stream_ && !hold) {
    // A queue that ran dry in a long frame starts again once refilled.
    ALint state = 0;
    alGetSourcei(voice_, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING && stream_->queued > 0) alSourcePlay(voice_);
  }
}

void AudioSource::MixFrame() {
  if (!AudioDevice::IsOpen()) return;
  ListenerPose pose;
  if (AudioListener* l = AudioListener::Current()) {
    pose.position = l->transform()->position();
    pose.inverseRotation = glm::inverse(l->transform()->rotation());
  }
  const float dt = HeardDeltaTime();
  AudioSources().ForEach([&](AudioSource& s) {
    if (s.voice_ || !s.oneShots_.empty() || s.startPending_) s.Sync(pose, dt);
  });
  // The whole frame, so that the device tells what of it it leaves out.
  AudioDevice::Get().Render(Time::foregroundDeltaTime());
}

AudioSource::AudioSource() = default;

void AudioSource::OnEnable() {
  AudioSources().Add(this, liveSlot_);
  EnsureFrameHook();
  AudioDevice::Get();
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
  AudioSources().Remove(this, liveSlot_);
  Stop();
  for (const OneShot& o : oneShots_) AudioDevice::Get().FreeSource(o.voice);
  oneShots_.clear();
}

// The engine's reset deletes objects without OnDisable: leave the frame lists
// and give the mixer its voices back. The voice goes before the stream, whose
// buffers the mixer keeps while they are queued on it.
AudioSource::~AudioSource() {
  AudioSources().Remove(this, liveSlot_);
  if (AudioDevice::IsOpen()) {
    for (const OneShot& o : oneShots_) AudioDevice::Get().FreeSource(o.voice);
    AudioDevice::Get().FreeSource(voice_);
  }
  voice_ = 0;
  stream_.reset();
}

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
    // The length goes by the kind's rules as any number field does: one of
    // the wrong type, or past a float, leaves 0.
    float length = 0.0f;
    f.Read("clipLength", length);
    clip = std::make_shared<AudioClip>(name, length);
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
    f("minDistance", s.minDistance);
    f("maxDistance", s.maxDistance);
  });
  ComponentRegistry::Register<AudioListener>("AudioListener");
}

}  // namespace engine
