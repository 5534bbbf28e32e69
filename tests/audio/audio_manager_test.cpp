// The audio manager on packed bundles: ids of the audio table played as
// effects, skill sounds and music on pooled sources, the music's rise,
// fades and ducking on the manager's own clock, the volumes, Clear, the
// listener and its placement, and the manager as the scripts reach it.
// The ducking and the effects' passes are also read from the mixed signal
// of the loopback device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include <AL/al.h>
#include <nlohmann/json.hpp>

#include "assets/asset_bundle_module.h"
#include "assets/bundle_packer.h"
#include "audio/audio_ctrl.h"
#include "audio/audio_manager.h"
#include "audio/lua_bindings.h"
#include "audio/play_sound_id.h"
#include "config/value.h"
#include "core/facade.h"
#include "engine/audio/audio.h"
#include "engine/audio/audio_device.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/scene.h"
#include "engine/objects/template.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "engine/ui/selectables.h"
#include "script/lua_manager.h"
#include "support/asset_layer.h"
#include "support/audio_files.h"
#include "support/script_files.h"
#include "support/temp_dir.h"

namespace {

using audio::AudioManager;
using audio::SoundType;
using test_support::AudioRow;

class AudioManagerTest : public ::testing::Test {
 protected:
  // Music 6: unit volume 0.8, fade-in 1.0 s, fade-out 0.5 s. Music 7: 0.5,
  // no fade times. 8: music whose bundle is missing. 9: music whose file is
  // damaged (it does not decode). 12 and 13: music cut half-way, played
  // once and twice. Effects: 201 the click
  // (once), 202 the hit (ducks to 0.3 for 2.0 s), 203 the click three
  // times, 204 the click looped, 205 no clips, 206 a missing clip that
  // ducks, 207 the hit without a word on the music. A model's voice clip is
  // in the bundle "vo_abc", loaded when a test asks for it.
  void SetUp() override {
    engine::ResetWorld();
    test_support::UsePackedBundles(dir_);
    dir_.Write("res/audiose/se_click.wav", test_support::ToneWav(0.2f, 880.0f));
    dir_.Write("res/audiose/se_hit.wav", test_support::ToneWav(0.5f, 660.0f));
    dir_.Write("res/bgm_login/bgm_login.wav", test_support::ToneWav(3.0f, 220.0f));
    dir_.Write("res/bgm_town/bgm_town.wav", test_support::ToneWav(3.0f, 330.0f));
    dir_.Write("res/bgm_broken/bgm_broken.wav", test_support::ToneWav(3.0f, 440.0f).substr(0, 40));
    dir_.Write("res/vo_abc/vo_abc_skill_01.wav", test_support::ToneWav(1.0f, 550.0f));
    // Music whose file was cut after its header: the header claims 13 s (a
    // streamed clip) or 3 s (decoded whole), and no sample follows.
    for (const auto& [bundle, seconds] : std::vector<std::pair<std::string, float>>{{"bgm_cutlong", 13.0f},
                                                                                    {"bgm_cutshort", 3.0f}}) {
      const std::string flac = engine::EncodeSoundFile(test_support::ToneSamples(seconds, 220.0f), 1, 8000,
                                                       engine::SoundFileFormat::Flac);
      ASSERT_GT(flac.size(), 8u);
      std::size_t at = 4;  // past "fLaC": the metadata blocks, the last one flagged
      for (bool last = false; !last && at + 4 <= flac.size();) {
        last = (static_cast<unsigned char>(flac[at]) & 0x80) != 0;
        at += 4 + ((static_cast<std::size_t>(static_cast<unsigned char>(flac[at + 1])) << 16) |
                   (static_cast<std::size_t>(static_cast<unsigned char>(flac[at + 2])) << 8) |
                   static_cast<unsigned char>(flac[at + 3]));
      }
      ASSERT_LT(at, flac.size());
      dir_.Write("res/" + bundle + "/" + bundle + ".flac", flac.substr(0, at));
    }
    // Music whose download was cut half-way: its header claims 30 s (a
    // streamed clip), and the samples of some 15 s follow it.
    {
      const std::string flac = engine::EncodeSoundFile(test_support::ToneSamples(30.0f, 220.0f), 1, 8000,
                                                       engine::SoundFileFormat::Flac);
      ASSERT_GT(flac.size(), 1000u);
      dir_.Write("res/bgm_cuthalf/bgm_cuthalf.flac", flac.substr(0, flac.size() / 2));
    }
    assets::PackOptions o;
    o.outDir = dir_.str("data");
    o.bundleRoots = {dir_.str("res")};
    ASSERT_TRUE(assets::PackBundles(o).ok);
    assets::AssetBundleModule::Initialize();
    std::vector<AudioRow> rows = {
        {6, {{"bgm_login", 0, 80}}, 1000, 500},
        {7, {{"bgm_town", 0, 50}}},
        {8, {{"bgm_missing", 0, 100}}},
        {9, {{"bgm_broken", 0, 100}}},
        {10, {{"bgm_cutlong", 0, 100}}},
        {11, {{"bgm_cutshort", 0, 100}}},
        {12, {{"bgm_cuthalf", 1, 100}}},
        {13, {{"bgm_cuthalf", 2, 100}}},
        {201, {{"se_click", 1, 100}}},
        {202, {{"se_hit", 1, 100}}, 0, 0, 30, 2000},
        {203, {{"se_click", 3, 100}}},
        {204, {{"se_click", 0, 100}}},
        {205, {}},
        {206, {{"se_absent", 1, 100}}, 0, 0, 30, 2000},
        {207, {{"se_hit", 1, 60}}},
    };
    table_ = test_support::AudioTable(rows);
    AudioManager::SetTableSource([this] { return std::optional<std::string>(table_); });
    // The managers' host lives across scenes, as the client's start-up keeps it.
    host_ = engine::GameObject::Create("GameManager");
    engine::Object::DontDestroyOnLoad(host_);
    am_ = core::AppFacade::Instance().AddManager<AudioManager>("AudioMgr");
    bool loaded = false;
    assets::AssetBundleModule::GetInst()->LoadBundleAsync(
        "audiose", "", assets::LoadedABType::UNLOAD_BY_DEPENDENCES,
        assets::AssetBundleLoadCallBack([&](assets::LoadedAB* ab) { loaded = ab != nullptr; }));
    for (int i = 0; i < 10 && !loaded; ++i) Frames(1);
    ASSERT_TRUE(loaded);
  }
  void TearDown() override {
    if (HasFailure())
      for (const auto& l : log_.lines()) std::printf("log: %s\n", l.text.c_str());
    engine::ResetWorld();
  }
  static void Frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().Step(dt);
  }
  void Ready() {
    am_->Init();
    am_->SetBgmVolume(1.0f);
    am_->SetSEVolume(1.0f);
    am_->SkillVolume = 1.0f;
  }
  // The voices' bundle loaded, its clips found by name as the client
  // resolves a model's voice, and the model's audio component registered.
  void ReadyVoices() {
    assets::AssetBundleModule* abm = assets::AssetBundleModule::GetInst();
    engine::AudioClip::SetResolver([abm](const std::string& name) -> std::shared_ptr<engine::AudioClip> {
      for (const auto& [bundle, loaded] : abm->loadedBundles())
        if (auto clip = std::dynamic_pointer_cast<engine::AudioClip>(loaded->GetAsset(name, "audio"))) return clip;
      return nullptr;
    });
    bool loaded = false;
    abm->LoadBundleAsync("vo_abc", "", assets::LoadedABType::UNLOAD_BY_DEPENDENCES,
                         assets::AssetBundleLoadCallBack([&](assets::LoadedAB* ab) { loaded = ab != nullptr; }));
    for (int i = 0; i < 10 && !loaded; ++i) Frames(1);
    ASSERT_TRUE(loaded) << "the voices' bundle never loaded";
    audio::AudioCtrl::RegisterComponent();
  }
  // Plays the music and waits until it has loaded and risen.
  engine::AudioSource* Music(int id) {
    am_->Play(SoundType::BGM, id);
    Frames(4);
    Frames(11);
    return am_->CurrentBgm();
  }
  float MusicVolume() const { return am_->CurrentBgm() ? am_->CurrentBgm()->volume : -1.0f; }

  test_support::TempDir dir_;
  std::string table_;
  engine::LogCapture log_;
  engine::GameObject* host_ = nullptr;
  AudioManager* am_ = nullptr;
};

TEST_F(AudioManagerTest, IdsPlayOnlyOnceInitialisedAndUnknownIdsAreReported) {
  // Before Init: nothing, and nothing said.
  EXPECT_EQ(am_->Play(SoundType::SE, 201), nullptr);
  EXPECT_FALSE(log_.Contains(engine::LogType::Warning, "Can't play audio"));
  Ready();
  EXPECT_EQ(am_->Play(SoundType::SE, 42), nullptr);
  EXPECT_TRUE(log_.Contains(engine::LogType::Warning, "Can't play audio for id=42"));
  // A row without clips plays nothing.
  EXPECT_EQ(am_->Play(SoundType::SE, 205), nullptr);
  EXPECT_EQ(am_->InstancesInUse(), 0u);
  engine::AudioSource* s = am_->Play(SoundType::SE, 201);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(s->clip->name(), "se_click");
  EXPECT_EQ(s->transform()->parent()->gameObject()->name(), "AudioSource");
  // A skill sound by id has no clip: given back at once, the source returned all the same.
  engine::AudioSource* skill = am_->Play(SoundType::Skill, 201);
  ASSERT_NE(skill, nullptr);
  EXPECT_EQ(am_->PlayIdOf(skill), 0u);
  // After Clear, ids play nothing until the next Init, and every sound has stopped.
  am_->Clear();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(am_->InstancesInUse(), 0u);
  EXPECT_EQ(am_->Play(SoundType::SE, 201), nullptr);
  am_->Init();
  EXPECT_NE(am_->Play(SoundType::SE, 201), nullptr);
}

