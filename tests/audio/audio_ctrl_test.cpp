// A model's voice-clip holder, built from its template's component entry
// ("AudioCtrl" with its clip list): the clips filed by kind from their
// names, and the voices played as skill sounds through the manager
// registered as "AudioMgr".
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "audio/audio_ctrl.h"
#include "audio/audio_manager.h"
#include "core/facade.h"
#include "engine/audio/audio.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"
#include "engine/core/resets.h"
#include "engine/objects/template.h"
#include "engine/objects/transform.h"

namespace {

using audio::AudioCtrl;
using audio::VoiceType;
using nlohmann::json;

constexpr const char* kMissing = "找不到声音内容：";

class AudioCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    AudioCtrl::RegisterComponent();
    engine::GameObject::Create("GameManager");
  }
  void TearDown() override { engine::ResetWorld(); }

  // A model object made from a template whose holder lists the clips (""
  // for an empty slot).
  static AudioCtrl* Model(const std::vector<std::string>& names) {
    json clips = json::array();
    for (const auto& n : names) clips.push_back(n.empty() ? json(nullptr) : json{{"name", n}, {"length", 1.5}});
    engine::Template t(json{{"name", "Model"}, {"components", {{{"type", "AudioCtrl"}, {"Clips", clips}}}}});
    engine::GameObject* go = engine::Object::Instantiate(t);
    return go ? go->GetComponent<AudioCtrl>() : nullptr;
  }
  static audio::AudioManager* Manager() {
    return core::AppFacade::Instance().AddManager<audio::AudioManager>("AudioMgr");
  }
  // The filed clips as kind name -> clip name.
  static std::map<std::string, std::string> Filed(const AudioCtrl& c) {
    std::map<std::string, std::string> out;
    for (const auto& [k, clip] : c.VoiceClips()) out[AudioCtrl::VoiceName(static_cast<VoiceType>(k))] = clip->name();
    return out;
  }
};

TEST_F(AudioCtrlTest, InitAudioFilesClipsByTheirLowerCaseNameAndSuffix) {
  struct Row {
    const char* what;
    std::vector<std::string> clips;
    std::map<std::string, std::string> filed;
  };
  const std::vector<Row> rows = {
      {"three kinds of one model",
       {"vo_abc_idle_01", "vo_abc_die", "vo_abc_skill_10"},
       {{"Idle1", "vo_abc_idle_01"}, {"Die", "vo_abc_die"}, {"Skill10", "vo_abc_skill_10"}}},
      {"names in the wrong case", {"VO_ABC_Die", "Vo_Abc_EVO_Front"}, {{"Die", "VO_ABC_Die"}, {"EvoFront", "Vo_Abc_EVO_Front"}}},
      {"an empty first slot", {"", "vo_abc_die"}, {{"Die", "vo_abc_die"}}},
      {"a base name from a clip without the prefix", {"abc_idle_01", "vo_abc_skill_01"}, {{"Skill1", "vo_abc_skill_01"}}},
      {"no suffix", {"vo_abc"}, {}},
      {"unknown suffixes", {"vo_abc_die", "vo_abc_shout", "vo_abc_skill_11", "vo_abc_idle_03"}, {{"Die", "vo_abc_die"}}},
      {"every suffix removed from the base", {"vo_abc_die_x_idle_01", "vo_abc_x_skill_02"}, {{"Skill2", "vo_abc_x_skill_02"}}},
      {"an empty base is derived again", {"vo__die", "vo_bcd_idle_02"}, {{"Die", "vo__die"}, {"Idle2", "vo_bcd_idle_02"}}},
      {"another model's clip", {"vo_abc_die", "vo_xyz_idle_01"}, {{"Die", "vo_abc_die"}}},
      {"the first clip of a kind keeps it", {"vo_abc_die", "VO_ABC_DIE"}, {{"Die", "vo_abc_die"}}},
  };
  for (const Row& r : rows) {
    engine::LogCapture log;
    AudioCtrl* c = Model(r.clips);
    ASSERT_NE(c, nullptr) << r.what;
    EXPECT_TRUE(c->VoiceClips().empty()) << r.what;  // nothing filed before InitAudio
    c->InitAudio();
    EXPECT_EQ(Filed(*c), r.filed) << r.what;
    EXPECT_EQ(log.lines().size(), 0u) << r.what;  // leaving a clip out is silent
    engine::Object::Destroy(c->gameObject());
  }
}

