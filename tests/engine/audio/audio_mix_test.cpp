// Clips decode from sound files and sources play them through the mixer:
// on the loopback device at a fixed step the rendered signal is read back
// (its length follows the frame clock, its level the source's gain, its
// sides the source's place round the listener).
#include <gtest/gtest.h>

#include <AL/al.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/audio_device.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"

namespace {

using engine::AudioClip;
using engine::AudioDevice;
using engine::AudioSource;

std::vector<float> Tone(float seconds, float frequency, int channels = 1, int rate = 48000, float amplitude = 0.5f) {
  const int frames = static_cast<int>(seconds * static_cast<float>(rate));
  std::vector<float> out(static_cast<std::size_t>(frames * channels));
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      out[static_cast<std::size_t>(i * channels + c)] =
          amplitude * std::sin(2.0f * std::numbers::pi_v<float> * frequency * static_cast<float>(i) / static_cast<float>(rate));
  return out;
}

std::shared_ptr<AudioClip> ToneClip(const char* name, float seconds, float frequency = 440.0f) {
  auto clip = std::make_shared<AudioClip>(name, 0.0f);
  clip->SetData(Tone(seconds, frequency), 1, 48000);
  return clip;
}

// RMS of one channel (0 left, 1 right, -1 both) of interleaved stereo frames [from, to).
double Rms(const std::vector<float>& mix, std::size_t from, std::size_t to, int channel = -1) {
  double sum = 0.0;
  std::size_t n = 0;
  for (std::size_t f = from; f < to && f * 2 + 1 < mix.size(); ++f)
    for (int c = 0; c < 2; ++c) {
      if (channel >= 0 && c != channel) continue;
      const double v = mix[f * 2 + static_cast<std::size_t>(c)];
      sum += v * v;
      ++n;
    }
  return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

class AudioMixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    AudioDevice::Get().SetCapture(true);
  }
  void TearDown() override {
    AudioDevice::Get().SetCapture(false);
    engine::ResetWorld();
  }
  static void Frames(int n, float dt = 0.02f) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().Step(dt);
  }
  static const std::vector<float>& Mix() { return AudioDevice::Get().captured(); }
  static AudioSource* Source(const char* name, std::shared_ptr<AudioClip> clip) {
    auto* s = engine::GameObject::Create(name)->AddComponent<AudioSource>();
    s->playOnAwake = false;
    s->clip = std::move(clip);
    return s;
  }
};

TEST_F(AudioMixTest, TheLoopbackRendersExactlyTheFramesTime) {
  ASSERT_TRUE(AudioDevice::Get().loopback());
  AudioDevice::Get().ClearCaptured();
  // 90 frames of 1/60 s: 1.5 s, 72000 frames at 48 kHz, whatever the step's rounding.
  Frames(90, 1.0f / 60.0f);
  EXPECT_NEAR(static_cast<double>(Mix().size()) / 2.0, 72000.0, 1.0);
}

// The app sent to the background and brought back: the frame after the
// return lasts the time away, but the sound was silent meanwhile. The
// loopback renders none of that time, and music under way goes on where it
// was instead of having played to its end unheard.
TEST_F(AudioMixTest, TimeInTheBackgroundIsNotRendered) {
  engine::ManualClock clock;
  engine::ScopedClock use(clock);
  AudioSource* s = Source("music", ToneClip("tone", 3.0f));
  s->Play();
  Frames(10);
  ASSERT_TRUE(s->isPlaying());
  const float before = s->time();
  const std::int64_t rendered = AudioDevice::Get().renderedFrames();
  auto& e = engine::Engine::Get();
  e.SendApplicationPause(true);
  clock.Advance(60.0);
  e.SendApplicationPause(false);
  e.Step(60.0f);  // the frame that lasts a minute away
  EXPECT_LE(AudioDevice::Get().renderedFrames() - rendered, 960);  // a frame of 0.02 s at most
  EXPECT_TRUE(s->isPlaying());
  EXPECT_LE(s->time(), before + 0.021f);
  // Back in the foreground the mix follows the frames again.
  Frames(10);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(static_cast<double>(AudioDevice::Get().renderedFrames() - rendered), 9600.0, 960.0);
  // A long frame with no pause around it is rendered in full.
  const std::int64_t stalled = AudioDevice::Get().renderedFrames();
  e.Step(5.0f);
  EXPECT_NEAR(static_cast<double>(AudioDevice::Get().renderedFrames() - stalled), 240000.0, 1.0);
  EXPECT_FALSE(s->isPlaying());
}

