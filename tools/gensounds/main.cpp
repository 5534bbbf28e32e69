// gensounds: makes the demo's sounds from tones, chords and noise bursts with
// envelopes, so that the demo ships no recordings. Writes one folder per
// bundle that holds them, for packbundles to pack beside data/bundles:
//
//   gensounds --out DIR
//
//   audiose/ui_click.wav, ui_open.wav, se_door.wav, se_demo_slash.wav,
//   se_town_fountain.wav       the effects (the "audiose" bundle)
//   hero/vo_hero_idle_01.flac, vo_hero_skill_01.flac      the hero's voice lines
//   skill_demo_battle/se_demo_slash.wav                   the battle's slash
//   sss_bheroaudio_move/se_footsteps.wav                  the hero's steps
//   bgm_login/bgm_login.ogg, bgm_town/bgm_town.ogg,
//   bgm_battle/bgm_battle.ogg                             the music (streamed)
//
// The output is the same on every run (the noise is a fixed sequence).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRate = 44100;
constexpr float kPi = std::numbers::pi_v<float>;

// A fixed noise sequence (xorshift), -1..1.
struct Noise {
  std::uint32_t s = 0x9e3779b9u;
  float Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return static_cast<float>(s) / 2147483648.0f - 1.0f;
  }
};

// Attack, hold, release in seconds: the envelope's value at t.
float Envelope(float t, float attack, float length, float release) {
  if (t < 0.0f || t > length) return 0.0f;
  if (t < attack) return t / attack;
  if (t > length - release) return std::max(0.0f, (length - t) / release);
  return 1.0f;
}

struct Track {
  explicit Track(float seconds, int channels = 1)
      : channels(channels), samples(static_cast<std::size_t>(seconds * kRate) * static_cast<std::size_t>(channels)) {}
  int channels;
  std::vector<float> samples;
  std::size_t frames() const { return samples.size() / static_cast<std::size_t>(channels); }

  // A tone of a frequency from `start` for `length` seconds; pan -1..1 on stereo.
  void Tone(float start, float length, float frequency, float gain, float attack = 0.02f, float release = 0.2f,
            float pan = 0.0f, bool bright = false) {
    const auto from = static_cast<std::size_t>(start * kRate);
    const auto n = static_cast<std::size_t>(length * kRate);
    for (std::size_t i = 0; i < n && from + i < frames(); ++i) {
      const float t = static_cast<float>(i) / kRate;
      float v = std::sin(2.0f * kPi * frequency * t);
      if (bright) v += 0.35f * std::sin(4.0f * kPi * frequency * t) + 0.15f * std::sin(6.0f * kPi * frequency * t);
      v *= gain * Envelope(t, attack, length, release);
      Add(from + i, v, pan);
    }
  }
  // A burst of noise, its brightness set by a one-pole low-pass (0..1).
  void Burst(float start, float length, float gain, float smooth, float attack, float release, Noise& noise) {
    const auto from = static_cast<std::size_t>(start * kRate);
    const auto n = static_cast<std::size_t>(length * kRate);
    float lp = 0.0f;
    for (std::size_t i = 0; i < n && from + i < frames(); ++i) {
      const float t = static_cast<float>(i) / kRate;
      lp += (noise.Next() - lp) * (1.0f - smooth);
      Add(from + i, lp * gain * Envelope(t, attack, length, release), 0.0f);
    }
  }
  void Add(std::size_t frame, float v, float pan) {
    if (channels == 1) {
      samples[frame] += v;
      return;
    }
    samples[frame * 2] += v * std::sqrt(0.5f * (1.0f - pan));
    samples[frame * 2 + 1] += v * std::sqrt(0.5f * (1.0f + pan));
  }
};

float Note(int semitonesFromA4) { return 440.0f * std::pow(2.0f, static_cast<float>(semitonesFromA4) / 12.0f); }

// Chords over a bass line, `beat` seconds per chord, each chord's notes
// spread across the stereo field.
Track Music(const std::vector<std::vector<int>>& chords, float beat, float gain, bool bright) {
  Track t(static_cast<float>(chords.size()) * beat, 2);
  float at = 0.0f;
  for (const auto& chord : chords) {
    for (std::size_t k = 0; k < chord.size(); ++k) {
      const float pan = chord.size() > 1 ? -0.6f + 1.2f * static_cast<float>(k) / static_cast<float>(chord.size() - 1) : 0.0f;
      t.Tone(at, beat, Note(chord[k]), gain, 0.08f, 0.3f, pan, bright);
    }
    t.Tone(at, beat * 0.5f, Note(chord[0] - 24), gain * 0.8f, 0.01f, 0.2f);
    t.Tone(at + beat * 0.5f, beat * 0.5f, Note(chord[0] - 17), gain * 0.6f, 0.01f, 0.2f);
    at += beat;
  }
  return t;
}

