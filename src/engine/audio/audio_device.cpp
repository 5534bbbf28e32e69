#include "engine/audio/audio_device.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"

namespace engine {

namespace {

bool& PreferOutput() {
  static bool on = false;
  return on;
}
bool& ClosedFlag() {
  static bool closed = false;
  return closed;
}
AudioDevice*& Instance() {
  static AudioDevice* d = nullptr;
  return d;
}

// The most one frame's mix renders: a minute of sound.
constexpr std::int64_t kMostFramesPerRender = std::int64_t{AudioDevice::kMostSecondsPerRender} * AudioDevice::kFrequency;
// The most frames a 16-bit stereo WAV file holds: its RIFF size (the file
// less 8 bytes: 36 of header and the samples) is a 32-bit count.
constexpr std::int64_t kWavMostFrames = (std::int64_t{0xFFFFFFFF} - 36) / (2 * AudioDevice::kChannels);

// OpenAL Soft's stand-in backend when no output works: it discards the mix,
// which is no device to hear.
constexpr const char* kNullDeviceName = "No Output";

const ALCint* ContextAttributes(bool loopback) {
  // Enough voices for every pooled source of a busy scene; the loopback
  // renders plain stereo (no head-related filters, no limiter) so that the
  // mixed signal is the sum of the sources' gains. No effect sends: nothing
  // uses effects, and each send costs every voice its filters and gains.
  static const ALCint kLoopback[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY, AudioDevice::kFrequency, ALC_HRTF_SOFT, ALC_FALSE,
                                     ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, ALC_MONO_SOURCES, 1000,
                                     ALC_STEREO_SOURCES, 24, ALC_MAX_AUXILIARY_SENDS, 0, 0};
  static const ALCint kOutput[] = {ALC_MONO_SOURCES, 1000, ALC_STEREO_SOURCES, 24, ALC_MAX_AUXILIARY_SENDS, 0, 0};
  return loopback ? kLoopback : kOutput;
}

void ConfigureContext() {
  // Distances are the engine's business: each source's gain already holds
  // its roll-off, and OpenAL only pans. No Doppler shift.
  alDistanceModel(AL_NONE);
  alDopplerFactor(0.0f);
  alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
  const ALfloat orientation[] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
  alListenerfv(AL_ORIENTATION, orientation);
}

// At exit: the file is completed and the device closed; AL objects still
// alive after this are left alone (their owners test Closed()).
void CloseAtExit() {
  if (AudioDevice* d = Instance()) d->CloseWav();
  ClosedFlag() = true;
  if (ALCcontext* ctx = alcGetCurrentContext()) {
    ALCdevice* dev = alcGetContextsDevice(ctx);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(ctx);
    if (dev) alcCloseDevice(dev);
  }
}

}  // namespace

void AudioDevice::PreferOutputDevice(bool on) { PreferOutput() = on; }

bool AudioDevice::IsOpen() { return Instance() != nullptr && !ClosedFlag(); }
bool AudioDevice::Closed() { return ClosedFlag(); }

AudioDevice& AudioDevice::Get() {
  if (!Instance()) {
    // Lives for the process: clips and sources release their AL objects
    // into it until the exit handler closes it.
    Instance() = new AudioDevice();
    std::atexit(&CloseAtExit);
    // The sources' settings reach the mixer, and the loopback renders, once
    // every frame's changes are made.
    Engine::Get().AddFrameHook(FramePhase::EndOfFrame, [] { AudioSource::MixFrame(); });
  }
  return *Instance();
}

AudioDevice::AudioDevice() {
  if (PreferOutput()) {
    ALCdevice* dev = alcOpenDevice(nullptr);
    const char* n = dev ? alcGetString(dev, ALC_DEVICE_SPECIFIER) : nullptr;
    if (dev && n && std::string(n) != kNullDeviceName) {
      ALCcontext* ctx = alcCreateContext(dev, ContextAttributes(false));
      if (ctx && alcMakeContextCurrent(ctx)) {
        device_ = dev;
        context_ = ctx;
        loopback_ = false;
        name_ = n;
        ConfigureContext();
        Debug::Log("[Audio] playing on the output device \"" + name_ + "\"");
        return;
      }
      if (ctx) alcDestroyContext(ctx);
    }
    if (dev) alcCloseDevice(dev);
    Debug::Log("[Audio] no output device; the mix is rendered on the loopback device");
  }
  OpenLoopback();
}

void AudioDevice::OpenLoopback() {
  ALCdevice* dev = alcLoopbackOpenDeviceSOFT(nullptr);
  ALCcontext* ctx = dev ? alcCreateContext(dev, ContextAttributes(true)) : nullptr;
  if (!ctx || !alcMakeContextCurrent(ctx)) {
    // Nothing can mix: every sound stays silent, and nothing fails.
    Debug::LogError("[Audio] the loopback device does not open: no sound is mixed");
    if (ctx) alcDestroyContext(ctx);
    if (dev) alcCloseDevice(dev);
    return;
  }
  device_ = dev;
  context_ = ctx;
  loopback_ = true;
  name_ = "loopback";
  ConfigureContext();
}

void AudioDevice::Render(double seconds) {
  if (!loopback_ || !device_ || !(seconds > 0.0)) return;
  pending_ += seconds * kFrequency;
  // A frame lasts a fraction of a second, a stalled one some seconds; one of
  // hours (a device asleep without a pause, the clock set forward) would
  // want gigabytes of samples. Past a minute the rest of it is not mixed.
  if (pending_ > static_cast<double>(kMostFramesPerRender)) {
    const double skipped = (pending_ - static_cast<double>(kMostFramesPerRender)) / kFrequency;
    Debug::LogWarning("[Audio] a frame past a minute: " +
                      std::to_string(static_cast<long long>(std::min(std::round(skipped), 1e12))) +
                      " s of sound not mixed");
    pending_ = static_cast<double>(kMostFramesPerRender);
  }
  const auto frames = static_cast<std::int64_t>(pending_);
  if (frames <= 0) return;
  pending_ -= static_cast<double>(frames);
  const std::size_t need = static_cast<std::size_t>(frames) * kChannels;
  if (block_.size() < need) block_.resize(need);
  alcRenderSamplesSOFT(static_cast<ALCdevice*>(device_), block_.data(), static_cast<ALCsizei>(frames));
  renderedFrames_ += frames;
  if (capture_) captured_.insert(captured_.end(), block_.begin(), block_.begin() + static_cast<std::ptrdiff_t>(need));
  if (wav_) {
    // A WAV file counts its bytes in 32 bits: the frames past that are not
    // written, and the file ends with a header that still counts them right.
    const std::int64_t put = std::min(frames, kWavMostFrames - wavFrames_);
    const sf_count_t wrote = put > 0 ? sf_writef_float(static_cast<SNDFILE*>(wav_), block_.data(), put) : 0;
    if (wrote > 0) wavFrames_ += wrote;
    if (wrote != put) {
      FailWav(sf_strerror(static_cast<SNDFILE*>(wav_)));
    } else if (put < frames) {
      FailWav("a WAV file holds at most 4 GiB");
    } else if (wavFrames_ - wavCounted_ >= kFrequency) {
      // The header counts what the file holds as it grows, a second at a
      // time: a run that ends without closing the file (a signal the client
      // does not answer, a crash) leaves one that counts all but its last
      // second, not one that counts nothing.
      sf_command(static_cast<SNDFILE*>(wav_), SFC_UPDATE_HEADER_NOW, nullptr, 0);
      wavCounted_ = wavFrames_;
    }
  }
}

void AudioDevice::SetCapture(bool on) {
  capture_ = on;
  if (!on) captured_.clear();
}

bool AudioDevice::OpenWav(const std::string& path, std::string& error) {
  CloseWav();
  if (!loopback_) {
    error = "the mix plays on the output device, not on the loopback device";
    return false;
  }
  SF_INFO info{};
  info.samplerate = kFrequency;
  info.channels = kChannels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) {
    error = sf_strerror(nullptr);
    return false;
  }
  // Loud mixes are clipped, not wrapped round.
  sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  wav_ = f;
  wavPath_ = path;
  wavFrames_ = 0;
  wavCounted_ = 0;
  wavFailure_.clear();
  return true;
}