// A frame that lasts far longer than any a running client makes (the device
// asleep with no pause sent, the clock set forward) is not mixed in full:
// a day of sound is some 33 GB of samples. The mix renders its first minute
// and goes on with the frames after it as before.
TEST_F(AudioMixTest, AFrameOfADayRendersItsFirstMinuteOnly) {
  AudioSource* s = Source("music", ToneClip("tone", 3.0f));
  s->loop = true;
  s->Play();
  Frames(10);
  engine::LogCapture log;
  const std::int64_t before = AudioDevice::Get().renderedFrames();
  engine::Engine::Get().Step(86400.0f);
  EXPECT_FALSE(log.Contains(engine::LogType::Error, "Exception")) << "the mix of the long frame failed";
  EXPECT_EQ(AudioDevice::Get().renderedFrames() - before, std::int64_t{60} * AudioDevice::kFrequency);
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "86340 s of sound not mixed"));
  const std::int64_t after = AudioDevice::Get().renderedFrames();
  Frames(10);
  EXPECT_NEAR(static_cast<double>(AudioDevice::Get().renderedFrames() - after), 9600.0, 960.0);
  EXPECT_TRUE(s->isPlaying());
}

// The minute a frame past a minute sounds is the minute the source's clock
// runs: what the source reports is where its sound is, and a play is over
// where its sound ends, not the time the mix left out before that.
TEST_F(AudioMixTest, AFrameLongerThanTheMixRendersRunsTheSourcesClockAsFarAsItSounds) {
  AudioSource* s = Source("music", ToneClip("long", 100.0f));
  s->Play();
  Frames(10);
  const float before = s->time();
  engine::Engine::Get().Step(70.0f);  // sounds its first minute
  EXPECT_NEAR(s->time(), before + 60.0f, 0.05f);
  AudioDevice::Get().ClearCaptured();
  Frames(35, 1.0f);  // up to 95 s of the clip's 100
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), before + 95.0f, 0.05f);
  const std::size_t frames = Mix().size() / 2;
  EXPECT_GT(Rms(Mix(), frames - AudioDevice::kFrequency, frames), 0.1) << "its last second before the end";
  Frames(6, 1.0f);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioMixTest, ClipsDecodeFromEveryFileKind) {
  struct Row {
    const char* what;
    engine::SoundFileFormat format;
    int channels;
    int rate;
  };
  for (const Row& r : {Row{"wav", engine::SoundFileFormat::Wav, 1, 22050},
                       Row{"ogg", engine::SoundFileFormat::OggVorbis, 2, 44100},
                       Row{"flac", engine::SoundFileFormat::Flac, 1, 48000}}) {
    const std::vector<float> samples = Tone(0.5f, 440.0f, r.channels, r.rate);
    std::string bytes = engine::EncodeSoundFile(samples, r.channels, r.rate, r.format);
    ASSERT_FALSE(bytes.empty()) << r.what;
    AudioClip clip("tone", engine::EncodedSound{std::move(bytes), "a test"});
    EXPECT_FALSE(clip.loadFailed()) << r.what;
    EXPECT_EQ(clip.channels, r.channels) << r.what;
    EXPECT_EQ(clip.frequency, r.rate) << r.what;
    EXPECT_NEAR(clip.length, 0.5f, 0.01f) << r.what;
    // The tone's level survives the round trip (amplitude 0.5: RMS 0.354).
    double sum = 0.0;
    for (float v : clip.data()) sum += static_cast<double>(v) * v;
    EXPECT_NEAR(std::sqrt(sum / static_cast<double>(clip.data().size())), 0.5 / std::sqrt(2.0), 0.02) << r.what;
  }
}

TEST_F(AudioMixTest, AClipThatDoesNotDecodeIsAnErrorNamingItAndStaysSilent) {
  engine::LogCapture log;
  auto clip = std::make_shared<AudioClip>("se_broken", engine::EncodedSound{"RIFF not a sound", "bundle audiose"});
  EXPECT_TRUE(clip->loadFailed());
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "se_broken in bundle audiose does not decode"));
  AudioSource* s = Source("Broken", clip);
  s->Play();
  AudioDevice::Get().ClearCaptured();
  Frames(10);
  EXPECT_EQ(Rms(Mix(), 0, Mix().size() / 2), 0.0);
}