// A clip's count or volume past 32 bits fails the table's load at its row,
// as the row's own columns do, and is passed on to Init's caller: wrapped
// round, 2^32 plays or 1e20 as a float read as a count of 0 or less, which
// loops the clip for good.
TEST_F(AudioManagerTest, AClipsNumberPast32BitsFailsTheLoadInsteadOfLooping) {
  const std::string good = table_;
  for (const auto& [key, value] : std::vector<std::pair<std::string, nlohmann::json>>{
           {"times", 1e20}, {"times", 4294967296LL}, {"volume", -1e20}, {"times", -2147483649.0}}) {
    SCOPED_TRACE(key + " " + value.dump());
    nlohmann::ordered_json t = nlohmann::ordered_json::parse(good);
    for (auto& [column, cells] : t.items()) cells.push_back(cells.back());
    t["id"].back() = 208;
    t["content"].back() = nlohmann::ordered_json::array({{{"path", "se_click"}, {"times", 1}, {"volume", 100}}});
    t["content"].back()[0][key] = value;
    table_ = t.dump();
    am_->Clear();
    EXPECT_THROW(am_->Init(), config::ConfigError);
    EXPECT_EQ(am_->Play(SoundType::SE, 208), nullptr);
    EXPECT_EQ(am_->InstancesInUse(), 0u);
  }
  // In range, a fraction is cut to its whole part, as before.
  nlohmann::ordered_json t = nlohmann::ordered_json::parse(good);
  for (auto& [column, cells] : t.items()) cells.push_back(cells.back());
  t["id"].back() = 208;
  t["content"].back() = nlohmann::ordered_json::array({{{"path", "se_click"}, {"times", 2.9}, {"volume", 100}}});
  table_ = t.dump();
  am_->Clear();
  Ready();
  ASSERT_NE(am_->Play(SoundType::SE, 208), nullptr);
  EXPECT_EQ(am_->InstancesInUse(), 1u);
}

// A clip of the table whose play count is missing or is no number (a text,
// null, a truth value) is left out of its row, as one without a path is: read
// as a count of 0 it looped for good, so a button's click sound that nobody
// stops sounded on, and every click added one more that held its source.
// The row's other clips play as before.
TEST_F(AudioManagerTest, AClipWithoutANumberForItsCountIsLeftOutRatherThanLooped) {
  const std::string good = table_;
  for (const nlohmann::json& times : std::vector<nlohmann::json>{nullptr, "1", true, nlohmann::json::object()}) {
    SCOPED_TRACE(times.dump());
    for (const bool withGoodClip : {false, true}) {
      SCOPED_TRACE(withGoodClip ? "beside a whole clip" : "alone");
      nlohmann::ordered_json t = nlohmann::ordered_json::parse(good);
      for (auto& [column, cells] : t.items()) cells.push_back(cells.back());
      t["id"].back() = 208;
      nlohmann::ordered_json broken = {{"path", "se_click"}, {"volume", 100}};
      if (!times.is_object()) broken["times"] = times;  // an object here: the key left out
      t["content"].back() = nlohmann::ordered_json::array({broken});
      if (withGoodClip) t["content"].back().push_back({{"path", "se_hit"}, {"times", 1}, {"volume", 100}});
      table_ = t.dump();
      am_->Clear();
      Ready();
      // The click sound of a button, clicked three times.
      engine::GameObject* go = engine::GameObject::Create("ClickMe");
      auto* button = go->AddComponent<engine::Button>();
      go->AddComponent<audio::PlaySoundID>()->soundID = 208;
      Frames(1);
      for (int i = 0; i < 3; ++i) button->Press();
      // Long past either clip's single pass.
      Frames(20);
      EXPECT_EQ(am_->InstancesInUse(), 0u);
      EXPECT_EQ(test_support::SourcesPlaying(host_, "se_click"), 0);
      EXPECT_TRUE(log_.Contains(engine::LogType::Warning, "audio id 208: the clip se_click has no number for \"times\""));
      if (withGoodClip) {
        engine::AudioSource* s = am_->Play(SoundType::SE, 208);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->clip->name(), "se_hit");
        Frames(10);
        EXPECT_EQ(am_->PlayIdOf(s), 0u);
      } else {
        EXPECT_EQ(am_->Play(SoundType::SE, 208), nullptr);
      }
      engine::Object::DestroyImmediate(go);
    }
  }
}

TEST_F(AudioManagerTest, AClipPlayWithoutAClipReturnsTheSourceGivenBackAtOnce) {
  Ready();
  Music(6);
  ASSERT_FLOAT_EQ(MusicVolume(), 0.8f);
  const std::size_t inUse = am_->InstancesInUse();
  audio::VolumeCtrl duck;
  duck.VolumeRate = 0.3f;
  duck.CtrlTime = 2.0f;
  engine::AudioSource* s = am_->Play(SoundType::Skill, nullptr, {0, 0, 0}, true, &duck);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(am_->PlayIdOf(s), 0u);
  EXPECT_EQ(am_->InstancesInUse(), inUse);
  // The music is still lowered as the control asks.
  Frames(6);
  EXPECT_NEAR(MusicVolume(), 0.24f, 1e-5f);
}

TEST_F(AudioManagerTest, EveryVolumeIsZeroUntilSetAndEachCategoryHasItsOwn) {
  am_->Init();
  EXPECT_EQ(am_->BgmVolume(), 0.0f);
  EXPECT_EQ(am_->SEVolume(), 0.0f);
  EXPECT_EQ(am_->SkillVolume, 0.0f);
  EXPECT_EQ(am_->Play(SoundType::SE, 207)->volume, 0.0f);
  am_->SetSEVolume(1.0f);
  EXPECT_FLOAT_EQ(am_->Play(SoundType::SE, 207)->volume, 0.6f);
  am_->SkillVolume = 0.6f;
  auto clip = std::make_shared<engine::AudioClip>("vo_x", 2.0f);
  engine::AudioSource* skill = am_->Play(SoundType::Skill, clip, {0, 0, 0}, false);
  EXPECT_FLOAT_EQ(skill->volume, 0.6f);
  am_->SetSEVolume(0.5f);
  EXPECT_FLOAT_EQ(skill->volume, 0.3f);
  // SkillVolume reaches the sounds that start later only.
  am_->SkillVolume = 1.0f;
  EXPECT_FLOAT_EQ(skill->volume, 0.3f);
}

TEST_F(AudioManagerTest, AnEffectPlaysItsPassesWithTheirGapsAndIsThenGivenBack) {
  Ready();
  struct Row {
    int id;
    float seconds;  // after this long (frames of 0.1 s)
    bool inUse;
  };
  // Three passes of 0.2 s, each followed by 0.15 s: given back after 1.05 s.
  engine::AudioSource* s = am_->Play(SoundType::SE, 203);
  int starts = 0;
  bool was = true;
  for (int i = 0; i < 15; ++i) {
    Frames(1);
    if (s->isPlaying() && !was) ++starts;
    was = s->isPlaying();
  }
  EXPECT_EQ(starts, 2);  // the second and third pass
  EXPECT_EQ(am_->PlayIdOf(s), 0u);
  // Looped: plays until stopped.
  engine::AudioSource* loop = am_->Play(SoundType::SE, 204);
  Frames(30);
  EXPECT_TRUE(loop->isPlaying());
  EXPECT_NE(am_->PlayIdOf(loop), 0u);
  am_->Stop(loop);
  EXPECT_FALSE(loop->isPlaying());
  EXPECT_EQ(am_->PlayIdOf(loop), 0u);
  am_->Stop(loop);  // given back already: nothing
  am_->Stop(nullptr);
}

TEST_F(AudioManagerTest, PooledSourcesAreReusedFirstInFirstOutAndNeverTakenWhilePlaying) {
  Ready();
  auto clip = std::make_shared<engine::AudioClip>("vo_hit", 0.5f);
  engine::AudioSource* a = am_->Play(SoundType::Skill, clip, {1, 2, 3}, false);
  engine::AudioSource* b = am_->Play(SoundType::Skill, clip, {0, 0, 0}, true);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->transform()->position(), engine::Vector3(1, 2, 3));
  const std::uint64_t aId = am_->PlayIdOf(a);
  EXPECT_NE(aId, 0u);
  // The one-shot is given back 0.15 s after its length, on unscaled time.
  engine::Time::SetTimeScale(0.0f);
  Frames(7);
  EXPECT_EQ(am_->PlayIdOf(a), aId);
  Frames(1);
  EXPECT_EQ(am_->PlayIdOf(a), 0u);
  EXPECT_EQ(a->clip, nullptr);
  // Effects started while a source is free take the free one, never one that plays.
  for (int i = 0; i < 20; ++i) {
    engine::AudioSource* s = am_->Play(SoundType::Skill, clip, {0, 0, 0}, i % 3 == 0);
    ASSERT_NE(s, nullptr);
    // The source starts afresh: it was taken from the free ones or made.
    EXPECT_EQ(s->time(), 0.0f);
    Frames(1);
  }
  Frames(10);
  // Every source that plays belongs to a play; the free ones are silent.
  engine::Transform* root = host_->transform()->Find("AudioSource");
  for (int i = 0; i < root->childCount(); ++i) {
    auto* s = root->GetChild(i)->gameObject()->GetComponent<engine::AudioSource>();
    if (s->isPlaying()) {
      EXPECT_NE(am_->PlayIdOf(s), 0u) << i;
    }
  }
  EXPECT_EQ(static_cast<std::size_t>(root->childCount()), am_->InstancesInUse() + am_->InstancesFree());
  // Free sources are taken in the order they were given back.
  am_->Clear();
  engine::AudioSource* x = am_->Play(SoundType::Skill, clip, {0, 0, 0}, true);
  engine::AudioSource* y = am_->Play(SoundType::Skill, clip, {0, 0, 0}, true);
  engine::AudioSource* z = am_->Play(SoundType::Skill, clip, {0, 0, 0}, true);
  const std::size_t freeBefore = am_->InstancesFree();
  am_->Stop(y);
  am_->Stop(x);
  am_->Stop(z);
  std::vector<engine::AudioSource*> order;
  for (std::size_t i = 0; i < freeBefore + 3; ++i) order.push_back(am_->Play(SoundType::Skill, clip, {0, 0, 0}, true));
  EXPECT_EQ(std::vector<engine::AudioSource*>(order.end() - 3, order.end()), (std::vector<engine::AudioSource*>{y, x, z}));
}

// With a free source always left over, the free list never empties; it
// must still hold no more entries than there are sources, however long the
// game plays (each play took one from its front and gave one to its back).
TEST_F(AudioManagerTest, TheFreeListStaysWithinTheSourcesWhenItNeverEmpties) {
  Ready();
  auto clip = std::make_shared<engine::AudioClip>("vo_hum", 0.5f);
  std::vector<engine::AudioSource*> two{am_->Play(SoundType::Skill, clip, {0, 0, 0}, true),
                                        am_->Play(SoundType::Skill, clip, {0, 0, 0}, true)};
  for (engine::AudioSource* s : two) am_->Stop(s);
  const std::size_t sources = am_->InstancesInUse() + am_->InstancesFree();
  ASSERT_GE(am_->InstancesFree(), 2u);
  std::vector<engine::AudioSource*> order;
  for (int i = 0; i < 1000; ++i) {
    engine::AudioSource* s = am_->Play(SoundType::Skill, clip, {0, 0, 0}, true);
    ASSERT_NE(s, nullptr);
    if (i >= 996) order.push_back(s);
    am_->Stop(s);
    ASSERT_LE(am_->FreeListLength(), sources) << i;
  }
  EXPECT_EQ(am_->InstancesInUse() + am_->InstancesFree(), sources);
  // Still first in, first out: the plays went round the free sources in turn.
  EXPECT_NE(order[0], order[1]);
  EXPECT_EQ(order[0], order[sources]);
}