void AudioDevice::CloseWav() {
  if (!wav_) return;
  SNDFILE* f = static_cast<SNDFILE*>(wav_);
  wav_ = nullptr;
  // The header is written last, with the count of what the file holds.
  if (sf_close(f) != 0 && wavFailure_.empty()) FailWav(sf_strerror(nullptr));
}

void AudioDevice::FailWav(const std::string& why) {
  wavFailure_ = "the audio file '" + wavPath_ + "' could not be written on: " + why + " (it holds the first " +
                std::to_string(static_cast<double>(wavFrames_) / kFrequency) + " s)";
  Debug::LogError("[Audio] " + wavFailure_);
  // What it holds stays a whole WAV file; nothing more is written to it.
  CloseWav();
}

unsigned AudioDevice::NewSource() {
  if (!context_) return 0;
  alGetError();
  ALuint s = 0;
  alGenSources(1, &s);
  if (alGetError() != AL_NO_ERROR || s == 0) {
    if (!warnedNoSource_) Debug::LogWarning("[Audio] the mixer has no voice left: a sound stays silent");
    warnedNoSource_ = true;
    return 0;
  }
  ++sourcesInUse_;
  return s;
}

void AudioDevice::FreeSource(unsigned source) {
  if (!source || !context_ || ClosedFlag()) return;
  alSourceStop(source);
  alSourcei(source, AL_BUFFER, 0);
  alDeleteSources(1, &source);
  --sourcesInUse_;
}

}  // namespace engine