TEST_F(AudioMixTest, TheMixFollowsTheSourcesGain) {
  AudioSource* s = Source("Tone", ToneClip("tone", 4.0f));
  s->loop = true;
  s->Play();
  Frames(5);
  AudioDevice::Get().ClearCaptured();
  Frames(25);
  const double full = Rms(Mix(), 0, Mix().size() / 2);
  ASSERT_GT(full, 0.05);
  struct Row {
    float volume;
    bool mute;
    double share;
  };
  for (const Row& r : {Row{0.5f, false, 0.5}, Row{0.24f, false, 0.24}, Row{1.0f, true, 0.0}}) {
    s->volume = r.volume;
    s->mute = r.mute;
    Frames(5);  // past OpenAL's short gain ramp
    AudioDevice::Get().ClearCaptured();
    Frames(25);
    EXPECT_NEAR(Rms(Mix(), 0, Mix().size() / 2) / full, r.share, 0.01) << r.volume;
  }
}

TEST_F(AudioMixTest, ASoundToTheListenersRightIsLouderOnTheRight) {
  auto* listener = engine::GameObject::Create("Ears")->AddComponent<engine::AudioListener>();
  listener->transform()->SetPosition({10.0f, 0.0f, 0.0f});
  struct Row {
    const char* what;
    engine::Vector3 at;
    float yaw;  // the listener's turn about y (degrees)
    int louder;  // 0 left, 1 right
  };
  for (const Row& r : {Row{"right", {15.0f, 0.0f, 0.0f}, 0.0f, 1}, Row{"left", {5.0f, 0.0f, 0.0f}, 0.0f, 0},
                       // Turned round, the listener hears the +x side on its left.
                       Row{"right, turned round", {15.0f, 0.0f, 0.0f}, 180.0f, 0}}) {
    listener->transform()->SetRotation(engine::Quaternion(glm::radians(engine::Vector3(0.0f, r.yaw, 0.0f))));
    AudioSource* s = Source("Placed", ToneClip("tone", 2.0f));
    s->spatialBlend = 1.0f;
    s->maxDistance = 50.0f;
    s->transform()->SetPosition(r.at);
    s->Play();
    Frames(3);
    AudioDevice::Get().ClearCaptured();
    Frames(20);
    const double left = Rms(Mix(), 0, Mix().size() / 2, 0);
    const double right = Rms(Mix(), 0, Mix().size() / 2, 1);
    if (r.louder == 1)
      EXPECT_GT(right, left * 2.0) << r.what;
    else
      EXPECT_GT(left, right * 2.0) << r.what;
    engine::Object::DestroyImmediate(s->gameObject());
  }
}

TEST_F(AudioMixTest, TheRollOffLowersAPlacedSoundWithDistance) {
  AudioSource* s = Source("Placed", nullptr);
  s->spatialBlend = 1.0f;
  s->minDistance = 0.0f;
  s->maxDistance = 20.0f;
  s->rolloffMode = engine::AudioRolloffMode::Linear;
  struct Row {
    float distance;
    float gain;
  };
  for (const Row& r : {Row{0.0f, 1.0f}, Row{5.0f, 0.75f}, Row{10.0f, 0.5f}, Row{25.0f, 0.0f}})
    EXPECT_FLOAT_EQ(s->GainAt(r.distance), r.gain) << r.distance;
  s->rolloffMode = engine::AudioRolloffMode::Logarithmic;
  s->minDistance = 1.0f;
  s->maxDistance = 500.0f;
  EXPECT_FLOAT_EQ(s->GainAt(0.5f), 1.0f);
  EXPECT_FLOAT_EQ(s->GainAt(4.0f), 0.25f);
  // A 2D sound is heard the same everywhere.
  s->spatialBlend = 0.0f;
  EXPECT_FLOAT_EQ(s->GainAt(400.0f), 1.0f);
}

// Clips are WAV, Ogg Vorbis or FLAC files: the other kinds libsndfile reads
// (an AU file, MPEG audio through libmpg123) are refused before any decoder
// of theirs sees the bytes, and the clip stays silent.
TEST_F(AudioMixTest, OnlyTheClipsFileKindsDecode) {
  // An AU file of 8 frames of 16-bit PCM at 8000 Hz, mono.
  std::string au = std::string(".snd") + std::string("\0\0\0\x18", 4) + std::string("\0\0\0\x10", 4) +
                   std::string("\0\0\0\x03", 4) + std::string("\0\0\x1f\x40", 4) + std::string("\0\0\0\x01", 4);
  for (int i = 0; i < 8; ++i) au += std::string("\x10\x00", 2);
  std::ifstream in(std::string(ZQ_SOURCE_DIR) + "/tests/fuzz/corpus/audio_clip/mpeg_layer1_after_junk.bin",
                   std::ios::binary);
  const std::string mpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(mpeg.empty());
  for (const auto& [what, bytes] : {std::pair{"au", au}, std::pair{"mpeg", mpeg}}) {
    SCOPED_TRACE(what);
    engine::LogCapture log;
    AudioClip clip("se_other", engine::EncodedSound{bytes, "bundle audiose"});
    EXPECT_TRUE(clip.loadFailed());
    EXPECT_FALSE(clip.hasSamples());
    EXPECT_TRUE(log.Contains(engine::LogType::Error,
                             "se_other in bundle audiose does not decode: not a WAV, Ogg Vorbis or FLAC file"));
  }
}