TEST_F(AudioManagerTest, ASourceGivenBackCannotStopTheSoundItServesNextThroughItsOldPlay) {
  Ready();
  auto clip = std::make_shared<engine::AudioClip>("vo_hum", 0.5f);
  engine::AudioSource* held = am_->Play(SoundType::Skill, clip, {0, 0, 0}, false);
  const std::uint64_t old = am_->PlayIdOf(held);
  am_->Stop(held);
  engine::AudioSource* reused = am_->Play(SoundType::Skill, clip, {0, 0, 0}, true);
  ASSERT_EQ(reused, held);
  am_->Stop(held, old);
  EXPECT_TRUE(reused->isPlaying());
  EXPECT_NE(am_->PlayIdOf(reused), 0u);
  am_->Stop(reused, am_->PlayIdOf(reused));
  EXPECT_FALSE(reused->isPlaying());
}

// A script keeps what Play gave it after the sound has ended; the source
// went back to the pool and the next play took it. Stopping the ended play,
// by its handle or by the source with its play's number, leaves the next
// sound playing; the next play's own handle stops it.
TEST_F(AudioManagerTest, AScriptStoppingAnEndedPlayLeavesTheNextSoundOnItsSourcePlaying) {
  audio::InstallAudioBindings();
  std::map<std::string, std::string> files;
  lua::State* lua = test_support::StartScripts(files);
  ASSERT_NE(lua, nullptr);
  Ready();
  const char* stops[] = {"m:Stop(FIRST)", "m:Stop(NEXT.source, FIRST.playId)"};
  for (const char* stop : stops) {
    SCOPED_TRACE(stop);
    ASSERT_TRUE(lua->DoString(R"(
      local m = ClientFramework.LuaHelper.GetAudioManager()
      FIRST = m:Play(SoundType.SE, 201)
      FIRST_PLAYING = FIRST.isPlaying
    )", "first"));
    EXPECT_TRUE(lua->GetGlobal("FIRST_PLAYING").AsBool());
    const engine::AudioSource* first = lua->GetGlobal("FIRST").AsObject<audio::PlayHandle>()->source.raw();
    Frames(5);  // the click (0.2 s and its 0.15 s gap) is over
    ASSERT_EQ(am_->InstancesInUse(), 0u);
    ASSERT_TRUE(lua->DoString(std::string(R"(
      local m = ClientFramework.LuaHelper.GetAudioManager()
      NEXT = m:Play(SoundType.SE, 204)
      OLD_SOURCE = FIRST.source
      OLD_PLAYING = FIRST.isPlaying
      )") + stop + R"(
      NEXT_PLAYING = NEXT.isPlaying
    )", "next"));
    EXPECT_TRUE(lua->GetGlobal("OLD_SOURCE").IsNil());
    EXPECT_FALSE(lua->GetGlobal("OLD_PLAYING").AsBool());
    EXPECT_TRUE(lua->GetGlobal("NEXT_PLAYING").AsBool());
    ASSERT_EQ(am_->InstancesInUse(), 1u);
    engine::AudioSource* next = lua->GetGlobal("NEXT").AsObject<audio::PlayHandle>()->source.get();
    ASSERT_EQ(next, first);
    EXPECT_TRUE(next->isPlaying());
    Frames(3);
    EXPECT_TRUE(next->isPlaying());
    ASSERT_TRUE(lua->DoString(R"(
      local m = ClientFramework.LuaHelper.GetAudioManager()
      m:Stop(NEXT)
      NEXT_PLAYING = NEXT.isPlaying
    )", "stop"));
    EXPECT_FALSE(lua->GetGlobal("NEXT_PLAYING").AsBool());
    EXPECT_FALSE(next->isPlaying());
    EXPECT_EQ(am_->InstancesInUse(), 0u);
  }
}

// A script may switch off the source its play handed out (to silence it)
// before it stops the play: the source goes back to the pool, and the next
// sound that takes it is heard as any other.
TEST_F(AudioManagerTest, ASourceAScriptSwitchedOffServesTheNextSoundHeard) {
  audio::InstallAudioBindings();
  std::map<std::string, std::string> files;
  lua::State* lua = test_support::StartScripts(files);
  ASSERT_NE(lua, nullptr);
  Ready();
  const char* silences[] = {"HUM.source.enabled = false", "HUM.source.gameObject:SetActive(false)"};
  for (const char* silence : silences) {
    SCOPED_TRACE(silence);
    ASSERT_TRUE(lua->DoString(R"(
      local m = ClientFramework.LuaHelper.GetAudioManager()
      HUM = m:Play(SoundType.SE, 204)
    )", "hum"));
    engine::AudioSource* hum = lua->GetGlobal("HUM").AsObject<audio::PlayHandle>()->source.get();
    ASSERT_NE(hum, nullptr);
    Frames(2);
    ASSERT_TRUE(lua->DoString(std::string(silence) + R"(
      local m = ClientFramework.LuaHelper.GetAudioManager()
      m:Stop(HUM)
    )", "silence"));
    Frames(1);
    ASSERT_EQ(am_->InstancesInUse(), 0u);
    ASSERT_EQ(am_->InstancesFree(), 1u);
    engine::AudioSource* next = am_->Play(SoundType::SE, 201);
    ASSERT_EQ(next, hum);  // the pool's one source
    EXPECT_TRUE(next->isPlaying());
    Frames(1);
    EXPECT_TRUE(next->isPlaying());
    EXPECT_GT(next->time(), 0.05f);
    Frames(4);
    EXPECT_EQ(am_->InstancesInUse(), 0u);
  }
}

// A script may destroy the source its play handed out (or its object) in
// place of stopping the play: the play is over then, and gives back what it
// held, the music its bundle's hold, so that nothing stays in use for good.
TEST_F(AudioManagerTest, ASourceAScriptDestroyedEndsItsPlayAndGivesBackWhatItHeld) {
  audio::InstallAudioBindings();
  std::map<std::string, std::string> files;
  lua::State* lua = test_support::StartScripts(files);
  ASSERT_NE(lua, nullptr);
  Ready();
  auto* m = assets::AssetBundleModule::GetInst();
  auto holds = [m](const char* bundle) {
    auto it = m->loadedBundles().find(bundle);
    return it == m->loadedBundles().end() ? 0 : it->second->rootRefCount();
  };
  const char* destroys[] = {"GameObject.Destroy(P.source)", "GameObject.Destroy(P.source.gameObject)"};
  for (const char* destroy : destroys) {
    SCOPED_TRACE(destroy);
    // A looping effect.
    ASSERT_TRUE(lua->DoString(R"(
      P = ClientFramework.LuaHelper.GetAudioManager():Play(SoundType.SE, 204)
    )", "hum"));
    Frames(2);
    ASSERT_TRUE(lua->DoString(destroy, "destroy"));
    Frames(2);
    EXPECT_EQ(am_->InstancesInUse(), 0u);
    // The music, played and then destroyed.
    ASSERT_TRUE(lua->DoString(R"(
      P = ClientFramework.LuaHelper.GetAudioManager():Play(SoundType.BGM, 7)
    )", "music"));
    for (int i = 0; i < 10 && !am_->CurrentBgm(); ++i) Frames(1);
    ASSERT_NE(am_->CurrentBgm(), nullptr);
    ASSERT_EQ(holds("bgm_town"), 1);
    ASSERT_TRUE(lua->DoString(destroy, "destroy"));
    Frames(2);
    EXPECT_EQ(am_->CurrentBgm(), nullptr);
    EXPECT_EQ(am_->InstancesInUse(), 0u);
    EXPECT_EQ(holds("bgm_town"), 0);
    // The next music comes in as after a stop.
    Music(7);
    EXPECT_FLOAT_EQ(MusicVolume(), 0.5f);
    am_->StopBGM();
    EXPECT_EQ(holds("bgm_town"), 0);
  }
}

// The instance records and their repeat timers are reused: a play given
// back before its pass ended leaves a timer that must not act on the play
// the same record serves next, whether that one loops or has passes of its
// own (each row: the first play, the second, how long the second is heard).
TEST_F(AudioManagerTest, ARecordReusedAfterAnEarlyStopIsNotEndedByTheOldPlaysTimer) {
  Ready();
  struct Row {
    const char* name;
    int first;
    int second;
    int framesHeard;  // frames of 0.1 s the second play is still in use after
    int framesGone;   // ... and when it has been given back (0: never)
  };
  const Row rows[] = {
      // 201: one pass of 0.2 s, given back 0.35 s after its start; 203: three
      // such passes (as in the test of passes above, given back within 1.5 s).
      {"one-shot, then a loop", 201, 204, 10, 0},
      {"three passes, then one", 203, 201, 3, 5},
      {"one pass, then three", 201, 203, 9, 15},
  };
  auto hum = std::make_shared<engine::AudioClip>("vo_hum", 0.5f);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The free records are taken by loops first, so that the second play
    // below takes the record the first one gave back.
    std::vector<engine::AudioSource*> held;
    while (am_->InstancesFree() > 0) held.push_back(am_->Play(SoundType::Skill, hum, {0, 0, 0}, true));
    engine::AudioSource* a = am_->Play(SoundType::SE, r.first);
    ASSERT_NE(a, nullptr);
    Frames(1);
    am_->Stop(a);
    engine::AudioSource* b = am_->Play(SoundType::SE, r.second);
    ASSERT_EQ(b, a);  // the same source and record
    const std::uint64_t id = am_->PlayIdOf(b);
    Frames(r.framesHeard);
    EXPECT_EQ(am_->PlayIdOf(b), id);
    if (r.framesGone > 0) {
      Frames(r.framesGone - r.framesHeard);
      EXPECT_EQ(am_->PlayIdOf(b), 0u);
    }
    am_->Stop(b);
    for (engine::AudioSource* h : held) am_->Stop(h);
  }
}

TEST_F(AudioManagerTest, ALoopingSoundEndsWithItsOwner) {
  Ready();
  engine::GameObject* actor = engine::GameObject::Create("Actor");
  auto clip = std::make_shared<engine::AudioClip>("vo_loop", 0.5f);
  engine::AudioSource* s = am_->Play(SoundType::Skill, clip, {0, 0, 0}, true);
  am_->TieToOwner(s, actor);
  Frames(5);
  EXPECT_TRUE(s->isPlaying());
  engine::Object::Destroy(actor);
  Frames(2);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(am_->PlayIdOf(s), 0u);
}

TEST_F(AudioManagerTest, MusicLoadsRisesOverASecondAndTheSameIdLeavesItAlone) {
  Ready();
  am_->Play(SoundType::BGM, 6);
  EXPECT_EQ(am_->CurrentBgm(), nullptr);  // loading
  for (int i = 0; i < 10 && !am_->CurrentBgm(); ++i) Frames(1);
  engine::AudioSource* music = am_->CurrentBgm();
  ASSERT_NE(music, nullptr);
  EXPECT_TRUE(music->isPlaying());
  EXPECT_TRUE(music->loop);
  Frames(5);
  EXPECT_NEAR(MusicVolume(), 0.4f, 0.09f);
  Frames(6);
  EXPECT_FLOAT_EQ(MusicVolume(), 0.8f);
  const std::size_t inUse = am_->InstancesInUse();
  am_->Play(SoundType::BGM, 6);
  Frames(3);
  EXPECT_EQ(am_->CurrentBgm(), music);
  EXPECT_EQ(am_->InstancesInUse(), inUse);
  EXPECT_FLOAT_EQ(MusicVolume(), 0.8f);
}

TEST_F(AudioManagerTest, NewMusicReplacesTheOldOnceLoadedAndAFailedLoadKeepsTheOld) {
  Ready();
  engine::AudioSource* login = Music(6);
  ASSERT_NE(login, nullptr);
  // Music whose bundle is missing: the login music plays on, no instance is left behind.
  const std::size_t inUse = am_->InstancesInUse();
  am_->Play(SoundType::BGM, 8);
  Frames(5);
  EXPECT_EQ(am_->CurrentBgm(), login);
  EXPECT_TRUE(login->isPlaying());
  EXPECT_EQ(am_->InstancesInUse(), inUse);
  // The town's music: the old one stops when the new one is there; never both.
  am_->Play(SoundType::BGM, 7);
  for (int i = 0; i < 10 && am_->CurrentBgm() == login; ++i) {
    EXPECT_TRUE(login->isPlaying());
    Frames(1);
  }
  engine::AudioSource* town = am_->CurrentBgm();
  ASSERT_NE(town, nullptr);
  EXPECT_EQ(town->clip->name(), "bgm_town");
  EXPECT_EQ(test_support::SourcesPlaying(host_, "bgm_login"), 0);
  Frames(11);
  EXPECT_FLOAT_EQ(MusicVolume(), 0.5f);
  am_->StopBGM();
  EXPECT_EQ(am_->CurrentBgm(), nullptr);
  EXPECT_FALSE(town->isPlaying());
}

// Music whose file is damaged is a music that did not load: the music that
// plays goes on, its play is given back with its bundle's hold, and the
// log says which music it was.
TEST_F(AudioManagerTest, MusicWhoseFileDoesNotDecodeLeavesTheOldMusicPlaying) {
  Ready();
  auto* m = assets::AssetBundleModule::GetInst();
  engine::AudioSource* login = Music(6);
  ASSERT_NE(login, nullptr);
  am_->Play(SoundType::BGM, 9);
  Frames(15);
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "the clip bgm_broken in bundle bgm_broken does not decode"));
  EXPECT_TRUE(log_.Contains(engine::LogType::Warning, "[AudioMgr] the music bgm_broken did not load"));
  EXPECT_EQ(am_->CurrentBgm(), login);
  EXPECT_TRUE(login->isPlaying());
  EXPECT_FLOAT_EQ(MusicVolume(), 0.8f);
  EXPECT_EQ(am_->InstancesInUse(), 1u);
  auto broken = m->loadedBundles().find("bgm_broken");
  EXPECT_TRUE(broken == m->loadedBundles().end() || broken->second->rootRefCount() == 0);
}

// The music asked for last is the one heard, whichever clip comes in last:
// a scene left in the frame it was entered asks for its music and then for
// the one that played, and a screen that asks twice for one music gets it
// once. Each loading music that a later ask passes over gives its hold back.
// Music whose file holds its header and not one sample (a download cut
// short) did not load either: the music that plays is kept, as for a file
// that does not decode at all, rather than stopped for a silent one.
TEST_F(AudioManagerTest, MusicWhoseFileHoldsNoSampleLeavesTheOldMusicPlaying) {
  Ready();
  engine::AudioSource* login = Music(6);
  ASSERT_NE(login, nullptr);
  const std::size_t inUse = am_->InstancesInUse();
  for (const auto& [id, bundle] : std::vector<std::pair<int, std::string>>{{10, "bgm_cutlong"}, {11, "bgm_cutshort"}}) {
    SCOPED_TRACE(bundle);
    am_->Play(SoundType::BGM, id);
    Frames(15);
    EXPECT_EQ(am_->CurrentBgm(), login);
    EXPECT_TRUE(login->isPlaying());
    EXPECT_FLOAT_EQ(MusicVolume(), 0.8f);
    EXPECT_EQ(am_->InstancesInUse(), inUse);
    EXPECT_TRUE(log_.Contains(engine::LogType::Warning, "[AudioMgr] the music " + bundle + " did not load"));
    // The request held its bundle no longer.
    const auto& loaded = assets::AssetBundleModule::GetInst()->loadedBundles();
    auto cut = loaded.find(bundle);
    EXPECT_TRUE(cut == loaded.end() || cut->second->rootRefCount() == 0);
  }
}

TEST_F(AudioManagerTest, MusicOfSetPassesWhoseFileEndsShortOfWhatItClaimsEndsItsPassesWhereItsSoundEnds) {
  // Each pass of the music cut half-way sounds its 15 s and no more; the next
  // pass, or the end of its play, comes then, as after a whole pass. Once its
  // passes are done it is no music that plays: a later ask for it plays it anew.
  Ready();
  for (const auto& [id, passes] : std::vector<std::pair<int, int>>{{12, 1}, {13, 2}}) {
    SCOPED_TRACE(id);
    am_->Play(SoundType::BGM, id);
    Frames(3);
    engine::AudioSource* music = am_->CurrentBgm();
    ASSERT_NE(music, nullptr) << "the music cut half-way did not come in";
    ASSERT_TRUE(music->clip && music->clip->streamed());
    ASSERT_GT(music->clip->length, 29.0f);
    for (int pass = 1; pass <= passes; ++pass) {
      SCOPED_TRACE(pass);
      // Until its sound runs out, some 15 s in.
      int frames = 0;
      while (music->isPlaying() && frames < 400) {
        Frames(1);
        ++frames;
      }
      ASSERT_FALSE(music->isPlaying());
      EXPECT_GT(frames, 100);
      EXPECT_LT(frames, 200) << "the pass sounded longer than the file holds";
      // The gap after a pass, and some frames.
      Frames(5);
      if (pass < passes) {
        EXPECT_EQ(am_->CurrentBgm(), music);
        EXPECT_TRUE(music->isPlaying()) << "the next pass did not start once the sound of this one ended";
      }
    }
    EXPECT_EQ(am_->CurrentBgm(), nullptr) << "the music was still taken for playing once its passes were over";
    EXPECT_EQ(am_->InstancesInUse(), 0u);
    const std::uint64_t started = am_->PlaysStarted();
    am_->Play(SoundType::BGM, id);
    Frames(3);
    EXPECT_EQ(am_->PlaysStarted(), started + 1);
    ASSERT_NE(am_->CurrentBgm(), nullptr) << "a later ask for the music was dropped";
    EXPECT_TRUE(am_->CurrentBgm()->isPlaying());
    am_->StopBGM();
    Frames(1);
  }
}

TEST_F(AudioManagerTest, TheMusicAskedForLastIsHeardThoughAnEarlierOneStillLoads) {
  Ready();
  auto* m = assets::AssetBundleModule::GetInst();
  auto holds = [m](const char* bundle) {
    auto it = m->loadedBundles().find(bundle);
    return it == m->loadedBundles().end() ? 0 : it->second->rootRefCount();
  };
  engine::AudioSource* login = Music(6);
  ASSERT_NE(login, nullptr);
  // Into the town and straight back: the login music plays on, untouched.
  am_->Play(SoundType::BGM, 7);
  am_->Play(SoundType::BGM, 6);
  Frames(15);
  EXPECT_EQ(am_->CurrentBgm(), login);
  EXPECT_TRUE(login->isPlaying());
  EXPECT_EQ(test_support::SourcesPlaying(host_, "bgm_town"), 0);
  EXPECT_FLOAT_EQ(MusicVolume(), 0.8f);
  EXPECT_EQ(am_->InstancesInUse(), 1u);
  EXPECT_EQ(holds("bgm_town"), 0);
  EXPECT_EQ(holds("bgm_login"), 1);
  // The town's music asked for twice before it is there: it comes in once
  // and plays on from then, never started over by the second ask.
  am_->Play(SoundType::BGM, 7);
  am_->Play(SoundType::BGM, 7);
  for (int i = 0; i < 10 && am_->CurrentBgm() == login; ++i) Frames(1);
  engine::AudioSource* town = am_->CurrentBgm();
  ASSERT_NE(town, nullptr);
  ASSERT_NE(town, login);
  Frames(15);
  EXPECT_EQ(am_->CurrentBgm(), town);
  EXPECT_GT(town->time(), 1.0f);
  EXPECT_FLOAT_EQ(MusicVolume(), 0.5f);
  EXPECT_EQ(am_->InstancesInUse(), 1u);
  EXPECT_EQ(holds("bgm_town"), 1);
  EXPECT_EQ(holds("bgm_login"), 0);
  am_->StopBGM();
  EXPECT_EQ(holds("bgm_town"), 0);
}

// Music stopped while its clip still loads, and played again before the
// clip is there: the late clip of the stopped play gives back no hold but
// its own, so the music that plays keeps its bundle held until it stops.
TEST_F(AudioManagerTest, MusicStoppedWhileLoadingAndPlayedAgainKeepsItsBundleHeld) {
  Ready();
  auto* m = assets::AssetBundleModule::GetInst();
  auto login = [m]() -> const assets::LoadedAB* {
    auto it = m->loadedBundles().find("bgm_login");
    return it == m->loadedBundles().end() ? nullptr : it->second.get();
  };
  engine::AudioSource* first = am_->Play(SoundType::BGM, 6);
  ASSERT_NE(first, nullptr);
  Frames(1);  // the bundle is in, the clip still loads
  ASSERT_NE(login(), nullptr);
  ASSERT_EQ(am_->CurrentBgm(), nullptr);
  am_->Stop(first);
  am_->Play(SoundType::BGM, 6);
  for (int i = 0; i < 10 && !am_->CurrentBgm(); ++i) Frames(1);
  engine::AudioSource* music = am_->CurrentBgm();
  ASSERT_NE(music, nullptr);
  EXPECT_TRUE(music->isPlaying());
  ASSERT_NE(login(), nullptr);
  EXPECT_EQ(login()->rootRefCount(), 1);
  EXPECT_FALSE(m->CheckInDelayRemoveList(login()) && login()->IsNoDependenciesBy());
  am_->StopBGM();
  ASSERT_NE(login(), nullptr);
  EXPECT_EQ(login()->rootRefCount(), 0);
  EXPECT_TRUE(login()->IsNoDependenciesBy());
  EXPECT_FALSE(log_.Contains(engine::LogType::Error, "RemoveDependecciesBy"));
}

TEST_F(AudioManagerTest, MusicStoppedMidFadeAndPlayedAgainComesBackToItsFullLevel) {
  Ready();
  Music(6);
  am_->FadeBGMTo(0.0f, false);
  Frames(2);
  EXPECT_TRUE(am_->IsFadingBGM());
  am_->StopBGM();
  EXPECT_FALSE(am_->IsFadingBGM());
  Music(6);
  Frames(10);
  EXPECT_FLOAT_EQ(MusicVolume(), 0.8f);
}

TEST_F(AudioManagerTest, FadesLowerOverTheFadeOutTimeAndComeBackOverTheFadeInTimeOnUnscaledTime) {
  Ready();
  Music(6);
  ASSERT_FLOAT_EQ(MusicVolume(), 0.8f);
  engine::Time::SetTimeScale(0.1f);
  int done = 0;
  am_->FadeBGMTo(0.3f, false, [&] { ++done; });
  EXPECT_TRUE(am_->IsFadingBGM());
  struct Row {
    int frames;
    float volume;
  };
  int at = 0;
  for (const Row& r : {Row{1, 0.688f}, Row{2, 0.576f}, Row{4, 0.352f}, Row{5, 0.24f}}) {
    Frames(r.frames - at);
    at = r.frames;
    EXPECT_NEAR(MusicVolume(), r.volume, 1e-5f) << "frame " << r.frames;
  }
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(am_->IsFadingBGM());
  am_->FadeBGMTo(1.0f, true);
  Frames(5);
  EXPECT_NEAR(MusicVolume(), 0.24f + (0.8f - 0.24f) * 0.5f, 1e-5f);
  Frames(5);
  EXPECT_FLOAT_EQ(MusicVolume(), 0.8f);
  // A new setting applies at once and leaves a running fade on its way, to
  // the level the new setting gives it.
  am_->FadeBGMTo(0.5f, false);
  Frames(2);
  am_->SetBgmVolume(0.5f);
  EXPECT_FLOAT_EQ(MusicVolume(), 0.4f);
  EXPECT_TRUE(am_->IsFadingBGM());
  Frames(10);
  EXPECT_FLOAT_EQ(MusicVolume(), 0.8f * 0.5f * 0.5f);
}

TEST_F(AudioManagerTest, ACutShortFadeStopsWhereItStandsAndStillRunsItsAction) {
  Ready();
  Music(6);
  int first = 0, second = 0;
  am_->FadeBGMTo(0.0f, false, [&] { ++first; });
  Frames(2);  // 0.8 -> 0.48
  am_->FadeBGMTo(1.0f, true, [&] { ++second; });
  EXPECT_EQ(first, 1);
  Frames(1);
  EXPECT_NEAR(MusicVolume(), 0.48f + (0.8f - 0.48f) * 0.1f, 1e-5f);
  Frames(20);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_FLOAT_EQ(MusicVolume(), 0.8f);
}

// The action of a fade cut short is a script's: it may stop the music or ask
// for a fade of its own. The fade that cut it goes on (or, the music gone,
// ends at once), and every fade asked for ends once with its action.
TEST_F(AudioManagerTest, ACutShortFadesScriptActionMayStopTheMusicOrFadeAgain) {
  struct Case {
    const char* name;
    const char* first;  // the action of the fade that is cut short
    bool musicLeft;
    float volume;  // the music's, once every fade has ended
  };
  const Case cases[] = {
      {"stops the music", "function() m:StopBGM() end", false, -1.0f},
      {"fades again", "function() m:FadeBGMTo(0.5, false, function() INNER = (INNER or 0) + 1 end) end", true, 0.4f},
  };
  audio::InstallAudioBindings();
  std::map<std::string, std::string> files;
  lua::State* lua = test_support::StartScripts(files);
  ASSERT_NE(lua, nullptr);
  Ready();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Music(6);
    ASSERT_FLOAT_EQ(MusicVolume(), 0.8f);
    ASSERT_TRUE(lua->DoString(std::string("INNER, OUTER = nil, nil\n"
                                          "m = ClientFramework.LuaHelper.GetAudioManager()\n"
                                          "m:FadeBGMTo(0.0, false, ") +
                                  c.first + ")\n",
                              "first"));
    Frames(2);
    ASSERT_TRUE(lua->DoString("m:FadeBGMTo(1.0, true, function() OUTER = (OUTER or 0) + 1 end)", "second"));
    Frames(30);
    EXPECT_EQ(lua->GetGlobal("OUTER").AsNumber(), 1.0);
    if (c.musicLeft) {
      EXPECT_EQ(lua->GetGlobal("INNER").AsNumber(), 1.0);
    }
    EXPECT_FALSE(am_->IsFadingBGM());
    EXPECT_EQ(am_->CurrentBgm() != nullptr, c.musicLeft);
    EXPECT_NEAR(MusicVolume(), c.volume, 1e-5f);
    am_->StopBGM();
    Frames(2);
  }
}

// A fade cut short by the end of its own music runs its action while the
// music is given back; the script's action may stop that same music through
// the play it holds, or clear the manager. The music ends once, its bundle
// let go once, and the next music plays.
TEST_F(AudioManagerTest, AFadeCutShortByItsMusicsEndMayStopThatMusicFromItsAction) {
  struct Case {
    const char* name;
    const char* action;  // of the fade that the music's end cuts short
    const char* end;     // what ends the music
  };
  const Case cases[] = {
      {"stops its play, StopBGM", "function() m:Stop(H); DONE = (DONE or 0) + 1 end", "m:StopBGM()"},
      {"stops its play, Stop", "function() m:Stop(H); DONE = (DONE or 0) + 1 end", "m:Stop(H)"},
      {"clears, StopBGM", "function() m:Clear(); m:Init(); DONE = (DONE or 0) + 1 end", "m:StopBGM()"},
  };
  audio::InstallAudioBindings();
  std::map<std::string, std::string> files;
  lua::State* lua = test_support::StartScripts(files);
  ASSERT_NE(lua, nullptr);
  Ready();
  auto* abm = assets::AssetBundleModule::GetInst();
  auto login = [abm]() -> const assets::LoadedAB* {
    auto it = abm->loadedBundles().find("bgm_login");
    return it == abm->loadedBundles().end() ? nullptr : it->second.get();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(lua->DoString("DONE = nil\n"
                              "m = ClientFramework.LuaHelper.GetAudioManager()\n"
                              "H = m:Play(SoundType.BGM, 6)\n",
                              "play"));
    Frames(15);
    engine::AudioSource* music = am_->CurrentBgm();
    ASSERT_NE(music, nullptr);
    ASSERT_NE(login(), nullptr);
    ASSERT_EQ(login()->rootRefCount(), 1);
    ASSERT_TRUE(lua->DoString(std::string("m:FadeBGMTo(0.0, false, ") + c.action + ")\n", "fade"));
    Frames(2);
    ASSERT_TRUE(lua->DoString(c.end, "end"));
    EXPECT_EQ(lua->GetGlobal("DONE").AsNumber(), 1.0);
    EXPECT_EQ(am_->CurrentBgm(), nullptr);
    EXPECT_FALSE(music->isPlaying());
    EXPECT_EQ(am_->InstancesInUse(), 0u);
    if (login()) {
      EXPECT_EQ(login()->rootRefCount(), 0);
    }
    Frames(20);
    EXPECT_EQ(lua->GetGlobal("DONE").AsNumber(), 1.0);
    EXPECT_FALSE(log_.Contains(engine::LogType::Error, "RemoveDependecciesBy"));
    // The manager serves the next music as before.
    ASSERT_NE(Music(7), nullptr);
    EXPECT_FLOAT_EQ(MusicVolume(), 0.5f);
    am_->StopBGM();
    Frames(2);
  }
}

// New music whose clip comes in while the old one fades ends that fade; the
// fade's action, a script's, may clear the manager or stop the new music's
// play, and the new music then takes over nothing.
TEST_F(AudioManagerTest, AFadeCutShortByNewMusicArrivingMayClearTheManagerOrStopThatMusicFromItsAction) {
  struct Case {
    const char* name;
    const char* action;  // of the old music's fade, cut short by the new clip
  };
  const Case cases[] = {
      {"clears", "function() m:Clear(); m:Init(); DONE = (DONE or 0) + 1 end"},
      {"stops the new play", "function() m:Stop(H); DONE = (DONE or 0) + 1 end"},
  };
  audio::InstallAudioBindings();
  std::map<std::string, std::string> files;
  lua::State* lua = test_support::StartScripts(files);
  ASSERT_NE(lua, nullptr);
  Ready();
  auto* abm = assets::AssetBundleModule::GetInst();
  auto held = [abm](const char* bundle) {
    auto it = abm->loadedBundles().find(bundle);
    return it == abm->loadedBundles().end() ? 0 : it->second->rootRefCount();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::AudioSource* login = Music(6);
    ASSERT_NE(login, nullptr);
    // The town's music is asked for, and the login music fades out over
    // its 0.5 s meanwhile: the town's clip comes in before the fade ends.
    ASSERT_TRUE(lua->DoString(std::string("DONE = nil\n"
                                          "m = ClientFramework.LuaHelper.GetAudioManager()\n"
                                          "H = m:Play(SoundType.BGM, 7)\n"
                                          "m:FadeBGMTo(0.0, false, ") +
                                  c.action + ")\n",
                              "switch"));
    for (int i = 0; i < 20 && am_->CurrentBgm() == login && !lua->GetGlobal("DONE").AsNumber(); ++i) Frames(1, 0.02f);
    EXPECT_EQ(lua->GetGlobal("DONE").AsNumber(), 1.0);
    EXPECT_EQ(am_->CurrentBgm(), nullptr);
    EXPECT_FALSE(login->isPlaying());
    EXPECT_EQ(test_support::SourcesPlaying(host_, "bgm_town"), 0);
    EXPECT_EQ(am_->InstancesInUse(), 0u);
    EXPECT_EQ(held("bgm_login"), 0);
    EXPECT_EQ(held("bgm_town"), 0);
    Frames(20);
    EXPECT_EQ(lua->GetGlobal("DONE").AsNumber(), 1.0);
    EXPECT_EQ(am_->CurrentBgm(), nullptr);
    // The manager serves the next music as before.
    ASSERT_NE(Music(7), nullptr);
    EXPECT_FLOAT_EQ(MusicVolume(), 0.5f);
    am_->StopBGM();
    Frames(2);
  }
}

// A script's fade action may clear the manager; when the fade it ends is cut
// short by an effect's ducking, the effect's play begun before is cleared
// with the rest and sounds nothing, and ids play again after the next Init.
TEST_F(AudioManagerTest, AFadeActionThatClearsTheManagerWhileAnEffectDucksLeavesNothingPlaying) {
  audio::InstallAudioBindings();
  std::map<std::string, std::string> files;
  lua::State* lua = test_support::StartScripts(files);
  ASSERT_NE(lua, nullptr);
  Ready();
  Music(6);
  ASSERT_FLOAT_EQ(MusicVolume(), 0.8f);
  ASSERT_TRUE(lua->DoString("m = ClientFramework.LuaHelper.GetAudioManager()\n"
                            "m:FadeBGMTo(0.0, false, function() CLEARED = true; m:Clear() end)\n",
                            "fade"));
  Frames(2);
  // The hit ducks the music: its fade cuts the script's short, whose action clears.
  engine::AudioSource* hit = am_->Play(SoundType::SE, 202);
  EXPECT_TRUE(lua->GetGlobal("CLEARED").AsBool());
  if (hit) {
    EXPECT_FALSE(hit->isPlaying());
  }
  EXPECT_EQ(am_->InstancesInUse(), 0u);
  EXPECT_EQ(am_->CurrentBgm(), nullptr);
  Frames(30);
  EXPECT_EQ(am_->InstancesInUse(), 0u);
  Ready();
  engine::AudioSource* again = am_->Play(SoundType::SE, 202);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->isPlaying());
}

TEST_F(AudioManagerTest, WithoutMusicOrFadeTimeTheActionRunsAtOnce) {
  Ready();
  int done = 0;
  am_->FadeBGMTo(0.5f, true, [&] { ++done; });
  EXPECT_EQ(done, 1);
  Music(7);
  am_->FadeBGMTo(0.5f, true, [&] { ++done; });
  EXPECT_EQ(done, 2);
  EXPECT_FLOAT_EQ(MusicVolume(), 0.25f);
}

// Counting from the effect's start: 0.24 at 0.6 s and 1.9 s, 0.8 at 3.1 s;
// a second effect 1.5 s after the first moves the return to 2.0 s after it.
TEST_F(AudioManagerTest, AnEffectDucksTheMusicForItsControlTimeAndALaterOneMovesTheReturn) {
  Ready();
  Music(6);
  struct Row {
    float at;  // seconds since the first effect
    float volume;
  };
  auto check = [&](std::initializer_list<Row> rows, float secondAt) {
    Music(6);
    Frames(10);
    ASSERT_FLOAT_EQ(MusicVolume(), 0.8f);
    am_->Play(SoundType::SE, 202);
    float t = 0.0f;
    bool second = false;
    for (const Row& r : rows) {
      while (t + 1e-4f < r.at) {
        if (!second && secondAt > 0.0f && t + 1e-4f >= secondAt) {
          am_->Play(SoundType::SE, 202);
          second = true;
        }
        Frames(1);
        t += 0.1f;
      }
      EXPECT_NEAR(MusicVolume(), r.volume, 1e-4f) << "at " << r.at;
    }
  };
  check({{0.6f, 0.24f}, {1.9f, 0.24f}, {3.1f, 0.8f}}, 0.0f);
  check({{0.6f, 0.24f}, {3.4f, 0.24f}, {4.6f, 0.8f}}, 1.5f);
  // A row that says nothing of the music, or says 100 %, leaves it where it is.
  am_->Play(SoundType::SE, 207);
  am_->Play(SoundType::SE, 201);
  Frames(5);
  EXPECT_FLOAT_EQ(MusicVolume(), 0.8f);
  // A missing clip still ducks.
  am_->Play(SoundType::SE, 206);
  Frames(6);
  EXPECT_NEAR(MusicVolume(), 0.24f, 1e-4f);
}

TEST_F(AudioManagerTest, AfterFiveOverlappingEffectsTheMusicIsBackItsControlTimeAfterTheLast) {
  Ready();
  Music(6);
  for (int i = 0; i < 5; ++i) {
    am_->Play(SoundType::SE, 202);
    Frames(3);
  }
  // The last effect started 0.3 s ago: down until 2.0 s after it, up over 1.0 s.
  Frames(14);
  EXPECT_NEAR(MusicVolume(), 0.24f, 1e-4f);
  Frames(13);
  EXPECT_FLOAT_EQ(MusicVolume(), 0.8f);
}

// ---- the listener ------------------------------------------------------------------

TEST_F(AudioManagerTest, TheManagersListenerIsTheOnlyOneAfterASceneLoads) {
  engine::SceneManager::RegisterScene("Scenes_Ears", [] {
    engine::GameObject* cam = engine::GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<engine::Camera>();
    cam->AddComponent<engine::AudioListener>();
    engine::GameObject* hidden = engine::GameObject::Create("Hidden");
    hidden->AddComponent<engine::AudioListener>();
    hidden->SetActive(false);
  });
  am_->Init();
  am_->Init();  // a second Init makes no second listener
  engine::Transform* manager = host_->transform();
  int listeners = 0;
  for (int i = 0; i < manager->childCount(); ++i) listeners += manager->GetChild(i)->gameObject()->name() == "AudioListener";
  EXPECT_EQ(listeners, 1);
  engine::SceneManager::LoadScene("Scenes_Ears");
  Frames(2);
  auto* cam = engine::GameObject::Find("Main Camera")->GetComponent<engine::AudioListener>();
  EXPECT_FALSE(cam->enabled());
  EXPECT_EQ(engine::AudioListener::Current(), am_->Listener());
  EXPECT_TRUE(am_->Listener()->enabled());
}

TEST_F(AudioManagerTest, ThePlacementModeDecidesWhoMovesTheListener) {
  EXPECT_TRUE(AudioManager::CameraModuleMode);
  // Before the first Init there is no listener to move, and the placement is not kept for one.
  AudioManager::SetAudioListenerPosCameraModule({1, 1, 1});
  EXPECT_EQ(am_->Listener(), nullptr);
  EXPECT_FALSE(AudioManager::AudioListenerPos().has_value());
  am_->Init();
  const engine::Transform* l = am_->Listener()->transform();
  EXPECT_EQ(l->position(), host_->transform()->position());
  AudioManager::SetAudioListenerPos({9, 9, 9});
  EXPECT_NE(l->position(), engine::Vector3(9, 9, 9));
  AudioManager::SetAudioListenerPosCameraModule({1, 2, 3});
  EXPECT_EQ(l->position(), engine::Vector3(1, 2, 3));
  // The player's movement takes over.
  AudioManager::CameraModuleMode = false;
  AudioManager::SetAudioListenerPos({4, 0, 0});
  AudioManager::SetAudioListenerPosCameraModule({7, 7, 7});
  EXPECT_EQ(l->position(), engine::Vector3(4, 0, 0));
  EXPECT_EQ(AudioManager::AudioListenerPos(), engine::Vector3(4, 0, 0));
  engine::ResetWorld();
  EXPECT_TRUE(AudioManager::CameraModuleMode);
}

// ---- the mixed signal --------------------------------------------------------------

// RMS of both channels over interleaved stereo frames [from, to).
double Rms(const std::vector<float>& mix, std::size_t from, std::size_t to) {
  double sum = 0.0;
  std::size_t n = 0;
  for (std::size_t i = from * 2; i < to * 2 && i < mix.size(); ++i, ++n) sum += static_cast<double>(mix[i]) * mix[i];
  return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

TEST_F(AudioManagerTest, TheMixedSignalDucksTheMusicUnderAnEffectAndBringsItBack) {
  Ready();
  engine::AudioDevice& device = engine::AudioDevice::Get();
  device.SetCapture(true);
  Music(6);
  Frames(5);
  device.ClearCaptured();
  Frames(5);
  const double full = Rms(device.captured(), 0, device.captured().size() / 2);
  ASSERT_GT(full, 0.05);
  // The music alone, at each stage: the effect's own sound is over by then
  // (0.5 s + 0.15 s), so the mix is the music's level.
  am_->Play(SoundType::SE, 202);
  Frames(8);  // 0.8 s: ducked to 0.3 of its level
  device.ClearCaptured();
  Frames(10);  // 0.8 .. 1.8 s
  EXPECT_NEAR(Rms(device.captured(), 0, device.captured().size() / 2) / full, 0.3, 0.02);
  Frames(13);  // back by 3.1 s
  device.ClearCaptured();
  Frames(5);
  EXPECT_NEAR(Rms(device.captured(), 0, device.captured().size() / 2) / full, 1.0, 0.02);
  device.SetCapture(false);
}

// The player's music setting, as the settings script sets it, while the
// music rises after its load or fades back after a battle: the music ends
// at the level the setting gives it (silent when it is 0), and a setting
// of 1 afterwards brings it back.
TEST_F(AudioManagerTest, AMusicVolumeSetWhileTheMusicRisesOrFadesHoldsOnceTheFadeEnds) {
  struct Case {
    const char* name;
    bool rising;        // else fading back from half
    const char* set;    // the script's call
    float volume;       // the music's, once the fade has ended
  };
  const Case cases[] = {
      {"muted while it rises", true, "m:SetBgmVolume(0)", 0.0f},
      {"muted while it fades back", false, "m:SetBgmVolume(0)", 0.0f},
      {"halved while it fades back", false, "m:SetBgmVolume(0.5)", 0.4f},
  };
  audio::InstallAudioBindings();
  std::map<std::string, std::string> files;
  lua::State* lua = test_support::StartScripts(files);
  ASSERT_NE(lua, nullptr);
  Ready();
  engine::AudioDevice& device = engine::AudioDevice::Get();
  device.SetCapture(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(lua->DoString("m = ClientFramework.LuaHelper.GetAudioManager()\nm:SetBgmVolume(1)", "volume"));
    if (c.rising) {
      am_->Play(SoundType::BGM, 6);
      for (int i = 0; i < 10 && !am_->CurrentBgm(); ++i) Frames(1);
      ASSERT_NE(am_->CurrentBgm(), nullptr);
      Frames(3);
    } else {
      ASSERT_NE(Music(6), nullptr);
      am_->FadeBGMTo(0.5f, true);  // the battle's timeline lowers it
      Frames(12);
      ASSERT_FLOAT_EQ(MusicVolume(), 0.4f);
      am_->FadeBGMTo(1.0f, true);  // and brings it back
      Frames(3);
    }
    ASSERT_TRUE(am_->IsFadingBGM() || c.rising);
    ASSERT_TRUE(lua->DoString(c.set, "set"));
    Frames(15);
    EXPECT_FALSE(am_->IsFadingBGM());
    EXPECT_FLOAT_EQ(MusicVolume(), c.volume);
    if (c.volume == 0.0f) {
      device.ClearCaptured();
      Frames(3);
      EXPECT_LT(Rms(device.captured(), 0, device.captured().size() / 2), 1e-4);
    }
    ASSERT_TRUE(lua->DoString("m:SetBgmVolume(1)", "back"));
    EXPECT_FLOAT_EQ(MusicVolume(), 0.8f);
    Frames(3);
    EXPECT_FLOAT_EQ(MusicVolume(), 0.8f);
    am_->StopBGM();
    Frames(2);
  }
  device.SetCapture(false);
}

// The player's music setting changed while the music stands lowered (ducked
// under an effect, or held at half by the battle's timeline): the music stays
// lowered, at the level the new setting gives it, and comes back to that
// setting's full level when the lowering ends. The mixed signal agrees.
TEST_F(AudioManagerTest, AMusicVolumeSetWhileTheMusicStandsLoweredKeepsItLowered) {
  struct Case {
    const char* name;
    int music;                     // 6: unit 0.8 with fade times; 7: unit 0.5, none
    std::function<void()> lower;   // leaves the music standing lowered
    std::function<void()> raise;   // ends the lowering
    const char* set;               // the script's call
    float lowered;                 // the music's level after the call
    float back;                    // and once the lowering has ended
  };
  const Case cases[] = {
      {"ducked under an effect", 6, [&] { am_->Play(SoundType::SE, 202); Frames(8); }, [&] { Frames(30); },
       "m:SetBgmVolume(0.5)", 0.8f * 0.3f * 0.5f, 0.8f * 0.5f},
      {"muted and set again while ducked", 6, [&] { am_->Play(SoundType::SE, 202); Frames(8); },
       [&] { Frames(30); }, "m:SetBgmVolume(0) m:SetBgmVolume(1)", 0.8f * 0.3f, 0.8f},
      {"held at half by the timeline", 6, [&] { am_->FadeBGMTo(0.5f, true); Frames(12); },
       [&] { am_->FadeBGMTo(1.0f, true); Frames(12); }, "m:SetBgmVolume(0.5)", 0.8f * 0.5f * 0.5f, 0.8f * 0.5f},
      {"held at half at once (no fade times)", 7, [&] { am_->FadeBGMTo(0.5f, true); },
       [&] { am_->FadeBGMTo(1.0f, true); }, "m:SetBgmVolume(0.5)", 0.5f * 0.5f * 0.5f, 0.5f * 0.5f},
  };
  audio::InstallAudioBindings();
  std::map<std::string, std::string> files;
  lua::State* lua = test_support::StartScripts(files);
  ASSERT_NE(lua, nullptr);
  Ready();
  engine::AudioDevice& device = engine::AudioDevice::Get();
  device.SetCapture(true);
  // Over three frames, once the mix has caught up with a change of the frame before.
  const auto level = [&] {
    Frames(1);
    device.ClearCaptured();
    Frames(3);
    return Rms(device.captured(), 0, device.captured().size() / 2);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(lua->DoString("m = ClientFramework.LuaHelper.GetAudioManager()\nm:SetBgmVolume(1)", "volume"));
    ASSERT_NE(Music(c.music), nullptr);
    const float unit = MusicVolume();
    const double full = level();
    ASSERT_GT(full, 0.05);
    c.lower();
    ASSERT_FALSE(am_->IsFadingBGM());
    ASSERT_LT(MusicVolume(), unit);
    ASSERT_TRUE(lua->DoString(c.set, "set"));
    EXPECT_FLOAT_EQ(MusicVolume(), c.lowered);
    EXPECT_NEAR(level() / full, c.lowered / unit, 0.02);
    EXPECT_FLOAT_EQ(MusicVolume(), c.lowered);
    c.raise();
    EXPECT_FALSE(am_->IsFadingBGM());
    EXPECT_FLOAT_EQ(MusicVolume(), c.back);
    EXPECT_NEAR(level() / full, c.back / unit, 0.02);
    am_->StopBGM();
    Frames(2);
  }
  device.SetCapture(false);
}

// The volumes as the scripts set them, read from the mixed signal: no sound
// is louder than its full level, and a volume below 0 or of no number is
// silence, for a sound under way and for one started after it.
TEST_F(AudioManagerTest, AVolumeBelowZeroOrOfNoNumberIsSilenceAndNoneIsAboveFull) {
  struct Row {
    const char* set;     // the script's call
    int id;              // what plays: 7 the music, 204 the looped click
    bool playAfter;      // a second sound of the id is started after the call
    double level;        // of the full level
  };
  const Row rows[] = {
      {"m:SetSEVolume(0.5)", 204, false, 0.5},
      {"m:SetSEVolume(2)", 204, false, 1.0},
      {"m:SetSEVolume(-0.5)", 204, false, 0.0},
      {"m:SetSEVolume(0/0)", 204, false, 0.0},
      {"m:SetSEVolume(-math.huge)", 204, false, 0.0},
      {"m:SetSEVolume(-0.5)", 204, true, 0.0},
      {"m.SkillVolume = -1", 0, true, 0.0},
      {"m:SetBgmVolume(-1)", 7, false, 0.0},
      {"m:SetBgmVolume(0/0)", 7, false, 0.0},
  };
  audio::InstallAudioBindings();
  std::map<std::string, std::string> files;
  lua::State* lua = test_support::StartScripts(files);
  ASSERT_NE(lua, nullptr);
  Ready();
  engine::AudioDevice& device = engine::AudioDevice::Get();
  device.SetCapture(true);
  auto hum = std::make_shared<engine::AudioClip>("vo_hum", 0.0f);
  hum->SetData(test_support::ToneSamples(0.5f, 440.0f), 1, 8000);
  const auto play = [&](int id) {
    if (id == 0) return am_->Play(SoundType::Skill, hum, {0, 0, 0}, true);
    if (id == 7) return Music(7);
    return am_->Play(SoundType::SE, id);
  };
  const auto level = [&] {
    device.ClearCaptured();
    Frames(3);
    return Rms(device.captured(), 0, device.captured().size() / 2);
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.set);
    ASSERT_TRUE(lua->DoString("local m = ClientFramework.LuaHelper.GetAudioManager()\n"
                              "m:SetSEVolume(1) m:SetBgmVolume(1) m.SkillVolume = 1",
                              "test"));
    engine::AudioSource* first = play(row.id);
    ASSERT_NE(first, nullptr);
    Frames(2);
    const double full = level();
    ASSERT_GT(full, 0.05);
    ASSERT_TRUE(lua->DoString(std::string("local m = ClientFramework.LuaHelper.GetAudioManager()\n") + row.set, "test"));
    if (row.playAfter) {
      am_->Stop(first);
      Frames(1);
      ASSERT_NE(play(row.id), nullptr);
    }
    Frames(1);
    EXPECT_NEAR(level() / full, row.level, 0.02);
    am_->Clear();
    am_->Init();
    Frames(2);
  }
  device.SetCapture(false);
}

// A model's voice names its clip, and the loaded bundles' clip of that name
// sounds for it (as the client resolves it). The voice's bundle unloaded
// while the voice loops: the voice falls silent, a voice played after it
// finds nothing to sound, and once neither plays the mixer has the clip's
// buffer back.
TEST_F(AudioManagerTest, AVoiceWhoseBundleIsUnloadedWhileItPlaysFallsSilentAndItsBufferGoes) {
  Ready();
  ReadyVoices();
  if (HasFatalFailure()) return;
  assets::AssetBundleModule* abm = assets::AssetBundleModule::GetInst();
  engine::Template model(nlohmann::json{
      {"name", "Model"},
      {"components", {{{"type", "AudioCtrl"}, {"Clips", {{{"name", "vo_abc_skill_01"}, {"length", 1.0}}}}}}}});
  engine::GameObject* go = engine::Object::Instantiate(model);
  ASSERT_NE(go, nullptr);
  auto* voices = go->GetComponent<audio::AudioCtrl>();
  voices->InitAudio();
  engine::AudioDevice& device = engine::AudioDevice::Get();
  device.SetCapture(true);
  const auto level = [&] {
    device.ClearCaptured();
    Frames(3);
    return Rms(device.captured(), 0, device.captured().size() / 2);
  };
  engine::AudioSource* looped = voices->Play(audio::VoiceType::Skill1, {0, 0, 0}, true, nullptr, false);
  ASSERT_NE(looped, nullptr);
  EXPECT_GT(level(), 0.1);
  ALuint buffer = 0;
  if (auto clip = std::dynamic_pointer_cast<engine::AudioClip>(abm->FindLoadedAsset("vo_abc_skill_01", "audio")))
    buffer = clip->AlBuffer();
  ASSERT_NE(buffer, 0u);
  abm->RemoveAssetBundle("vo_abc");
  EXPECT_LT(level(), 1e-4);
  EXPECT_FALSE(looped->isPlaying());
  engine::AudioSource* again = voices->Play(audio::VoiceType::Skill1, {0, 0, 0}, true, nullptr, false);
  ASSERT_NE(again, nullptr);
  EXPECT_LT(level(), 1e-4);
  am_->Stop(looped);
  am_->Stop(again);
  Frames(2);
  EXPECT_FALSE(alIsBuffer(buffer));
  engine::AudioClip::SetResolver(nullptr);
  device.SetCapture(false);
}

// A model's voice named in its template sounds the clip of that name that
// its bundle holds (1 s). The template's length, absent or other than the
// clip's, does not time the voice: it is heard whole, once, and then given
// back.
TEST_F(AudioManagerTest, AVoiceNamedInItsTemplateIsHeardForTheLengthOfTheClipThatSounds) {
  struct Case {
    const char* name;
    nlohmann::json clip;  // the template's entry
  };
  const Case cases[] = {
      {"no length", {{"name", "vo_abc_skill_01"}}},
      {"a shorter length", {{"name", "vo_abc_skill_01"}, {"length", 0.3}}},
  };
  Ready();
  ReadyVoices();
  if (HasFatalFailure()) return;
  engine::AudioDevice& device = engine::AudioDevice::Get();
  device.SetCapture(true);
  const auto level = [&](int frames) {
    device.ClearCaptured();
    Frames(frames);
    return Rms(device.captured(), 0, device.captured().size() / 2);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Template model(nlohmann::json{
        {"name", "Model"}, {"components", {{{"type", "AudioCtrl"}, {"Clips", nlohmann::json::array({c.clip})}}}}});
    engine::GameObject* go = engine::Object::Instantiate(model);
    ASSERT_NE(go, nullptr);
    auto* voices = go->GetComponent<audio::AudioCtrl>();
    voices->InitAudio();
    engine::AudioSource* voice = voices->Play(audio::VoiceType::Skill1);
    ASSERT_NE(voice, nullptr);
    const std::uint64_t play = am_->PlayIdOf(voice);
    ASSERT_NE(play, 0u);
    EXPECT_GT(level(3), 0.1);  // 0 .. 0.3 s
    EXPECT_GT(level(5), 0.1);  // 0.3 .. 0.8 s
    EXPECT_TRUE(voice->isPlaying());
    EXPECT_EQ(am_->PlayIdOf(voice), play);
    Frames(5);  // past 1.15 s
    EXPECT_FALSE(voice->isPlaying());
    EXPECT_EQ(am_->PlayIdOf(voice), 0u);
    EXPECT_LT(level(3), 1e-4);
    engine::Object::Destroy(go);
    Frames(1);
  }
  engine::AudioClip::SetResolver(nullptr);
  device.SetCapture(false);
}

// More sounds at once than the mixer has voices: those past the voices stay
// silent while the rest play, and once all are stopped every sound played
// after them is heard, whichever pooled source it takes.
TEST_F(AudioManagerTest, AfterMoreSoundsThanTheMixerHasVoicesEverySoundPlayedLaterIsHeard) {
  Ready();
  engine::AudioDevice& device = engine::AudioDevice::Get();
  device.SetCapture(true);
  std::vector<engine::AudioSource*> burst;
  for (int i = 0; i < 1100; ++i) burst.push_back(am_->Play(SoundType::SE, 204));
  Frames(2);
  for (auto it = burst.rbegin(); it != burst.rend(); ++it) am_->Stop(*it);
  Frames(2);
  for (int i = 0; i < 120; ++i) {
    SCOPED_TRACE(i);
    engine::AudioSource* click = am_->Play(SoundType::SE, 204);
    ASSERT_NE(click, nullptr);
    device.ClearCaptured();
    Frames(1);
    EXPECT_GT(Rms(device.captured(), 0, device.captured().size() / 2), 0.05);
    am_->Stop(click);
  }
  device.SetCapture(false);
}

TEST_F(AudioManagerTest, TheMixedSignalHoldsAnEffectsThreePassesWithTheirGaps) {
  Ready();
  engine::AudioDevice& device = engine::AudioDevice::Get();
  device.SetCapture(true);
  device.ClearCaptured();
  am_->Play(SoundType::SE, 203);
  Frames(60, 0.02f);  // 1.2 s
  const std::vector<float>& mix = device.captured();
  // 20 ms windows: sound or silence.
  std::vector<bool> sounding;
  for (std::size_t w = 0; w + 960 <= mix.size() / 2; w += 960) sounding.push_back(Rms(mix, w, w + 960) > 0.02);
  int passes = 0;
  for (std::size_t i = 0; i < sounding.size(); ++i) passes += sounding[i] && (i == 0 || !sounding[i - 1]);
  EXPECT_EQ(passes, 3);
  // Each pass lasts 0.2 s and a gap of about 0.15 s follows it.
  int longestGap = 0, gap = 0;
  bool started = false;
  for (bool s : sounding) {
    started = started || s;
    gap = s ? 0 : gap + 1;
    if (started && !s) longestGap = std::max(longestGap, gap);
  }
  EXPECT_GE(longestGap, 6);
  device.SetCapture(false);
}

// The app sent to the background in the middle of an effect's first pass:
// the frame after the return lasts the minute away, but no sound played
// meanwhile. The effect goes on where it was and still sounds its three
// passes with their gaps; none of the minute is mixed.
TEST_F(AudioManagerTest, AnEffectInterruptedByTheBackgroundStillSoundsItsThreePasses) {
  engine::ManualClock clock;
  engine::ScopedClock use(clock);
  Ready();
  engine::AudioDevice& device = engine::AudioDevice::Get();
  device.SetCapture(true);
  device.ClearCaptured();
  am_->Play(SoundType::SE, 203);
  Frames(3, 0.02f);
  auto& e = engine::Engine::Get();
  e.SendApplicationPause(true);
  clock.Advance(60.0);
  e.SendApplicationPause(false);
  e.Step(60.0f);
  Frames(60, 0.02f);
  const std::vector<float>& mix = device.captured();
  EXPECT_LE(mix.size() / 2, static_cast<std::size_t>(64 * 960));
  std::vector<bool> sounding;
  for (std::size_t w = 0; w + 960 <= mix.size() / 2; w += 960) sounding.push_back(Rms(mix, w, w + 960) > 0.02);
  int passes = 0;
  for (std::size_t i = 0; i < sounding.size(); ++i) passes += sounding[i] && (i == 0 || !sounding[i - 1]);
  EXPECT_EQ(passes, 3);
  device.SetCapture(false);
}

// An effect's clip, decoded from its bundle, is held by the mixer alone
// once first played: the clip lets its own samples go, still counts as
// sounding, and every pass played from it after that sounds as the first.
TEST_F(AudioManagerTest, AnEffectsClipIsHeldByTheMixerAloneAndEachPassSoundsAlike) {
  Ready();
  engine::AudioDevice& device = engine::AudioDevice::Get();
  device.SetCapture(true);
  device.ClearCaptured();
  am_->Play(SoundType::SE, 203);
  Frames(2, 0.02f);
  // The clip of the pooled source that plays it.
  std::shared_ptr<engine::AudioClip> clip;
  engine::Transform* pool = host_->transform()->Find("AudioSource");
  for (int i = 0; pool && i < pool->childCount() && !clip; ++i) {
    auto* source = pool->GetChild(i)->gameObject()->GetComponent<engine::AudioSource>();
    if (source && source->isPlaying() && source->clip && source->clip->name() == "se_click") clip = source->clip;
  }
  ASSERT_TRUE(clip) << "no source plays the click";
  EXPECT_TRUE(clip->data().empty()) << "the clip kept its samples beside the mixer's";
  EXPECT_TRUE(clip->hasSamples());
  EXPECT_NEAR(clip->length, 0.2f, 0.01f);
  Frames(58, 0.02f);  // 1.2 s in all
  const std::vector<float>& mix = device.captured();
  // Each pass's level over its 20 ms windows that sound whole.
  std::vector<double> levels;
  std::vector<double> pass;
  for (std::size_t w = 0; w + 960 <= mix.size() / 2; w += 960) {
    const double rms = Rms(mix, w, w + 960);
    if (rms > 0.02) {
      pass.push_back(rms);
      continue;
    }
    if (pass.size() > 2) {
      std::sort(pass.begin(), pass.end());
      levels.push_back(pass[pass.size() / 2]);
    }
    pass.clear();
  }
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_GT(levels[0], 0.1);
  EXPECT_NEAR(levels[1] / levels[0], 1.0, 0.02);
  EXPECT_NEAR(levels[2] / levels[0], 1.0, 0.02);
  // Played again through a source of its own, it sounds again.
  am_->Play(SoundType::SE, 201);
  device.ClearCaptured();
  Frames(5, 0.02f);
  EXPECT_NEAR(Rms(device.captured(), 0, device.captured().size() / 2) / levels[0], 1.0, 0.1);
  device.SetCapture(false);
}

}  // namespace

namespace {

// The manager as the scripts reach it: Init, an id play, the stop of a
// source that a play handed out, the volumes and the SoundType names.
TEST(AudioManagerScripts, ScriptsPlayByIdAndStopTheSourceAPlayReturned) {
  engine::ResetWorld();
  audio::InstallAudioBindings();
  AudioManager::SetTableSource([] { return test_support::AudioTable({{201, {{"se_click", 1, 100}}}}); });
  engine::GameObject::Create("GameManager");
  auto* am = core::AppFacade::Instance().AddManager<AudioManager>("AudioMgr");
  auto loop = std::make_shared<engine::AudioClip>("vo_hum", 0.5f);
  engine::AudioSource* held = am->Play(SoundType::Skill, loop, {0, 0, 0}, true);
  ASSERT_NE(held, nullptr);
  held->gameObject()->SetName("HeldVoice");
  std::map<std::string, std::string> files{{"Main.lua", "function Main() end\n"}};
  test_support::ServeScripts(files);
  auto* lm = core::AppFacade::Instance().AddManager<script::LuaManager>("LuaManager");
  ASSERT_TRUE(lm->InitStart());
  ASSERT_TRUE(lm->state()->DoString(R"(
    local m = ClientFramework.LuaHelper.GetAudioManager()
    BEFORE_INIT = m:Play(SoundType.SE, 201) == nil
    m:Init()
    m:SetSEVolume(0.5)
    m.SkillVolume = 0.7
    local v = GameObject.Find("HeldVoice"):GetComponent("AudioSource")
    BEFORE = v.isPlaying
    m:Stop(v)
    AFTER = v.isPlaying
    m:SetBgmVolume(0.5)
    VOLUME = m.BgmVolume
    SE = m.SEVolume
    SKILL = m.SkillVolume
    MODE = AudioManager.CameraModuleMode
    m:StopBGM()
    m:FadeBGMTo(0.5, true, function() FADED = true end)
    m:Clear()
  )", "test"));
  EXPECT_TRUE(lm->state()->GetGlobal("BEFORE_INIT").AsBool());
  EXPECT_TRUE(lm->state()->GetGlobal("BEFORE").AsBool());
  EXPECT_FALSE(lm->state()->GetGlobal("AFTER").AsBool());
  EXPECT_EQ(am->PlayIdOf(held), 0u);
  EXPECT_EQ(lm->state()->GetGlobal("VOLUME").AsNumber(), 0.5);
  EXPECT_EQ(lm->state()->GetGlobal("SE").AsNumber(), 0.5);
  EXPECT_NEAR(lm->state()->GetGlobal("SKILL").AsNumber(), 0.7, 1e-6);
  EXPECT_TRUE(lm->state()->GetGlobal("MODE").AsBool());
  EXPECT_TRUE(lm->state()->GetGlobal("FADED").AsBool());
  EXPECT_FLOAT_EQ(am->BgmVolume(), 0.5f);
  EXPECT_FALSE(am->initialized());
  lm->Close();
  engine::ResetWorld();
}

}  // namespace
