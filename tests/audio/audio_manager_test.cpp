// The audio manager plays configured ids by kind and refuses the others;
// the listener, the music's fades, the pooled sources of handed-in clips,
// and the manager as the scripts reach it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "audio/audio_manager.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/audio/audio.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"

namespace {

TEST(AudioManagerTest, PlaysConfiguredSoundsByKindAndWarnsForUnknownIds) {
  engine::ResetWorld();
  audio::AudioManager::SetSoundConfig(201, {"click", 0.2f, 1.0f});
  audio::AudioManager::SetSoundConfig(7, {"theme", 30.0f, 0.5f});
  auto* am = engine::GameObject::Create("GameManager")->AddComponent<audio::AudioManager>();

  engine::AudioSource* se = am->Play(audio::SoundType::SE, 201);
  ASSERT_NE(se, nullptr);
  EXPECT_EQ(se->oneShotsPlaying(), 1);
  EXPECT_EQ(se->oneShotNames(), std::vector<std::string>{"click"});
  EXPECT_EQ(am->Play(audio::SoundType::SE, 201), se);  // one source per kind
  EXPECT_EQ(se->oneShotsPlaying(), 2);

  engine::AudioSource* bgm = am->Play(audio::SoundType::BGM, 7);
  ASSERT_NE(bgm, nullptr);
  EXPECT_NE(bgm, se);
  EXPECT_TRUE(bgm->loop);
  EXPECT_TRUE(bgm->isPlaying());
  EXPECT_FLOAT_EQ(bgm->volume, 0.5f);

  engine::LogCapture log;
  EXPECT_EQ(am->Play(audio::SoundType::Skill, 999), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "Can't play audio for id=999"));
  engine::ResetWorld();
}

}  // namespace

namespace {

// The own player's walk moves the listener; in camera-module mode the
// camera carries it and the walk's reports leave it alone.
TEST(AudioManagerTest, ListenerFollowsReportedPositionsUnlessCameraModuleModeIsOn) {
  engine::ResetWorld();
  auto* listener = engine::GameObject::Create("Listener")->AddComponent<engine::AudioListener>();
  audio::AudioManager::SetAudioListenerPos({1.0f, 2.0f, 3.0f});
  EXPECT_EQ(listener->transform()->position(), engine::Vector3(1.0f, 2.0f, 3.0f));
  audio::AudioManager::CameraModuleMode = true;
  audio::AudioManager::SetAudioListenerPos({9.0f, 9.0f, 9.0f});
  EXPECT_EQ(listener->transform()->position(), engine::Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(audio::AudioManager::AudioListenerPos(), engine::Vector3(1.0f, 2.0f, 3.0f));
  engine::ResetWorld();
  EXPECT_FALSE(audio::AudioManager::CameraModuleMode);
  // Without a listener in the scene the position is still kept.
  audio::AudioManager::SetAudioListenerPos({4.0f, 0.0f, 0.0f});
  EXPECT_EQ(audio::AudioManager::AudioListenerPos(), engine::Vector3(4.0f, 0.0f, 0.0f));
  engine::ResetWorld();
}

}  // namespace

namespace {

// The music's fades on the manager's own clock, and the pooled sources of
// handed-in clips. Music id 6: unit volume 0.8, fade-out 0.5 s, fade-in 1.0 s.
class AudioFadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    audio::AudioManager::SetSoundConfig(6, {"theme", 60.0f, 0.8f, 1.0f, 0.5f});
    audio::AudioManager::SetSoundConfig(7, {"quiet", 60.0f, 0.5f, 0.0f, 0.0f});
    am_ = engine::GameObject::Create("GameManager")->AddComponent<audio::AudioManager>();
  }
  void TearDown() override { engine::ResetWorld(); }
  static void Frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().Step(dt);
  }
  float Music() { return am_->SourceOf(audio::SoundType::BGM)->volume; }
  audio::AudioManager* am_ = nullptr;
};