// An Ogg clip is one whose first stream opens with the three Vorbis headers
// as libvorbis reads them; one whose headers do not read (cut short, or
// broken as the fuzz corpus keeps one) is refused before libsndfile opens
// it, which would keep what it set up for such a stream. Whole clips, mono
// and stereo, still decode.
TEST_F(AudioMixTest, AnOggClipWhoseVorbisHeadersDoNotReadIsRefused) {
  auto corpus = [](const char* name) {
    std::ifstream in(std::string(ZQ_SOURCE_DIR) + "/tests/fuzz/corpus/audio_clip/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string tone = corpus("tone.ogg");
  ASSERT_GT(tone.size(), 200u);
  // The identification header fills the first page (58 bytes with its head);
  // the comment and setup headers follow on the next.
  const std::pair<const char*, std::string> broken[] = {
      {"the fuzz corpus's", corpus("vorbis_headers_broken.ogg")},
      {"the first page alone", tone.substr(0, 58)},
      {"cut short on the second page", tone.substr(0, 160)},
  };
  for (const auto& [what, bytes] : broken) {
    SCOPED_TRACE(what);
    ASSERT_GT(bytes.size(), 4u);
    engine::LogCapture log;
    AudioClip clip("se_ogg", engine::EncodedSound{bytes, "bundle audiose"});
    EXPECT_TRUE(clip.loadFailed());
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "se_ogg in bundle audiose does not decode: not an Ogg Vorbis "
                                                     "stream (its Vorbis headers do not read)"));
  }
  for (const char* whole : {"tone.ogg", "tone_stereo.ogg"}) {
    SCOPED_TRACE(whole);
    AudioClip clip("se_ogg", engine::EncodedSound{corpus(whole), "bundle audiose"});
    EXPECT_FALSE(clip.loadFailed());
    EXPECT_TRUE(clip.hasSamples());
  }
}

TEST_F(AudioMixTest, ALongClipIsStreamedAndLoopsWithoutAGap) {
  const std::vector<float> tone = Tone(AudioClip::kStreamAbove + 1.0f, 220.0f);
  auto clip = std::make_shared<AudioClip>(
      "bgm_long", engine::EncodedSound{engine::EncodeSoundFile(tone, 1, 48000, engine::SoundFileFormat::Flac), ""});
  ASSERT_TRUE(clip->streamed());
  EXPECT_TRUE(clip->data().empty());
  EXPECT_NEAR(clip->length, AudioClip::kStreamAbove + 1.0f, 0.01f);
  AudioSource* s = Source("Music", clip);
  s->loop = true;
  s->Play();
  Frames(3, 0.25f);
  AudioDevice::Get().ClearCaptured();
  // Past the clip's end and round again, in long frames: sound all the way.
  for (int i = 0; i < 70; ++i) {
    const std::size_t before = Mix().size() / 2;
    Frames(1, 0.25f);
    EXPECT_GT(Rms(Mix(), before, Mix().size() / 2), 0.1) << "frame " << i;
  }
  EXPECT_TRUE(s->isPlaying());
}

