// The audio path against OpenAL Soft and libsndfile doing the same work by
// hand: the audio manager's frame with 300 short effects playing (its own
// work, and the whole frame with the mixer's update and render), the mix of
// 32 sources for one second of 48 kHz output (seconds of output per second
// of work as "realtime"), and the decode of a clip.
#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "audio/audio_manager.h"
#include "core/facade.h"
#include "engine/audio/audio.h"
#include "engine/audio/audio_device.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"

namespace {

// At 48 kHz one such step is 48000 / 60 = 800 sample frames, the count the raw OpenAL loops pass
// to Frame.
constexpr float kFrame = 1.0f / 60.0f;

std::vector<float> Tone(float seconds, float frequency, int rate) {
  // The product is truncated to a whole sample count: 0.5 s at 48000 gives 24000 samples, 5 s at
  // 44100 gives 220500.
  std::vector<float> out(static_cast<std::size_t>(seconds * static_cast<float>(rate)));
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = 0.4f * std::sin(2.0f * std::numbers::pi_v<float> * frequency * static_cast<float>(i) / static_cast<float>(rate));
  return out;
}

// Half a second of 660 Hz is exactly 330 periods, so a looped clip joins end to start without a
// jump.
std::shared_ptr<engine::AudioClip> ToneClip(float seconds) {
  auto clip = std::make_shared<engine::AudioClip>("se_bench", 0.0f);
  clip->SetData(Tone(seconds, 660.0f, 48000), 1, 48000);
  return clip;
}

// A manager with `n` effects sounding (looped, so that they stay).
audio::AudioManager* Manager(int n) {
  engine::ResetWorld();
  engine::GameObject::Create("GameManager");
  auto* am = core::AppFacade::Instance().AddManager<audio::AudioManager>("AudioMgr");
  am->SetSEVolume(1.0f);
  // The same 0.01 that RawVoices sets as AL_GAIN. Samples peak at 0.4, so at that gain 300 voices
  // in phase sum to about 1.2.
  am->SkillVolume = 0.01f;
  auto clip = ToneClip(0.5f);
  for (int i = 0; i < n; ++i) am->Play(audio::SoundType::Skill, clip, {0, 0, 0}, true);
  // Five untimed frames run with the effects started, before any caller begins to measure.
  for (int i = 0; i < 5; ++i) engine::Engine::Get().Step(kFrame);
  return am;
}

void BM_ManagerFrame300_WithoutMixer(benchmark::State& state) {
  audio::AudioManager* am = Manager(300);
  for (int i = 0; i < 100; ++i) am->Update();
  // Only the manager's Update is timed. The engine is not stepped here, which is what separates
  // this figure from the WithMixer one.
  for (auto _ : bench::Counted(state)) am->Update();
  engine::ResetWorld();
}
BENCHMARK(BM_ManagerFrame300_WithoutMixer);

void BM_ManagerFrame300_WithMixer(benchmark::State& state) {
  Manager(300);
  for (int i = 0; i < 20; ++i) engine::Engine::Get().Step(kFrame);
  for (auto _ : bench::Counted(state)) engine::Engine::Get().Step(kFrame);
  engine::ResetWorld();
}
BENCHMARK(BM_ManagerFrame300_WithMixer);

// OpenAL by hand: the same voices set and rendered for one frame.
struct RawVoices {
  explicit RawVoices(int n, float seconds) {
    // Called for its effect alone: the next line takes the device from whatever context is
    // current, so the engine's device has to come first.
    engine::AudioDevice::Get();
    device = alcGetContextsDevice(alcGetCurrentContext());
    const std::vector<float> tone = Tone(seconds, 660.0f, 48000);
    alGenBuffers(1, &buffer);
    // The size is in bytes, 24000 samples * 4 = 96000 for half a second. OpenAL copies the data,
    // so the local tone may go when the constructor ends.
    alBufferData(buffer, AL_FORMAT_MONO_FLOAT32, tone.data(), static_cast<ALsizei>(tone.size() * sizeof(float)), 48000);
    voices.resize(static_cast<std::size_t>(n));
    alGenSources(n, voices.data());
    for (ALuint v : voices) {
      alSourcei(v, AL_BUFFER, static_cast<ALint>(buffer));
      alSourcei(v, AL_LOOPING, AL_TRUE);
      alSourcef(v, AL_GAIN, 0.01f);
      alSourcePlay(v);
    }
    // Room for 48000 stereo frames. With stereo float output Frame(800) fills the first 1600
    // floats, and the block never has to grow while timed.
    block.resize(48000 * 2);
  }
  // Sources go before the buffer, because OpenAL refuses to delete a buffer still attached to a
  // source. The device belongs to the engine and is left open.
  ~RawVoices() {
    alDeleteSources(static_cast<ALsizei>(voices.size()), voices.data());
    alDeleteBuffers(1, &buffer);
  }
  // The values are the same on every call; they are set again so that each timed frame includes
  // the cost of the per-voice calls.
  void Frame(int frames) {
    for (ALuint v : voices) {
      alSourcef(v, AL_GAIN, 0.01f);
      alSourcef(v, AL_PITCH, 1.0f);
      // With a relative position of zero each voice sits on the listener, wherever the listener
      // is.
      alSourcei(v, AL_SOURCE_RELATIVE, AL_TRUE);
      alSource3f(v, AL_POSITION, 0.0f, 0.0f, 0.0f);
      alSourcei(v, AL_LOOPING, AL_TRUE);
    }
    // Renders on the calling thread and moves the voices on by this many sample frames, so the
    // mixing cost falls inside the timed loop.
    alcRenderSamplesSOFT(device, block.data(), frames);
  }
  ALCdevice* device = nullptr;
  ALuint buffer = 0;
  std::vector<ALuint> voices;
  std::vector<float> block;
};

void BM_ManagerFrame300_RawOpenAL(benchmark::State& state) {
  engine::ResetWorld();
  RawVoices raw(300, 0.5f);
  for (auto _ : bench::Counted(state)) raw.Frame(800);
}
BENCHMARK(BM_ManagerFrame300_RawOpenAL);

// One second of output with 32 sources, in frames of 1/60 s.
void BM_Mix32_Client(benchmark::State& state) {
  Manager(32);
  for (auto _ : bench::Counted(state))
    for (int i = 0; i < 60; ++i) engine::Engine::Get().Step(kFrame);
  // One iteration is one second of output, so iterations per second is the realtime factor: 5 ms
  // an iteration reads as 200.
  state.counters["realtime"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  engine::ResetWorld();
}
BENCHMARK(BM_Mix32_Client)->Unit(benchmark::kMillisecond);

void BM_Mix32_RawOpenAL(benchmark::State& state) {
  engine::ResetWorld();
  RawVoices raw(32, 0.5f);
  for (auto _ : bench::Counted(state))
    for (int i = 0; i < 60; ++i) raw.Frame(800);
  state.counters["realtime"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mix32_RawOpenAL)->Unit(benchmark::kMillisecond);

// A 5 s tone as a WAV file.
const std::string& WavBytes() {
  // Encoded on the first call and kept, so both decode benchmarks read the same bytes.
  static const std::string bytes =
      engine::EncodeSoundFile(Tone(5.0f, 440.0f, 44100), 1, 44100, engine::SoundFileFormat::Wav);
  return bytes;
}

void BM_ClipDecode_Client(benchmark::State& state) {
  for (auto _ : bench::Counted(state)) {
    engine::AudioClip clip("se_bench", engine::EncodedSound{WavBytes(), ""});
    benchmark::DoNotOptimize(clip.data().data());
  }
}
BENCHMARK(BM_ClipDecode_Client)->Unit(benchmark::kMicrosecond);

// libsndfile by hand over the same bytes in memory.
struct MemFile {
  // Not owned: the string must outlive every libsndfile call that uses this struct.
  const std::string* bytes;
  sf_count_t at = 0;
};
void BM_ClipDecode_RawSndfile(benchmark::State& state) {
  // The callbacks are positional: length, seek, read, write, tell. They capture nothing, as C
  // function pointers require, so their state arrives through the user pointer. Write reports 0
  // bytes, as the file is opened for reading only.
  SF_VIRTUAL_IO io{
      [](void* u) { return static_cast<sf_count_t>(static_cast<MemFile*>(u)->bytes->size()); },
      [](sf_count_t off, int whence, void* u) {
        auto* m = static_cast<MemFile*>(u);
        const auto size = static_cast<sf_count_t>(m->bytes->size());
        // Any whence other than SEEK_SET and SEEK_CUR counts from the end: offset -4 in 100 bytes
        // gives 96.
        m->at = whence == SEEK_SET ? off : whence == SEEK_CUR ? m->at + off : size + off;
        return m->at;
      },
      [](void* out, sf_count_t n, void* u) {
        auto* m = static_cast<MemFile*>(u);
        const sf_count_t left = static_cast<sf_count_t>(m->bytes->size()) - m->at;
        // A read near the end is cut short: 16 bytes asked with 10 left copies and returns 10, and
        // at the end it returns 0.
        const sf_count_t k = n < left ? n : left;
        std::memcpy(out, m->bytes->data() + m->at, static_cast<std::size_t>(k));
        m->at += k;
        return k;
      },
      [](const void*, sf_count_t, void*) -> sf_count_t { return 0; },
      [](void* u) { return static_cast<MemFile*>(u)->at; }};
  for (auto _ : bench::Counted(state)) {
    std::string copy = WavBytes();
    MemFile m{&copy};
    // Zeroed because libsndfile wants the format field 0 when it opens a file for reading; the
    // open then fills in frames and channels.
    SF_INFO info{};
    SNDFILE* f = sf_open_virtual(&io, SFM_READ, &info, &m);
    std::vector<float> pcm(static_cast<std::size_t>(info.frames * info.channels));
    // Counts frames, not single samples, which is why the vector above is sized frames * channels.
    sf_readf_float(f, pcm.data(), info.frames);
    // Closed while m and copy are still in scope, since the handle reads through them.
    sf_close(f);
    benchmark::DoNotOptimize(pcm.data());
  }
}
BENCHMARK(BM_ClipDecode_RawSndfile)->Unit(benchmark::kMicrosecond);

}  // namespace

// Each pair names the client's benchmark first and the hand-written one second. The WithoutMixer
// run has no raw counterpart and so no ratio.
ZQ_BENCH_RATIO(BM_ManagerFrame300_WithMixer, BM_ManagerFrame300_RawOpenAL);
ZQ_BENCH_RATIO(BM_Mix32_Client, BM_Mix32_RawOpenAL);
ZQ_BENCH_RATIO(BM_ClipDecode_Client, BM_ClipDecode_RawSndfile);
ZQ_BENCH_MAIN();
