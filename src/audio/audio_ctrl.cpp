#include "audio/audio_ctrl.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "audio/audio_manager.h"
#include "core/facade.h"
#include "core/names.h"
#include "engine/audio/audio.h"
#include "engine/objects/component_registry.h"
#include "engine/core/debug.h"

namespace audio {

namespace {

constexpr std::array<const char*, kVoiceTypeCount> kVoiceNames = {
    "None",   "Idle1",  "Idle2",  "Die",    "EvoFront", "EvoAfter", "Skill1",  "Skill2",
    "Skill3", "Skill4", "Skill5", "Skill6", "Skill7",   "Skill8",   "Skill9", "Skill10"};

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

void RemoveAll(std::string& s, const std::string& part) {
  if (part.empty()) return;
  for (std::size_t at = s.find(part); at != std::string::npos; at = s.find(part, at)) s.erase(at, part.size());
}

// The model's voice name from one clip name: without the prefix, every
// suffix removed wherever it stands.
std::string BaseName(const std::string& name) {
  const std::string prefix = AudioCtrl::AudioPrefix;
  std::string base = name.rfind(prefix, 0) == 0 ? name.substr(prefix.size()) : name;
  const auto& suffixes = AudioCtrl::VoiceSubfix();
  for (std::size_t k = 1; k < suffixes.size(); ++k) RemoveAll(base, suffixes[k]);
  return base;
}

}  // namespace

const std::array<std::string, kVoiceTypeCount>& AudioCtrl::VoiceSubfix() {
  static const std::array<std::string, kVoiceTypeCount> table = {
      "",          "_idle_01",  "_idle_02",  "_die",      "_evo_front", "_evo_after", "_skill_01", "_skill_02",
      "_skill_03", "_skill_04", "_skill_05", "_skill_06", "_skill_07",  "_skill_08",  "_skill_09", "_skill_10"};
  return table;
}

std::string AudioCtrl::VoiceName(VoiceType type) {
  const int v = static_cast<int>(type);
  return v >= 0 && v < kVoiceTypeCount ? kVoiceNames[static_cast<std::size_t>(v)] : std::to_string(v);
}

void AudioCtrl::InitAudio() {
  audioManager = engine::Ref<AudioManager>(
      core::AppFacade::Instance().FindManager<AudioManager>(core::ManagerName::AudioMgr));
  voiceClips.clear();
  const auto& suffixes = VoiceSubfix();
  std::string base;
  for (const auto& clip : Clips) {
    if (!clip) continue;
    const std::string name = Lower(clip->name());
    if (base.empty()) base = BaseName(name);
    for (std::size_t k = 1; k < suffixes.size(); ++k) {
      if (name != AudioPrefix + base + suffixes[k]) continue;
      // The first clip of a kind keeps it.
      voiceClips.emplace(static_cast<int>(k), clip);
      break;
    }
  }
}

std::shared_ptr<engine::AudioClip> AudioCtrl::GetClip(VoiceType type, bool quiet) const {
  if (type == VoiceType::None) return nullptr;
  if (auto it = voiceClips.find(static_cast<int>(type)); it != voiceClips.end()) return it->second;
  if (!quiet) engine::Debug::LogWarning("找不到声音内容：" + VoiceName(type));
  return nullptr;
}

engine::AudioSource* AudioCtrl::Play(VoiceType type) { return Play(type, engine::Vector3(0.0f), false, nullptr, false); }

engine::AudioSource* AudioCtrl::Play(VoiceType type, const engine::Vector3& position, bool loop,
                                     const VolumeCtrl* volumeCtrl, bool quiet) {
  std::shared_ptr<engine::AudioClip> clip = GetClip(type, quiet);
  AudioManager* manager = audioManager.get();
  if (!clip || !manager) return nullptr;
  engine::AudioSource* source = manager->Play(SoundType::Skill, std::move(clip), position, loop, volumeCtrl);
  // A voice ends with its model: a looping one would outlive it otherwise.
  manager->TieToOwner(source, gameObject());
  return source;
}

namespace {

// "Clips": the clips as [{"name", "length"}], null for an empty slot; the
// whole list is refused when an entry is neither.
template <class C>
struct ClipsField {
  static constexpr bool kFieldAdapter = true;
  C& clips;
  void Save(engine::FieldSaver& f, const char* key) const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& clip : clips)
      list.push_back(clip ? nlohmann::json{{"name", clip->name()}, {"length", clip->length}} : nlohmann::json(nullptr));
    f.out()[key] = std::move(list);
  }
  template <class L>
  bool Load(L& f, const char* key) {
    const nlohmann::json* it = f.Find(key);
    if (!it) return false;
    if (!it->is_array()) throw std::invalid_argument("AudioCtrl: \"Clips\" must be an array");
    std::vector<std::shared_ptr<engine::AudioClip>> list;
    for (const auto& e : *it) {
      if (e.is_null()) {
        list.push_back(nullptr);
        continue;
      }
      if (!e.is_object() || !e.contains("name") || !e["name"].is_string() ||
          (e.contains("length") && !e["length"].is_number()))
        throw std::invalid_argument("AudioCtrl: a clip must be {\"name\", \"length\"} or null");
      list.push_back(std::make_shared<engine::AudioClip>(e["name"].template get<std::string>(), e.value("length", 0.0f)));
    }
    clips = std::move(list);
    return true;
  }
};
template <class C>
ClipsField<C> ClipList(C& clips) {
  return {clips};
}

}  // namespace

void AudioCtrl::RegisterComponent() {
  engine::ComponentRegistry::Register<AudioCtrl>("AudioCtrl", [](auto& f, auto& c) { f("Clips", ClipList(c.Clips)); });
}

}  // namespace audio