// A streamed clip is decoded ahead of the mixer, a chunk at a time: the
// mixed signal is sample for sample the one of the same samples played as
// a whole clip, in short frames and in long ones.
TEST_F(AudioMixTest, AStreamedClipMixesTheSameSamplesAsTheWholeClip) {
  std::vector<float> music = Tone(AudioClip::kStreamAbove + 1.0f, 330.0f, 1, AudioDevice::kFrequency);
  // A level that changes along the clip, so that a chunk out of place shows.
  for (std::size_t i = 0; i < music.size(); ++i) music[i] *= 0.3f + 0.7f * static_cast<float>(i % 9000) / 9000.0f;
  const std::string flac = engine::EncodeSoundFile(music, 1, AudioDevice::kFrequency, engine::SoundFileFormat::Flac);
  auto streamed = std::make_shared<AudioClip>("bgm_streamed", engine::EncodedSound{flac, ""});
  ASSERT_TRUE(streamed->streamed());
  // The reference: the file's own samples, decoded whole.
  engine::SoundFileReader reader(std::make_shared<const std::string>(flac));
  ASSERT_TRUE(reader.ok());
  std::vector<float> decoded(static_cast<std::size_t>(reader.frames()));
  ASSERT_EQ(reader.Read(decoded.data(), reader.frames()), reader.frames());
  auto whole = std::make_shared<AudioClip>("bgm_whole", 0.0f);
  whole->SetData(decoded, 1, AudioDevice::kFrequency);
  auto play = [&](std::shared_ptr<AudioClip> clip) {
    engine::ResetWorld();
    AudioDevice::Get().SetCapture(true);
    AudioSource* s = Source("Music", std::move(clip));
    s->Play();
    AudioDevice::Get().ClearCaptured();
    Frames(90, 1.0f / 60.0f);
    Frames(6, 0.25f);
    Frames(30, 1.0f / 60.0f);
    EXPECT_TRUE(s->isPlaying());
    return Mix();
  };
  const std::vector<float> fromStream = play(streamed);
  const std::vector<float> fromWhole = play(whole);
  // Both start with the clip's first sample; the frame clock's leftover
  // fraction of a sample frame may give one run a frame more at the end.
  // OpenAL Soft fades a voice of a whole buffer in over its first render
  // (a queued one starts at full gain): the first frame's sound is left out.
  const std::size_t n = std::min(fromStream.size(), fromWhole.size());
  const std::size_t first = static_cast<std::size_t>(AudioDevice::kFrequency / 60) * 2;
  ASSERT_GT(n, static_cast<std::size_t>(AudioDevice::kFrequency) * 2 * 3);
  ASSERT_GT(Rms(fromWhole, first / 2, n / 2), 0.1);
  std::size_t differ = 0;
  for (std::size_t i = first; i < n; ++i)
    if (std::abs(fromStream[i] - fromWhole[i]) > 1e-6f) ++differ;
  EXPECT_EQ(differ, 0u) << "of " << n << " samples";
}

// The decode reads on past a looping clip's end before the mixer gets
// there; a clip that stops looping meanwhile still ends at its end, and one
// that keeps looping sounds on.
TEST_F(AudioMixTest, AStreamedClipThatStopsLoopingNearItsEndEndsThere) {
  const float seconds = AudioClip::kStreamAbove + 0.5f;
  const std::string flac =
      engine::EncodeSoundFile(Tone(seconds, 220.0f, 1, AudioDevice::kFrequency), 1, AudioDevice::kFrequency,
                              engine::SoundFileFormat::Flac);
  for (const bool keepLooping : {false, true}) {
    SCOPED_TRACE(keepLooping ? "looping on" : "looping turned off");
    engine::ResetWorld();
    AudioDevice::Get().SetCapture(true);
    AudioSource* s = Source("Music", std::make_shared<AudioClip>("bgm_loop", engine::EncodedSound{flac, ""}));
    s->loop = true;
    s->Play();
    const float dt = 1.0f / 60.0f;
    const int before = static_cast<int>((seconds - 0.4f) / dt);
    Frames(before, dt);
    s->loop = keepLooping;
    AudioDevice::Get().ClearCaptured();
    Frames(60, dt);  // a second more: past the end by 0.6 s
    const std::size_t end = static_cast<std::size_t>(0.4f * AudioDevice::kFrequency);
    const std::size_t past = end + AudioDevice::kFrequency / 20;  // 50 ms on
    EXPECT_GT(Rms(Mix(), 0, end - AudioDevice::kFrequency / 20), 0.1);
    if (keepLooping) {
      EXPECT_GT(Rms(Mix(), past, Mix().size() / 2), 0.1);
      EXPECT_TRUE(s->isPlaying());
    } else {
      EXPECT_LT(Rms(Mix(), past, Mix().size() / 2), 1e-4);
      EXPECT_FALSE(s->isPlaying());
    }
  }
}

// A frame far longer than the mix renders (the device asleep, the clock set
// forward) does not decode streamed music for its whole length: the decode
// keeps to what one frame's render can sound, and the buffers it queued for
// that are given back once played. Music goes on sounding after it.
TEST_F(AudioMixTest, ALongFrameDecodesNoMoreMusicThanItsRenderSounds) {
  const std::string flac = engine::EncodeSoundFile(Tone(AudioClip::kStreamAbove + 1.0f, 220.0f, 1, AudioDevice::kFrequency),
                                                   1, AudioDevice::kFrequency, engine::SoundFileFormat::Flac);
  AudioDevice::Get().SetCapture(false);
  const auto inUse = [] { return static_cast<long>(mallinfo2().uordblks + mallinfo2().hblkhd); };
  // The mix's own block for a frame's longest render is made before measuring.
  engine::Engine::Get().Step(600.0f);
  AudioSource* s = Source("Music", std::make_shared<AudioClip>("bgm_long", engine::EncodedSound{flac, ""}));
  ASSERT_TRUE(s->clip->streamed());
  s->loop = true;
  s->Play();
  Frames(10);
  const long before = inUse();
  engine::Engine::Get().Step(600.0f);  // ten minutes: some 110 MB of samples
  Frames(10);
  EXPECT_LT(inUse() - before, 8L << 20) << "bytes kept after the long frame";
  AudioDevice::Get().SetCapture(true);
  Frames(10);
  EXPECT_GT(Rms(Mix(), 0, Mix().size() / 2), 0.1);
  EXPECT_TRUE(s->isPlaying());
}

