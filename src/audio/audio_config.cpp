#include "audio/audio_config.h"

#include <cmath>
#include <limits>
#include <string>

#include "config/config_table.h"
#include "config/value.h"
#include "engine/core/debug.h"
#include "engine/math/random.h"

namespace audio {

namespace {

// An integer of a content element; 0 when absent or not a number. A number
// past the 32-bit range fails the row as the row's own columns do (an
// overflow), rather than wrapping round to a count of 0, which loops.
std::int32_t IntOf(const config::Value& element, const char* key) {
  auto it = element.find(key);
  if (it == element.end() || !it->is_number()) return 0;
  if (!it->is_number_float()) return config::ToInt32(*it);
  const double whole = std::trunc(it->get<double>());
  if (!(whole >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
        whole <= static_cast<double>(std::numeric_limits<std::int32_t>::max())))
    throw config::ConfigError(config::ConfigError::Kind::Overflow,
                              std::string("The content's \"") + key + "\" is outside the Int32 range");
  return static_cast<std::int32_t>(whole);
}

}  // namespace

bool AudioConfig::ParseConfig(const config::ConfigRow& row) {
  Priority = row.GetInt("priority");
  FadeinTime = static_cast<float>(row.GetInt("ctrl_fadein")) * 0.001f;
  FadeoutTime = static_cast<float>(row.GetInt("ctrl_fadeout")) * 0.001f;
  // A row that says nothing of the music leaves it alone; 0 would silence it.
  BgmCtrl.VolumeRate = row.Get("ctrl_bgm") ? static_cast<float>(row.GetInt("ctrl_bgm")) * 0.01f : 1.0f;
  BgmCtrl.CtrlTime = static_cast<float>(row.GetInt("ctrl_time")) * 0.001f;
  if (const config::Value* content = row.Get("content"); content && content->is_array()) {
    for (const config::Value& element : *content) {
      if (!element.is_object()) continue;
      auto path = element.find("path");
      if (path == element.end() || !path->is_string()) continue;
      // A count of 0 loops until stopped: a clip whose count is missing or
      // is no number is left out, rather than read as 0 and looped for good
      // (a click's sound that nobody stops, one more with every click).
      auto times = element.find("times");
      if (times == element.end() || !times->is_number()) {
        engine::Debug::LogWarning("[AudioConfig] audio id " + std::to_string(row.GetInt("id")) + ": the clip " +
                                  path->get<std::string>() + " has no number for \"times\" and is left out");
        continue;
      }
      ClipUnit unit;
      unit.ClipPath = path->get<std::string>();
      unit.PlayTimes = IntOf(element, "times");
      unit.Volume = static_cast<float>(IntOf(element, "volume")) / 100.0f;
      clipUnits_.push_back(std::move(unit));
    }
  }
  return true;
}

const AudioConfig::ClipUnit* AudioConfig::GetPlayInfo() const {
  if (clipUnits_.empty()) return nullptr;
  return &clipUnits_[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(clipUnits_.size())))];
}

}  // namespace audio
