#pragma once
// Sound files and audio tables for the tests: a tone encoded as a WAV file
// (a clip asset for a bundle), the pooled sources that play a clip now, and
// the column-wise audio table of some rows.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/audio/audio_clip.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"

namespace test_support {

// A sine tone (amplitude 0.5) as interleaved samples.
inline std::vector<float> ToneSamples(float seconds, float frequency, int rate = 8000, int channels = 1) {
  const int frames = static_cast<int>(seconds * static_cast<float>(rate));
  std::vector<float> out(static_cast<std::size_t>(frames * channels));
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      out[static_cast<std::size_t>(i * channels + c)] =
          0.5f * std::sin(2.0f * std::numbers::pi_v<float> * frequency * static_cast<float>(i) / static_cast<float>(rate));
  return out;
}

// The tone as the bytes of a WAV file.
inline std::string ToneWav(float seconds, float frequency = 440.0f, int rate = 8000) {
  return engine::EncodeSoundFile(ToneSamples(seconds, frequency, rate), 1, rate, engine::SoundFileFormat::Wav);
}

// The sources under the audio manager's "AudioSource" object that play the clip now.
inline int SourcesPlaying(engine::GameObject* manager, const std::string& clipName) {
  engine::Transform* root = manager ? manager->transform()->Find("AudioSource") : nullptr;
  int n = 0;
  for (int i = 0; root && i < root->childCount(); ++i) {
    auto* s = root->GetChild(i)->gameObject()->GetComponent<engine::AudioSource>();
    n += s && s->isPlaying() && s->clip && s->clip->name() == clipName ? 1 : 0;
  }
  return n;
}

// One row of the audio table: an id, its clips (path, times, volume in
// percent) and its columns in milliseconds and percent.
struct AudioRow {
  int id;
  std::vector<std::tuple<std::string, int, int>> content;
  int fadein = 0;
  int fadeout = 0;
  int bgm = 100;
  int time = 0;
};

// The rows as the column-wise table "ui/AudioConfig".
inline std::string AudioTable(const std::vector<AudioRow>& rows) {
  nlohmann::ordered_json t;
  for (const char* c : {"id", "priority", "ctrl_fadein", "ctrl_fadeout", "ctrl_bgm", "ctrl_time", "content"})
    t[c] = nlohmann::ordered_json::array();
  for (const AudioRow& r : rows) {
    nlohmann::ordered_json content = nlohmann::ordered_json::array();
    for (const auto& [path, times, volume] : r.content)
      content.push_back({{"path", path}, {"times", times}, {"volume", volume}});
    t["id"].push_back(r.id);
    t["priority"].push_back(0);
    t["ctrl_fadein"].push_back(r.fadein);
    t["ctrl_fadeout"].push_back(r.fadeout);
    t["ctrl_bgm"].push_back(r.bgm);
    t["ctrl_time"].push_back(r.time);
    t["content"].push_back(content);
  }
  return t.dump();
}

}  // namespace test_support