// A long clip whose header promises more than its samples hold (a download
// cut short after the header): looping, the decode finds nothing from its
// start again and again, and the frame goes on without its sound.
TEST_F(AudioMixTest, ALoopingStreamedClipWithNoSamplesLeftEndsWithoutHoldingTheFrame) {
  std::string flac = engine::EncodeSoundFile(Tone(AudioClip::kStreamAbove + 1.0f, 220.0f, 1, AudioDevice::kFrequency), 1,
                                             AudioDevice::kFrequency, engine::SoundFileFormat::Flac);
  // Cut after the metadata blocks: each has a 4-byte head, its top bit marking the last.
  std::size_t at = 4;
  for (bool last = false; !last && at + 4 <= flac.size();) {
    last = (static_cast<unsigned char>(flac[at]) & 0x80) != 0;
    at += 4 + ((static_cast<std::size_t>(static_cast<unsigned char>(flac[at + 1])) << 16) |
               (static_cast<std::size_t>(static_cast<unsigned char>(flac[at + 2])) << 8) |
               static_cast<std::size_t>(static_cast<unsigned char>(flac[at + 3])));
  }
  ASSERT_LT(at, flac.size());
  flac.resize(at);
  auto clip = std::make_shared<AudioClip>("bgm_cut", engine::EncodedSound{flac, "bundle bgm"});
  ASSERT_TRUE(clip->streamed());
  AudioSource* s = Source("Music", clip);
  s->loop = true;
  s->Play();
  AudioDevice::Get().ClearCaptured();
  Frames(10);
  EXPECT_NEAR(static_cast<double>(Mix().size()) / 2.0, 0.2 * AudioDevice::kFrequency, 2.0);
  EXPECT_LT(Rms(Mix(), 0, Mix().size() / 2), 1e-4);
}

// A long clip cut short in the middle (a download broken off): its header
// still claims the whole length. Played once, it sounds what it holds and
// is over where its sound ends, not where the header said it would.
TEST_F(AudioMixTest, AStreamedClipCutShortIsOverWhereItsSoundEnds) {
  std::string flac = engine::EncodeSoundFile(Tone(AudioClip::kStreamAbove + 1.0f, 220.0f, 1, AudioDevice::kFrequency), 1,
                                             AudioDevice::kFrequency, engine::SoundFileFormat::Flac);
  flac.resize(flac.size() / 4);
  auto clip = std::make_shared<AudioClip>("bgm_cut", engine::EncodedSound{flac, "bundle bgm"});
  ASSERT_TRUE(clip->streamed());
  AudioSource* s = Source("Music", clip);
  s->Play();
  AudioDevice::Get().ClearCaptured();
  Frames(100);  // 2 s: sounding
  EXPECT_TRUE(s->isPlaying());
  EXPECT_GT(Rms(Mix(), 0, Mix().size() / 2), 0.2);
  Frames(150);  // 5 s: what it holds is over (about 3.3 s)
  AudioDevice::Get().ClearCaptured();
  Frames(10);
  EXPECT_LT(Rms(Mix(), 0, Mix().size() / 2), 1e-4);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->time(), 0.0f);
}