TEST_F(AudioFadeTest, LowersOverTheFadeOutTimeAndComesBackOverTheFadeInTimeOnUnscaledTime) {
  am_->Play(audio::SoundType::BGM, 6);
  ASSERT_FLOAT_EQ(Music(), 0.8f);
  // The game slowed to a tenth: the fade counts real time.
  engine::Time::SetTimeScale(0.1f);
  int done = 0;
  am_->FadeBGMTo(0.3f, false, [&] { ++done; });
  EXPECT_TRUE(am_->IsFadingBGM());
  struct Row {
    int frames;  // after this many frames of 0.1 s
    float volume;
  };
  // 0.8 -> 0.24 over 0.5 s.
  int at = 0;
  for (const Row& r : {Row{1, 0.688f}, Row{2, 0.576f}, Row{4, 0.352f}, Row{5, 0.24f}}) {
    Frames(r.frames - at);
    at = r.frames;
    EXPECT_NEAR(Music(), r.volume, 1e-5f) << "frame " << r.frames;
  }
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(am_->IsFadingBGM());
  Frames(3);
  EXPECT_NEAR(Music(), 0.24f, 1e-6f);
  // Back to the normal level over the fade-in time (1.0 s).
  am_->FadeBGMTo(1.0f, true);
  Frames(5);
  EXPECT_NEAR(Music(), 0.24f + (0.8f - 0.24f) * 0.5f, 1e-5f);
  Frames(5);
  EXPECT_FLOAT_EQ(Music(), 0.8f);
  // Even a paused game: the clock is the manager's own.
  engine::Time::SetTimeScale(0.0f);
  am_->FadeBGMTo(0.5f, false);
  Frames(5);
  EXPECT_FLOAT_EQ(Music(), 0.4f);
}

TEST_F(AudioFadeTest, ACutShortFadeStopsWhereItStandsAndNeverRunsItsAction) {
  am_->Play(audio::SoundType::BGM, 6);
  int first = 0, second = 0;
  am_->FadeBGMTo(0.0f, false, [&] { ++first; });
  Frames(2);  // 0.8 -> 0.48
  am_->FadeBGMTo(1.0f, true, [&] { ++second; });
  Frames(1);
  EXPECT_NEAR(Music(), 0.48f + (0.8f - 0.48f) * 0.1f, 1e-5f);
  Frames(20);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_FLOAT_EQ(Music(), 0.8f);
}

TEST_F(AudioFadeTest, WithoutMusicOrFadeTimeTheActionRunsAtOnce) {
  struct Row {
    const char* what;
    int music;  // id played first, 0: none
    float factor;
    float volume;  // the music's volume right after
  };
  for (const Row& r : {Row{"no music", 0, 0.5f, 1.0f}, Row{"fade time 0", 7, 0.5f, 0.25f},
                       Row{"fade time 0, back", 7, 1.0f, 0.5f}}) {
    if (r.music) am_->Play(audio::SoundType::BGM, r.music);
    int done = 0;
    am_->FadeBGMTo(r.factor, true, [&] { ++done; });
    EXPECT_EQ(done, 1) << r.what;
    EXPECT_FALSE(am_->IsFadingBGM()) << r.what;
    EXPECT_FLOAT_EQ(Music(), r.volume) << r.what;
  }
}

TEST_F(AudioFadeTest, TheMusicVolumeSettingScalesTheLevelAndTheFadesTarget) {
  am_->Play(audio::SoundType::BGM, 6);
  am_->SetBgmVolume(0.5f);
  EXPECT_FLOAT_EQ(Music(), 0.4f);
  am_->FadeBGMTo(0.5f, false);
  Frames(2);
  // A new setting applies at once and leaves the running fade on its way.
  am_->SetBgmVolume(1.0f);
  EXPECT_FLOAT_EQ(Music(), 0.8f);
  EXPECT_TRUE(am_->IsFadingBGM());
  Frames(10);
  EXPECT_FLOAT_EQ(Music(), 0.8f * 0.5f * 0.5f);
  // A new piece of music plays at its level times the setting.
  am_->Play(audio::SoundType::BGM, 7);
  EXPECT_FLOAT_EQ(Music(), 0.5f);
}