bool Write(const fs::path& dir, const std::string& rel, const Track& t, engine::SoundFileFormat format) {
  const fs::path path = dir / rel;
  fs::create_directories(path.parent_path());
  const std::string bytes = engine::EncodeSoundFile(t.samples, t.channels, kRate, format);
  if (bytes.empty()) {
    std::fprintf(stderr, "gensounds: cannot encode %s\n", rel.c_str());
    return false;
  }
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]) != "--out") {
    std::fprintf(stderr, "usage: gensounds --out DIR\n");
    return 2;
  }
  const fs::path out = argv[2];
  using F = engine::SoundFileFormat;
  Noise noise;
  bool ok = true;

  Track click(0.08f);
  click.Burst(0.0f, 0.02f, 0.5f, 0.3f, 0.001f, 0.015f, noise);
  click.Tone(0.0f, 0.08f, 1760.0f, 0.35f, 0.002f, 0.06f);
  ok &= Write(out, "audiose/ui_click.wav", click, F::Wav);

  Track open(0.3f);
  open.Tone(0.0f, 0.15f, Note(3), 0.3f, 0.005f, 0.1f);
  open.Tone(0.1f, 0.2f, Note(10), 0.3f, 0.005f, 0.15f);
  ok &= Write(out, "audiose/ui_open.wav", open, F::Wav);

  Track door(0.9f);
  door.Burst(0.0f, 0.6f, 0.35f, 0.97f, 0.05f, 0.4f, noise);
  door.Tone(0.5f, 0.4f, 110.0f, 0.4f, 0.005f, 0.3f);
  ok &= Write(out, "audiose/se_door.wav", door, F::Wav);

  // The slash: a bright, loud noise sweep with a ring.
  Track slash(0.6f);
  slash.Burst(0.0f, 0.35f, 0.9f, 0.2f, 0.005f, 0.3f, noise);
  slash.Tone(0.02f, 0.5f, 1320.0f, 0.35f, 0.002f, 0.45f, 0.0f, true);
  ok &= Write(out, "skill_demo_battle/se_demo_slash.wav", slash, F::Wav);
  ok &= Write(out, "audiose/se_demo_slash.wav", slash, F::Wav);

  // A fountain in the town: soft noise, for a sound placed in the scene.
  Track fountain(2.0f);
  fountain.Burst(0.0f, 2.0f, 0.5f, 0.9f, 0.2f, 0.2f, noise);
  ok &= Write(out, "audiose/se_town_fountain.wav", fountain, F::Wav);

  Track steps(0.5f);
  steps.Burst(0.0f, 0.08f, 0.4f, 0.9f, 0.003f, 0.07f, noise);
  steps.Burst(0.25f, 0.08f, 0.35f, 0.9f, 0.003f, 0.07f, noise);
  ok &= Write(out, "sss_bheroaudio_move/se_footsteps.wav", steps, F::Wav);

  // Voice lines: a gliding tone with its overtones, as a voice's vowels.
  Track idle(1.2f);
  for (int k = 0; k < 4; ++k) idle.Tone(0.1f + 0.25f * static_cast<float>(k), 0.25f, 180.0f + 15.0f * static_cast<float>(k), 0.35f, 0.02f, 0.08f, 0.0f, true);
  ok &= Write(out, "hero/vo_hero_idle_01.flac", idle, F::Flac);
  Track shout(0.9f);
  shout.Tone(0.0f, 0.7f, 240.0f, 0.45f, 0.01f, 0.3f, 0.0f, true);
  shout.Burst(0.0f, 0.1f, 0.2f, 0.5f, 0.005f, 0.08f, noise);
  ok &= Write(out, "hero/vo_hero_skill_01.flac", shout, F::Flac);

  // The music, each long enough to be streamed, looping on its last chord.
  ok &= Write(out, "bgm_login/bgm_login.ogg",
              Music({{0, 4, 7}, {-3, 0, 4}, {-7, -3, 0}, {-5, -1, 2}, {0, 4, 7}, {-3, 0, 4}, {-7, -3, 0}, {-5, -1, 2}},
                    2.0f, 0.09f, false),
              F::OggVorbis);
  ok &= Write(out, "bgm_town/bgm_town.ogg",
              Music({{2, 5, 9}, {-2, 2, 5}, {0, 3, 7}, {-3, 0, 4}, {2, 5, 9}, {-2, 2, 5}, {0, 3, 7}, {-3, 0, 4}}, 1.6f,
                    0.08f, true),
              F::OggVorbis);
  ok &= Write(out, "bgm_battle/bgm_battle.ogg",
              Music({{-9, -5, -2}, {-9, -5, -2}, {-7, -4, 0}, {-5, -2, 2}, {-9, -5, -2}, {-4, 0, 3}, {-5, -2, 2}, {-7, -4, 0},
                     {-9, -5, -2}, {-9, -5, -2}, {-7, -4, 0}, {-5, -2, 2}, {-9, -5, -2}, {-4, 0, 3}, {-5, -2, 2}, {-7, -4, 0}},
                    0.8f, 0.08f, true),
              F::OggVorbis);
  if (!ok) return 1;
  std::printf("gensounds: the demo's sounds -> %s\n", out.string().c_str());
  return 0;
}