// A streamed play queues its chunks on its mixer voice. However its source
// goes (the world's reset, which takes the objects down without switching
// them off, or a Destroy at the frame's end) and whatever it did before
// (streaming on, held paused, stopped), the mixer is left without an error
// and every buffer the stream made goes with it.
TEST_F(AudioMixTest, AStreamedSourceThatGoesLeavesNoMixerErrorAndNoBuffer) {
  // The mixer's live buffers, asked name by name (it hands out small names
  // and reuses freed ones).
  const auto liveBuffers = [] {
    int n = 0;
    for (ALuint b = 1; b <= 8192; ++b) n += alIsBuffer(b) ? 1 : 0;
    return n;
  };
  const std::string flac =
      engine::EncodeSoundFile(Tone(AudioClip::kStreamAbove + 1.0f, 220.0f, 1, AudioDevice::kFrequency), 1,
                              AudioDevice::kFrequency, engine::SoundFileFormat::Flac);
  enum class Before { Streaming, Paused, Stopped };
  enum class Goes { Reset, Destroyed };
  const struct {
    const char* name;
    Before before;
    Goes goes;
  } cases[] = {
      {"streaming, at the reset", Before::Streaming, Goes::Reset},
      {"paused, at the reset", Before::Paused, Goes::Reset},
      {"stopped, at the reset", Before::Stopped, Goes::Reset},
      {"streaming, destroyed", Before::Streaming, Goes::Destroyed},
      {"paused, destroyed", Before::Paused, Goes::Destroyed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::ResetWorld();
    AudioDevice::Get().SetCapture(true);
    alGetError();
    const int before = liveBuffers();
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(round);
      std::vector<AudioSource*> sources;
      for (int i = 0; i < 4; ++i) {
        AudioSource* s = Source("Music", std::make_shared<AudioClip>("bgm_long", engine::EncodedSound{flac, ""}));
        ASSERT_TRUE(s->clip->streamed());
        s->loop = true;
        s->Play();
        sources.push_back(s);
      }
      // Well into it: every stream has queued and played chunks.
      Frames(40, 1.0f / 30.0f);
      for (AudioSource* s : sources) ASSERT_TRUE(s->isPlaying());
      ASSERT_GT(liveBuffers(), before) << "the streams queued nothing";
      for (AudioSource* s : sources) {
        if (c.before == Before::Paused) s->Pause();
        if (c.before == Before::Stopped) s->Stop();
      }
      Frames(2, 1.0f / 30.0f);
      ASSERT_EQ(alGetError(), AL_NO_ERROR) << "an error before the sources went";
      if (c.goes == Goes::Reset) {
        engine::ResetWorld();
        AudioDevice::Get().SetCapture(true);
      } else {
        for (AudioSource* s : sources) engine::Object::Destroy(s->gameObject());
        Frames(1, 1.0f / 30.0f);
      }
      EXPECT_EQ(alGetError(), AL_NO_ERROR) << "the sources' going left the mixer an error";
      EXPECT_EQ(liveBuffers(), before) << "the streams' buffers stayed behind";
    }
  }
}

TEST_F(AudioMixTest, ANamedClipSoundsWithTheLoadedClipOfItsName) {
  auto loaded = ToneClip("se_slash", 0.5f);
  AudioClip::SetResolver([&](const std::string& name) { return name == "se_slash" ? loaded : nullptr; });
  AudioSource* s = Source("Named", std::make_shared<AudioClip>("se_slash", 0.5f));
  s->Play();
  AudioDevice::Get().ClearCaptured();
  Frames(10);
  EXPECT_GT(Rms(Mix(), 0, Mix().size() / 2), 0.05);
  AudioClip::SetResolver(nullptr);
}

}  // namespace