TEST_F(AudioCtrlTest, TheTemplateEntryCarriesTheClipListWithItsEmptySlots) {
  AudioCtrl* c = Model({"vo_abc_die", "", "vo_abc_idle_01"});
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->Clips.size(), 3u);
  EXPECT_EQ(c->Clips[1], nullptr);
  EXPECT_FLOAT_EQ(c->Clips[2]->length, 1.5f);
  // A copy of the model carries the same list.
  engine::GameObject* copy = engine::Object::Instantiate(c->gameObject());
  auto* cc = copy->GetComponent<AudioCtrl>();
  ASSERT_NE(cc, nullptr);
  ASSERT_EQ(cc->Clips.size(), 3u);
  EXPECT_EQ(cc->Clips[0]->name(), "vo_abc_die");
  EXPECT_EQ(cc->Clips[1], nullptr);

  // A malformed list is a clear error line, and the holder keeps none.
  engine::LogCapture log;
  engine::Template bad(json{{"name", "Bad"}, {"components", {{{"type", "AudioCtrl"}, {"Clips", {{{"length", 1}}}}}}}});
  engine::GameObject* go = engine::Object::Instantiate(bad);
  ASSERT_NE(go, nullptr);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "bad properties for 'AudioCtrl'"));
  EXPECT_TRUE(go->GetComponent<AudioCtrl>()->Clips.empty());
}

TEST_F(AudioCtrlTest, PlayOfNoneOfAMissingKindAndOfAFiledClip) {
  audio::AudioManager* am = Manager();
  AudioCtrl* c = Model({"vo_abc_idle_01", "vo_abc_die", "vo_abc_skill_10"});
  c->InitAudio();
  engine::LogCapture log;

  // None is never an error.
  EXPECT_EQ(c->Play(VoiceType::None), nullptr);
  EXPECT_EQ(log.lines().size(), 0u);

  // A kind without a clip: none and the warning with the kind's name;
  // quietly, none and nothing logged; outside the kinds, its number.
  EXPECT_EQ(c->Play(VoiceType::Skill3), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, std::string(kMissing) + "Skill3"));
  EXPECT_EQ(c->Play(VoiceType::Skill4, {1, 2, 3}, false, nullptr, true), nullptr);
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(c->Play(static_cast<VoiceType>(40)), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, std::string(kMissing) + "40"));
  EXPECT_EQ(am->transform()->Find("AudioSource"), nullptr);  // nothing played

  // A filed clip: a pooled skill sound at the position with the loop flag.
  engine::AudioSource* looped = c->Play(VoiceType::Skill10, {4, 0, -2}, true, nullptr, false);
  ASSERT_NE(looped, nullptr);
  EXPECT_EQ(looped->clip->name(), "vo_abc_skill_10");
  EXPECT_TRUE(looped->loop);
  EXPECT_TRUE(looped->isPlaying());
  EXPECT_EQ(looped->transform()->position(), engine::Vector3(4, 0, -2));
  EXPECT_NE(am->PlayIdOf(looped), 0u);
  // The short form: at the origin, once.
  engine::AudioSource* once = c->Play(VoiceType::Die);
  ASSERT_NE(once, nullptr);
  EXPECT_NE(once, looped);
  EXPECT_EQ(once->clip->name(), "vo_abc_die");
  EXPECT_FALSE(once->loop);
  EXPECT_EQ(once->transform()->position(), engine::Vector3(0, 0, 0));
  am->Stop(looped);
  EXPECT_EQ(am->PlayIdOf(looped), 0u);
  EXPECT_EQ(log.lines().size(), 2u);
}

TEST_F(AudioCtrlTest, WithoutAnAudioManagerAFiledClipPlaysNothingAndNothingFails) {
  AudioCtrl* c = Model({"vo_abc_die"});
  c->InitAudio();
  engine::LogCapture log;
  EXPECT_EQ(c->Play(VoiceType::Die), nullptr);
  EXPECT_EQ(log.lines().size(), 0u);
  // The manager is taken once, at InitAudio: one registered later is not seen.
  Manager();
  EXPECT_EQ(c->Play(VoiceType::Die), nullptr);
}

}  // namespace