TEST_F(AudioFadeTest, HandedInClipsPlayOnPooledSourcesThatAreTakenBackAndReused) {
  auto clip = std::make_shared<engine::AudioClip>("vo_hit", 0.5f);
  engine::AudioSource* a = am_->Play(audio::SoundType::Skill, clip, {1, 2, 3}, false);
  engine::AudioSource* b = am_->Play(audio::SoundType::Skill, clip, {0, 0, 0}, true);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_TRUE(a->isPlaying());
  EXPECT_EQ(a->transform()->position(), engine::Vector3(1, 2, 3));
  EXPECT_EQ(a->transform()->parent()->gameObject()->name(), "AudioSource");
  const std::uint64_t aId = am_->PlayIdOf(a);
  EXPECT_NE(aId, 0u);
  EXPECT_NE(am_->PlayIdOf(b), aId);
  // The one-shot is taken back 0.15 s after its length (real time): at the
  // first frame whose earlier frames have counted 0.65 s.
  engine::Time::SetTimeScale(0.0f);
  Frames(7);
  EXPECT_NE(am_->PlayIdOf(a), 0u);
  Frames(1);
  EXPECT_EQ(am_->PlayIdOf(a), 0u);
  EXPECT_EQ(a->clip, nullptr);
  // The loop plays on until stopped.
  Frames(20);
  EXPECT_TRUE(b->isPlaying());
  // The next play takes the free source, under a new number.
  engine::AudioSource* c = am_->Play(audio::SoundType::Skill, clip, {0, 0, 0}, false);
  EXPECT_EQ(c, a);
  EXPECT_NE(am_->PlayIdOf(c), aId);
  am_->Stop(b);
  EXPECT_FALSE(b->isPlaying());
  EXPECT_EQ(am_->PlayIdOf(b), 0u);
  am_->Stop(b);  // already back: nothing
  am_->Stop(nullptr);
  // A stopped one-shot's pending take-back does not reach the source's next play.
  am_->Stop(c);
  engine::AudioSource* d = am_->Play(audio::SoundType::Skill, clip, {0, 0, 0}, true);
  Frames(10);
  EXPECT_TRUE(d->isPlaying());
  EXPECT_NE(am_->PlayIdOf(d), 0u);
  EXPECT_EQ(am_->Play(audio::SoundType::Skill, nullptr, {0, 0, 0}, false), nullptr);
}

}  // namespace

#include <map>
#include <string>

#include "audio/lua_bindings.h"
#include "core/facade.h"
#include "script/lua_manager.h"
#include "support/script_files.h"

namespace {

// The manager as the scripts reach it: an id play, the stop of a source
// that a play handed out, the music's volume and the SoundType names.
TEST(AudioManagerScripts, ScriptsPlayByIdAndStopTheSourceAPlayReturned) {
  engine::ResetWorld();
  audio::InstallAudioBindings();
  audio::AudioManager::SetSoundConfig(201, {"click", 0.2f, 1.0f});
  engine::GameObject::Create("GameManager");
  auto* am = core::AppFacade::Instance().AddManager<audio::AudioManager>("AudioMgr");
  auto loop = std::make_shared<engine::AudioClip>("vo_hum", 0.5f);
  engine::AudioSource* held = am->Play(audio::SoundType::Skill, loop, {0, 0, 0}, true);
  ASSERT_NE(held, nullptr);
  held->gameObject()->SetName("HeldVoice");
  std::map<std::string, std::string> files{{"Main.lua", "function Main() end\n"}};
  test_support::ServeScripts(files);
  auto* lm = core::AppFacade::Instance().AddManager<script::LuaManager>("LuaManager");
  ASSERT_TRUE(lm->InitStart());
  ASSERT_TRUE(lm->state()->DoString(R"(
    local m = ClientFramework.LuaHelper.GetAudioManager()
    local se = m:Play(SoundType.SE, 201)
    CLICK = se ~= nil
    local v = GameObject.Find("HeldVoice"):GetComponent("AudioSource")
    BEFORE = v.isPlaying
    m:Stop(v)
    AFTER = v.isPlaying
    m:SetBgmVolume(0.5)
    VOLUME = m.BgmVolume
  )", "test"));
  EXPECT_TRUE(lm->state()->GetGlobal("CLICK").AsBool());
  EXPECT_EQ(am->SourceOf(audio::SoundType::SE)->oneShotNames(), std::vector<std::string>{"click"});
  EXPECT_TRUE(lm->state()->GetGlobal("BEFORE").AsBool());
  EXPECT_FALSE(lm->state()->GetGlobal("AFTER").AsBool());
  EXPECT_EQ(am->PlayIdOf(held), 0u);
  EXPECT_EQ(lm->state()->GetGlobal("VOLUME").AsNumber(), 0.5);
  EXPECT_FLOAT_EQ(am->BgmVolume(), 0.5f);
  lm->Close();
  engine::ResetWorld();
}

}  // namespace