namespace {

// PlayDelayed: the source counts as playing from the call, its clip's time
// stands at 0 and nothing sounds until the delay is over, then the clip
// plays from its start. Frames of 0.02 s; each row looks at two moments.
TEST_F(AudioMixTest, ADelayedPlayIsSilentForItsDelayThenPlaysFromTheStart) {
  struct Row {
    const char* name;
    float clipSeconds;
    float delay;
    int stopAtFrame;  // -1: not stopped
    int firstLook, secondLook;
    // At each look: playing, the clip's time, sounding in the frame before.
    bool playing1;
    float time1;
    bool sounding1;
    bool playing2;
    float time2;
    bool sounding2;
  };
  const Row rows[] = {
      // 10 frames in: 0.2 s of the 0.5 s delay gone; 50 frames in: 0.5 s of the clip.
      {"a delay of 0.5 s", 2.0f, 0.5f, -1, 10, 50, true, 0.0f, false, true, 0.5f, true},
      // The short clip (0.1 s) ends 0.1 s after its delay (0.3 s) by itself.
      {"a short clip delayed", 0.1f, 0.3f, -1, 10, 25, true, 0.0f, false, false, 0.0f, false},
      // Stopped while it waits: it never sounds.
      {"a short clip delayed and stopped", 0.1f, 0.3f, 5, 10, 25, false, 0.0f, false, false, 0.0f, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    engine::ResetWorld();
    AudioDevice::Get().SetCapture(true);
    AudioSource* s = Source("delayed", ToneClip("tone", row.clipSeconds));
    Frames(1);
    AudioDevice::Get().ClearCaptured();
    s->PlayDelayed(row.delay);
    EXPECT_TRUE(s->isPlaying());
    int frame = 0;
    const auto until = [&](int target) {
      for (; frame < target; ++frame) {
        if (frame == row.stopAtFrame) s->Stop();
        if (frame == target - 1) AudioDevice::Get().ClearCaptured();
        Frames(1);
      }
    };
    until(row.firstLook);
    EXPECT_EQ(s->isPlaying(), row.playing1);
    EXPECT_NEAR(s->time(), row.time1, 1e-4);
    EXPECT_EQ(Rms(Mix(), 0, Mix().size() / 2) > 0.05, row.sounding1);
    until(row.secondLook);
    EXPECT_EQ(s->isPlaying(), row.playing2);
    EXPECT_NEAR(s->time(), row.time2, 1e-4);
    EXPECT_EQ(Rms(Mix(), 0, Mix().size() / 2) > 0.05, row.sounding2);
  }
}

// A play started before the frame's end sounds its clip from the first
// sample: the frame's render is the clip's opening, at the level of its
// tone (a sine of 0.5 heard in the middle: 0.25 on each side), and a clip
// shorter than the frame sounds whole within it. Each row plays a tone as
// long as its clip, then a silence of 0.2 s.
TEST_F(AudioMixTest, APlaySoundsItsClipFromTheFirstSampleAndAClipShorterThanAFrameSoundsWhole) {
  struct Row {
    const char* name;
    float dt;
    float toneSeconds;
  };
  const Row rows[] = {
      {"frames of 0.02 s, a tone of a frame", 0.02f, 0.02f},
      {"frames of 1/30 s, a tone of a frame", 1.0f / 30.0f, 1.0f / 30.0f},
      {"frames of 0.02 s, a tone of half a frame", 0.02f, 0.01f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    engine::ResetWorld();
    AudioDevice::Get().SetCapture(true);
    std::vector<float> samples = Tone(row.toneSeconds + 0.2f, 440.0f);
    const std::size_t toneFrames = static_cast<std::size_t>(row.toneSeconds * AudioDevice::kFrequency);
    std::fill(samples.begin() + static_cast<std::ptrdiff_t>(toneFrames), samples.end(), 0.0f);
    auto clip = std::make_shared<AudioClip>("click", 0.0f);
    clip->SetData(samples, 1, AudioDevice::kFrequency);
    AudioSource* s = Source("click", clip);
    Frames(1, row.dt);
    AudioDevice::Get().ClearCaptured();
    s->Play();
    Frames(1, row.dt);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(Rms(Mix(), 0, toneFrames), 0.25, 0.01);
    const std::size_t rendered = Mix().size() / 2;
    Frames(15, row.dt);  // past the clip's end
    EXPECT_LT(Rms(Mix(), rendered, Mix().size() / 2), 1e-4);  // the silence after it
    EXPECT_FALSE(s->isPlaying());
  }
}

// The pitch the mixer can play (forward, 0.01 .. 10; OpenAL refuses no
// number) is the pitch the source's clock runs at: a clip that no longer
// sounds no longer plays, and one that still sounds still plays. Each row's
// clip lasts 0.4 s at the pitch the mixer plays it at; frames of 0.02 s.
TEST_F(AudioMixTest, ASourcesClockRunsAtThePitchItsVoicePlays) {
  struct Row {
    const char* name;
    float pitch;
    float clipSeconds;
    float frequency;  // the clip's tone, 440 Hz as it sounds
  };
  const Row rows[] = {
      {"pitch 1", 1.0f, 0.4f, 440.0f},
      {"pitch of no number", std::nanf(""), 0.4f, 440.0f},
      {"pitch -1", -1.0f, 0.4f, 440.0f},
      {"pitch -0.5", -0.5f, 0.2f, 880.0f},
      {"pitch 0", 0.0f, 0.004f, 44000.0f / 3.0f},
      {"pitch 20", 20.0f, 4.0f, 44.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    engine::ResetWorld();
    AudioDevice::Get().SetCapture(true);
    AudioSource* s = Source("pitched", ToneClip("tone", row.clipSeconds, row.frequency));
    s->pitch = row.pitch;
    s->Play();
    Frames(12);
    AudioDevice::Get().ClearCaptured();
    Frames(4);  // 0.24 .. 0.32 s: sounding
    EXPECT_TRUE(s->isPlaying());
    EXPECT_GT(Rms(Mix(), 0, Mix().size() / 2), 0.05);
    Frames(6);
    AudioDevice::Get().ClearCaptured();
    Frames(4);  // 0.44 .. 0.52 s: over
    EXPECT_FALSE(s->isPlaying());
    EXPECT_LT(Rms(Mix(), 0, Mix().size() / 2), 0.01);
  }
}

}  // namespace
