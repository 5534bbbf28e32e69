// The timeline's audio command and its lowering of the music on the
// client's path: timeline templates packed into bundles, played by
// KyrelBattleEngine::PlayTimeLine on the bear (owner) and the wolf
// (target), the sounds played by the audio manager registered as
// "AudioMgr" through the audio layer the wiring registers.
#include "audio/audio_ctrl.h"
#include "audio/audio_manager.h"
#include "audio/battle_layer.h"
#include "audio/lua_bindings.h"
#include "battle/commands/kyrel_cmt_audio.h"
#include "battle/upper_layers.h"
#include "engine/audio/audio.h"
#include "engine/objects/transform.h"
#include "lua/state.h"
#include "support/audio_files.h"
#include "timeline_fixture.h"

namespace battle_test {
namespace {

using battle::KyrelCmtAudio;
using engine::Vector3;
using nlohmann::json;

// A timeline of one audio command "Sound".
json SoundTimeline(const std::string& name, int length, json fields, json ctrl = json::object()) {
  fields["type"] = "KyrelCmtAudio";
  ctrl["type"] = "KyrelCmtTimeLineCtrl";
  ctrl["Length"] = length;
  ctrl["TimeLines"] = {"Sound"};
  return {{"name", name}, {"components", {ctrl}}, {"children", {{{"name", "Sound"}, {"components", {fields}}}}}};
}

constexpr const char* kMissing = "找不到声音内容：";

json Clip(const char* name, float length) { return {{"name", name}, {"length", length}}; }

class AudioCommandTest : public TimelineFixture {
 protected:
  void SetUp() override {
    TimelineFixture::SetUp();
    // Frames 0 to 15 of a 30-frame timeline.
    templates_["Snd_Once"] = SoundTimeline("Snd_Once", 30, {{"Start", 0}, {"End", 0.5}, {"Audio", Clip("se_slash", 2.0f)}});
    templates_["Snd_Loop"] =
        SoundTimeline("Snd_Loop", 30, {{"Start", 0.2}, {"End", 0.5}, {"IsLoop", true}, {"Audio", Clip("se_hum", 0.3f)}});
    templates_["Snd_Short"] = SoundTimeline("Snd_Short", 40, {{"Start", 0}, {"End", 1.0}, {"Audio", Clip("se_tick", 0.1f)}});
    templates_["Snd_Target"] =
        SoundTimeline("Snd_Target", 10, {{"PosType", 1}, {"TimeScaleState", 0}, {"Audio", Clip("se_hit", 1.0f)}});
    templates_["Snd_Origin"] = SoundTimeline("Snd_Origin", 10, {{"PosType", 7}, {"Audio", Clip("se_far", 1.0f)}});
    templates_["Snd_Voice"] = SoundTimeline("Snd_Voice", 10, {{"Voice", 6}, {"RandomVoice", 7}});
    templates_["Snd_Silent"] = SoundTimeline("Snd_Silent", 10, {});
    templates_["Snd_Music"] = SoundTimeline("Snd_Music", 30, {{"Audio", nullptr}}, {{"CtrlBgmVolume", true}});
    templates_["Snd_MusicLong"] = SoundTimeline("Snd_MusicLong", 90, {{"Audio", nullptr}}, {{"CtrlBgmVolume", true}});
    templates_["Snd_MusicLonger"] = SoundTimeline("Snd_MusicLonger", 300, {{"Audio", nullptr}}, {{"CtrlBgmVolume", true}});
    // Voices: Skill3 looped at the target; Skill1 or Skill3 at random;
    // Skill4, which no model has.
    templates_["Snd_Skill3"] = SoundTimeline(
        "Snd_Skill3", 30, {{"Start", 0}, {"End", 0.5}, {"PosType", 1}, {"IsLoop", true}, {"Voice", 8}});
    templates_["Snd_Either"] = SoundTimeline("Snd_Either", 10, {{"Voice", 6}, {"RandomVoice", 8}});
    templates_["Snd_Skill4"] = SoundTimeline("Snd_Skill4", 10, {{"Voice", 9}});
    // The bear's only voice clip is Skill3; the shipped hero has Idle1 and Skill1.
    audio::AudioCtrl::RegisterComponent();
    templates_["Monster_Bear"]["components"].push_back(
        {{"type", "AudioCtrl"}, {"Clips", {nullptr, Clip("vo_Bear_Skill_03", 0.4f)}}});
    templates_["Monster_Hero"] = Shipped("hero/Hero.prefab.json");
    // The music's bundle.
    dir_.Write("res/theme/theme.wav", test_support::ToneWav(2.0f, 220.0f));
    Boot();
    bear_->transform()->SetPosition({-3, 0, 0});
    wolf_->transform()->SetPosition({5, 0, 6});
  }
  // As at the client's start: the audio manager and the audio layer are
  // there before any model is spawned (the voice holders take the manager
  // when they are filed).
  void BeforeActors() override {
    am_ = core::AppFacade::Instance().AddManager<audio::AudioManager>("AudioMgr");
    battle::GetUpperLayers().audio = &audio::BattleLayer();
  }
  static KyrelCmtAudio* Sound(KyrelCmtTimeLineCtrl* t) {
    return t->transform()->Find("Sound")->gameObject()->GetComponent<KyrelCmtAudio>();
  }
  void StepPast(KyrelCmtTimeLineCtrl* t, int frame) {
    for (int i = 0; i < 2000 && t->IsPlaying() && t->GetCurrentFrame() <= frame; ++i) Frames(1);
  }
  audio::AudioManager* am_ = nullptr;
};

TEST_F(AudioCommandTest, AOneShotPlaysAtTheOwnerAndOutlivesItsEnd) {
  KyrelCmtTimeLineCtrl* t = Play("Snd_Once");
  ASSERT_NE(t, nullptr);
  KyrelCmtAudio* cmd = Sound(t);
  engine::AudioSource* s = cmd->CurrentSource();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(cmd->IsPlaying());
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(s->clip->name(), "se_slash");
  EXPECT_FALSE(s->loop);
  EXPECT_EQ(s->transform()->position(), Vector3(-3, 0, 0));
  EXPECT_FLOAT_EQ(s->pitch, 1.0f);  // TimeScaleState FALSE by default
  StepPast(t, 15);
  EXPECT_FALSE(cmd->IsPlaying());
  EXPECT_EQ(cmd->CurrentSource(), nullptr);  // forgotten at End
  EXPECT_TRUE(s->isPlaying());
  // A pause after End no longer reaches it.
  KyrelBattleEngine::Pause(true);
  EXPECT_TRUE(s->isPlaying());
  KyrelBattleEngine::Pause(false);
  // The manager takes it back after its length (2 s) and 0.15 s.
  const std::uint64_t id = am_->PlayIdOf(s);
  EXPECT_NE(id, 0u);
  Frames(150);
  EXPECT_EQ(am_->PlayIdOf(s), 0u);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

TEST_F(AudioCommandTest, ALoopWhoseTimelineIsReleasedMidPlayFallsSilent) {
  KyrelCmtTimeLineCtrl* t = Play("Snd_Loop");
  StepPast(t, 8);
  engine::AudioSource* s = Sound(t)->CurrentSource();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->loop);
  const engine::Ref<engine::AudioSource> source(s);
  // The battle script gives the timeline's resource back while the loop
  // sounds: the pool goes at once, and the command with it, before its End.
  assets::ResourceManager::ReleaseResource("Snd_Loop");
  ASSERT_EQ(Pool("Snd_Loop"), nullptr);
  Frames(60);
  ASSERT_TRUE(source);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioCommandTest, ALoopSoundsFromItsStartFrameToItsEndFrame) {
  KyrelCmtTimeLineCtrl* t = Play("Snd_Loop");
  KyrelCmtAudio* cmd = Sound(t);
  // Per step of the timeline: playing from frame 6 (0.2 s) up to frame 15 (0.5 s).
  engine::AudioSource* s = nullptr;
  for (int i = 0; i < 200 && t->IsPlaying(); ++i) {
    const int f = t->GetCurrentFrame();
    Frames(1);
    if (t->GetCurrentFrame() == f) continue;  // no step this frame
    if (f < 6 || f >= 15) {
      EXPECT_FALSE(cmd->IsPlaying()) << "frame " << f;
      if (s) {
        EXPECT_FALSE(s->isPlaying()) << "frame " << f;
      }
    } else {
      EXPECT_TRUE(cmd->IsPlaying()) << "frame " << f;
      if (!s) s = cmd->CurrentSource();
      ASSERT_NE(s, nullptr) << "frame " << f;
      EXPECT_TRUE(s->isPlaying()) << "frame " << f;
      EXPECT_TRUE(s->loop);
    }
  }
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(am_->PlayIdOf(s), 0u);  // taken back at End
}

TEST_F(AudioCommandTest, TheBattlePauseFreezesTheSoundOnceAndTheResumeLetsItGo) {
  KyrelCmtTimeLineCtrl* t = Play("Snd_Once");
  KyrelCmtAudio* cmd = Sound(t);
  engine::AudioSource* s = cmd->CurrentSource();
  ASSERT_NE(s, nullptr);
  Frames(4);
  KyrelBattleEngine::Pause(true);
  EXPECT_FALSE(s->isPlaying());
  const float at = s->time();
  const int frame = t->GetCurrentFrame();
  KyrelBattleEngine::Pause(true);  // paused once
  Frames(30);
  EXPECT_FLOAT_EQ(s->time(), at);
  EXPECT_EQ(t->GetCurrentFrame(), frame);
  KyrelBattleEngine::Pause(false);
  EXPECT_TRUE(s->isPlaying());
  Frames(2);
  EXPECT_GT(s->time(), at);
}

// The manager gives a one-shot back once it has sounded to its end, however
// long the battle held it paused and whatever pitch it plays at.
TEST_F(AudioCommandTest, AOneShotHeldPausedOrSlowedPastItsLengthPlaysToItsEndBeforeItsSourceGoesBack) {
  struct Row {
    const char* timeline;
    float timeScale;  // at the start, taken as the pitch by Snd_Target
    int pausedFrames;
    int framesToEnd;  // of its sound from the start (or the resume)
  };
  // Snd_Once: 2 s, paused at frame 4 for 3 s; Snd_Target: 1 s at half pitch.
  for (const Row& r : {Row{"Snd_Once", 1.0f, 180, 116}, Row{"Snd_Target", 0.5f, 0, 120}}) {
    SCOPED_TRACE(r.timeline);
    engine::Time::SetTimeScale(r.timeScale);
    KyrelCmtTimeLineCtrl* t = Play(r.timeline);
    engine::Time::SetTimeScale(1.0f);
    KyrelCmtAudio* cmd = Sound(t);
    engine::AudioSource* s = cmd->CurrentSource();
    ASSERT_NE(s, nullptr);
    const std::uint64_t id = am_->PlayIdOf(s);
    ASSERT_NE(id, 0u);
    if (r.pausedFrames > 0) {
      Frames(4);
      KyrelBattleEngine::Pause(true);
      Frames(r.pausedFrames);
      EXPECT_EQ(am_->PlayIdOf(s), id);
      KyrelBattleEngine::Pause(false);
    }
    EXPECT_TRUE(s->isPlaying());
    // A little before its end it still sounds, for its own play.
    Frames(r.framesToEnd - 12);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(am_->PlayIdOf(s), id);
    // Past its end and the 0.15 s after it, its source is back.
    Frames(12 + 9 + 6);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(am_->PlayIdOf(s), 0u);
    EXPECT_EQ(am_->InstancesInUse(), 0u);
  }
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

// A one-shot the battle holds paused when its timeline stops or is released
// has nobody left to let it go on: it ends there and its source goes back.
TEST_F(AudioCommandTest, AOneShotPausedWhenItsTimelineStopsOrGoesEndsAndGivesItsSourceBack) {
  for (const bool released : {false, true}) {
    SCOPED_TRACE(released ? "released" : "stopped");
    KyrelCmtTimeLineCtrl* t = Play("Snd_Once");
    engine::AudioSource* s = Sound(t)->CurrentSource();
    ASSERT_NE(s, nullptr);
    const engine::Ref<engine::AudioSource> source(s);
    Frames(4);
    KyrelBattleEngine::Pause(true);
    ASSERT_FALSE(s->isPlaying());
    if (released) {
      assets::ResourceManager::ReleaseResource("Snd_Once");
      ASSERT_EQ(Pool("Snd_Once"), nullptr);
    } else {
      t->Stop(false);
    }
    Frames(240);
    ASSERT_TRUE(source);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(am_->PlayIdOf(s), 0u);
    EXPECT_EQ(am_->InstancesInUse(), 0u);
    KyrelBattleEngine::Pause(false);
    Frames(2);
    EXPECT_FALSE(s->isPlaying());
  }
}

TEST_F(AudioCommandTest, AnImmediateStopCutsTheOneShotAndAPlainStopLetsItPlayOn) {
  struct Row {
    bool immediate;
    bool playsOn;
  };
  for (const Row& r : {Row{false, true}, Row{true, false}}) {
    KyrelCmtTimeLineCtrl* t = Play("Snd_Once");
    engine::AudioSource* s = Sound(t)->CurrentSource();
    ASSERT_NE(s, nullptr);
    Frames(6);
    t->Stop(r.immediate);
    EXPECT_FALSE(t->IsPlaying());
    EXPECT_EQ(s->isPlaying(), r.playsOn) << "immediate " << r.immediate;
    EXPECT_EQ(am_->PlayIdOf(s) != 0, r.playsOn) << "immediate " << r.immediate;
    am_->Stop(s);
  }
}

TEST_F(AudioCommandTest, PlacesTheSoundAtTheTargetOrTheOriginAndTakesTheTimeScaleAsPitchOnce) {
  engine::Time::SetTimeScale(0.5f);
  KyrelCmtTimeLineCtrl* t = Play("Snd_Target");
  engine::AudioSource* s = Sound(t)->CurrentSource();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->transform()->position(), Vector3(5, 0, 6));
  EXPECT_FLOAT_EQ(s->pitch, 0.5f);
  engine::Time::SetTimeScale(1.0f);
  Frames(4);
  EXPECT_FLOAT_EQ(s->pitch, 0.5f);
  engine::AudioSource* o = Sound(Play("Snd_Origin"))->CurrentSource();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->transform()->position(), Vector3(0, 0, 0));
  EXPECT_FLOAT_EQ(o->pitch, 1.0f);
  // At the target of a timeline without one: logged, nothing plays.
  KyrelCmtTimeLineCtrl* lone = Play("Snd_Target", /*withTarget=*/false);
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[KyrelCmtBase]no target actor"));
  EXPECT_EQ(Sound(lone)->CurrentSource(), nullptr);
}

TEST_F(AudioCommandTest, AVoiceIsTheOwnersAndWithoutVoiceOrClipNothingPlaysAtAll) {
  // The bear has neither voice: the owner's voice answers none, and no
  // other sound plays in its place. Without a voice or a clip the command
  // does not play at all.
  for (const char* name : {"Snd_Voice", "Snd_Silent"}) {
    KyrelCmtTimeLineCtrl* t = Play(name);
    ASSERT_NE(t, nullptr) << name;
    KyrelCmtAudio* cmd = Sound(t);
    EXPECT_EQ(cmd->CurrentSource(), nullptr) << name;
    EXPECT_EQ(cmd->IsPlaying(), std::string(name) == "Snd_Voice") << name;
    EXPECT_EQ(am_->transform()->Find("AudioSource"), nullptr) << name;  // no pooled source made
    StepPast(t, 10);
  }
}

TEST_F(AudioCommandTest, AVoiceOfTheOwnersHolderPlaysAtTheTargetLoopedForTheSpan) {
  KyrelCmtTimeLineCtrl* t = Play("Snd_Skill3");
  ASSERT_NE(t, nullptr);
  KyrelCmtAudio* cmd = Sound(t);
  engine::AudioSource* s = cmd->CurrentSource();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->clip->name(), "vo_Bear_Skill_03");  // the owner's, placed at the target
  EXPECT_TRUE(s->loop);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(s->transform()->position(), Vector3(5, 0, 6));
  KyrelBattleEngine::Pause(true);
  EXPECT_FALSE(s->isPlaying());
  KyrelBattleEngine::Pause(false);
  EXPECT_TRUE(s->isPlaying());
  StepPast(t, 15);
  EXPECT_EQ(am_->PlayIdOf(s), 0u);  // a looped voice stops at End
  EXPECT_FALSE(log_.Contains(engine::LogType::Warning, kMissing));
}

TEST_F(AudioCommandTest, ARandomVoiceFallsBackToTheKindTheOwnerHasAndAMissingOneIsWarned) {
  for (int i = 0; i < 8; ++i) {
    KyrelCmtTimeLineCtrl* t = Play("Snd_Either");
    ASSERT_NE(t, nullptr);
    engine::AudioSource* s = Sound(t)->CurrentSource();
    ASSERT_NE(s, nullptr) << i;
    EXPECT_EQ(s->clip->name(), "vo_Bear_Skill_03") << i;
    StepPast(t, 10);
  }
  EXPECT_FALSE(log_.Contains(engine::LogType::Warning, kMissing));
  KyrelCmtTimeLineCtrl* t = Play("Snd_Skill4");
  EXPECT_EQ(Sound(t)->CurrentSource(), nullptr);
  EXPECT_TRUE(log_.Contains(engine::LogType::Warning, std::string(kMissing) + "Skill4"));
}

TEST_F(AudioCommandTest, TheShippedHeroVoicesItsSkillFromItsBundle) {
  KyrelActorCtrl* hero = Actor("Monster_Hero", 2, 1, "Hero");
  ASSERT_NE(hero, nullptr);
  hero->transform()->SetPosition({1, 0, 2});
  auto* holder = hero->GetComponent<audio::AudioCtrl>();
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->VoiceClips().size(), 2u);  // filed by the spawn's Initialize
  KyrelCmtTimeLineCtrl* t = KyrelBattleEngine::PlayTimeLine("Snd_Either", hero->gameObject(), wolf_->gameObject(),
                                                            battle::PlayTimeLineMode::DEFAULT_MODE, false,
                                                            battle::CameraAnimMode::PLAY);
  ASSERT_NE(t, nullptr);
  engine::AudioSource* s = Sound(t)->CurrentSource();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->clip->name(), "vo_hero_skill_01");
  EXPECT_FLOAT_EQ(s->clip->length, 0.9f);
  EXPECT_EQ(s->transform()->position(), Vector3(1, 0, 2));
  EXPECT_FALSE(log_.Contains(engine::LogType::Warning, kMissing));
}

TEST_F(AudioCommandTest, ScriptsVoiceAnActorByItsVoiceTypeNames) {
  camera::InstallCameras();  // the bridge's vectors
  std::map<std::string, std::string> files{{"Main.lua", "function Main() end\n"}};
  test_support::ServeScripts(files);
  auto* lm = core::AppFacade::Instance().AddManager<script::LuaManager>("LuaManager");
  ASSERT_TRUE(lm->InitStart());
  ASSERT_TRUE(lm->state()->DoString(R"(
    local a = GameObject.Find("Bear"):GetComponent("KyrelActorCtrl")
    local s = a:PlayVoice(VoiceType.Skill3)
    played = s ~= nil and s.isPlaying and not s.loop and s.clipName == "vo_Bear_Skill_03"
    local e = a:RandomPlayVoice(VoiceType.Skill1, VoiceType.Skill3)
    either = e ~= nil and e.isPlaying and e.clipName == "vo_Bear_Skill_03"
    missing = a:PlayVoice(VoiceType.Skill4) == nil
    silent = a:PlayVoice(VoiceType.None) == nil
  )", "test"));
  for (const char* name : {"played", "either", "missing", "silent"})
    EXPECT_TRUE(lm->state()->GetGlobal(name).AsBool()) << name;
  std::size_t warned = 0;
  for (const auto& l : log_.lines()) warned += l.text.find(kMissing) != std::string::npos;
  EXPECT_EQ(warned, 1u);  // the random one is quiet
  EXPECT_TRUE(log_.Contains(engine::LogType::Warning, std::string(kMissing) + "Skill4"));
}

TEST_F(AudioCommandTest, ScriptsStopAVoiceLineThroughTheAudioManager) {
  audio::InstallAudioBindings();
  std::map<std::string, std::string> files{{"Main.lua", "function Main() end\n"}};
  test_support::ServeScripts(files);
  auto* lm = core::AppFacade::Instance().AddManager<script::LuaManager>("LuaManager");
  ASSERT_TRUE(lm->InitStart());
  ASSERT_TRUE(lm->state()->DoString(R"(
    local a = GameObject.Find("Bear"):GetComponent("KyrelActorCtrl")
    voice = a:PlayVoice(VoiceType.Skill3)
    before = voice.isPlaying
    AudioMgr = ClientFramework.LuaHelper.GetAudioManager()
    AudioMgr:Stop(voice)
    after = voice.isPlaying
    AudioMgr:Stop(voice)  -- taken back already: nothing
    AudioMgr:Stop(nil)
  )", "test"));
  EXPECT_TRUE(lm->state()->GetGlobal("before").AsBool());
  EXPECT_FALSE(lm->state()->GetGlobal("after").AsBool());
  auto* voice = lm->state()->GetGlobal("voice").AsObject<engine::AudioSource>();
  ASSERT_NE(voice, nullptr);
  EXPECT_EQ(am_->PlayIdOf(voice), 0u) << "the source went back to the manager";
  EXPECT_EQ(voice->clip, nullptr);
}

// ---- faults ----------------------------------------------------------------------

TEST_F(AudioCommandTest, ASoundThatEndedGaveItsSourceBackAndTheCommandLeavesTheNextSoundOnItAlone) {
  // A 0.1 s tick in a 1 s span: taken back after 0.25 s, while the command plays.
  KyrelCmtTimeLineCtrl* t = Play("Snd_Short");
  KyrelCmtAudio* cmd = Sound(t);
  engine::AudioSource* s = cmd->CurrentSource();
  ASSERT_NE(s, nullptr);
  Frames(20);
  ASSERT_TRUE(cmd->IsPlaying());
  EXPECT_EQ(cmd->CurrentSource(), nullptr);
  // Another sound takes the free source.
  auto other = std::make_shared<engine::AudioClip>("bgm_other", 10.0f);
  engine::AudioSource* next = am_->Play(audio::SoundType::Skill, other, {0, 0, 0}, false);
  ASSERT_EQ(next, s);
  KyrelBattleEngine::Pause(true);
  EXPECT_TRUE(next->isPlaying());
  KyrelBattleEngine::Pause(false);
  t->Stop(true);
  EXPECT_TRUE(next->isPlaying());
  EXPECT_EQ(next->clip, other);
}

// ---- the music ---------------------------------------------------------------------

// The battle script starts a timeline over again while its loop sounds (a
// skill played anew on the same instance): the run it replaces ends there,
// so the loop of that run falls silent, and only the new run's loop sounds.
TEST_F(AudioCommandTest, ALoopWhoseTimelineIsStartedAgainByTheScriptsFallsSilent) {
  std::map<std::string, std::string> files{{"Main.lua", "function Main() end\n"}};
  test_support::ServeScripts(files);
  auto* lm = core::AppFacade::Instance().AddManager<script::LuaManager>("LuaManager");
  ASSERT_TRUE(lm->InitStart());
  ASSERT_TRUE(lm->state()->DoString(R"(
    tl = KyrelBattleEngine.PlayTimeLine("Snd_Loop", GameObject.Find("Bear"), GameObject.Find("Wolf"),
                                        PlayTimeLineMode.DEFAULT_MODE, false, CameraAnimMode.PLAY)
  )", "play"));
  KyrelCmtTimeLineCtrl* t = lm->state()->GetGlobal("tl").AsObject<KyrelCmtTimeLineCtrl>();
  ASSERT_NE(t, nullptr);
  StepPast(t, 8);
  engine::AudioSource* s = Sound(t)->CurrentSource();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->loop);
  const engine::Ref<engine::AudioSource> first(s);
  ASSERT_TRUE(lm->state()->DoString(R"(
    tl:Initialize(GameObject.Find("Bear"), GameObject.Find("Wolf"), PlayTimeLineMode.DEFAULT_MODE, false,
                  CameraAnimMode.PLAY)
  )", "again"));
  ASSERT_TRUE(t->IsPlaying());
  EXPECT_EQ(t->GetCurrentFrame(), 1);
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->isPlaying()) << "the replaced run's loop sounds on";
  // The new run plays its loop over its own span and ends it.
  for (int i = 0; i < 200 && t->IsPlaying(); ++i) Frames(1);
  EXPECT_FALSE(t->IsPlaying());
  Frames(30);
  for (engine::AudioSource* a : engine::GameObject::FindObjectsOfType<engine::AudioSource>())
    EXPECT_FALSE(a->isPlaying() && a->loop) << "a loop sounds after its timeline ended";
}

class TimelineMusicTest : public AudioCommandTest {
 protected:
  void SetUp() override {
    AudioCommandTest::SetUp();
    // The music: volume 0.8, fade-in 0.4 s (the timeline uses it both ways).
    audio::AudioManager::SetTableSource(
        [] { return test_support::AudioTable({{6, {{"theme", 0, 80}}, 400, 200}}); });
    am_->Init();
    am_->SetBgmVolume(1.0f);
    am_->Play(audio::SoundType::BGM, 6);
    // Loaded, then risen to its level over a second.
    for (int i = 0; i < 30 && !am_->CurrentBgm(); ++i) Frames(1);
    ASSERT_NE(am_->CurrentBgm(), nullptr);
    Frames(70);
    ASSERT_NEAR(Music(), 0.8f, 1e-5f);
  }
  float Music() { return am_->CurrentBgm()->volume; }
};

TEST_F(TimelineMusicTest, ATimelineThatControlsTheMusicLowersItToHalfAndItsEndBringsItBack) {
  KyrelCmtTimeLineCtrl* t = Play("Snd_Music");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(am_->IsFadingBGM());
  Frames(24);  // 0.4 s
  EXPECT_NEAR(Music(), 0.4f, 1e-5f);
  for (int i = 0; i < 200 && t->IsPlaying(); ++i) Frames(1);
  EXPECT_FALSE(t->IsPlaying());
  Frames(24);
  EXPECT_NEAR(Music(), 0.8f, 1e-5f);
  // A timeline that does not control it leaves it alone.
  Play("Snd_Once");
  EXPECT_FALSE(am_->IsFadingBGM());
}

TEST_F(TimelineMusicTest, TheMusicComesBackWhenTheTimelineIsDestroyedOrStartedAgainByItsCallback) {
  KyrelCmtTimeLineCtrl* t = Play("Snd_Music");
  Frames(30);
  ASSERT_NEAR(Music(), 0.4f, 1e-5f);
  // Started again by its own completion: the music stays down for that run.
  int again = 0;
  t->CompleteCallFunc = [&] {
    ++again;
    Play("Snd_Music");
  };
  t->Stop();
  EXPECT_EQ(again, 1);
  EXPECT_TRUE(t->IsPlaying());
  Frames(30);
  EXPECT_NEAR(Music(), 0.4f, 1e-5f);
  // Its pool cleared while it plays: destroyed, it still brings the music back.
  Pools().Clear(true);
  Frames(30);
  EXPECT_NEAR(Music(), 0.8f, 1e-5f);
}

TEST_F(TimelineMusicTest, TwoTimelinesThatControlTheMusicKeepItDownUntilTheLastOfThemEnds) {
  // Two skills at once: the music stays down until the last of them ends,
  // however the first ends (it runs out, it is stopped, it is destroyed).
  for (const char* how : {"runs out", "stopped", "destroyed"}) {
    SCOPED_TRACE(how);
    const std::string end = how;
    KyrelCmtTimeLineCtrl* longer = Play("Snd_MusicLong");
    ASSERT_NE(longer, nullptr);
    Frames(10);
    KyrelCmtTimeLineCtrl* shorter = Play("Snd_Music");
    ASSERT_NE(shorter, nullptr);
    Frames(30);
    ASSERT_NEAR(Music(), 0.4f, 1e-5f);
    if (end == "stopped") shorter->Stop();
    if (end == "destroyed") Pools().Clear(true, "Snd_Music");
    for (int i = 0; i < 200 && end == "runs out" && shorter->IsPlaying(); ++i) Frames(1);
    ASSERT_TRUE(longer->IsPlaying());
    Frames(30);
    EXPECT_NEAR(Music(), 0.4f, 1e-5f) << "the music came back while a timeline that lowers it plays";
    EXPECT_FALSE(am_->IsFadingBGM());
    for (int i = 0; i < 400 && longer->IsPlaying(); ++i) Frames(1);
    EXPECT_FALSE(longer->IsPlaying());
    Frames(30);
    EXPECT_NEAR(Music(), 0.8f, 1e-5f);
  }
}

// A voice that ducks the music while the music is held lower (at half by a
// timeline that controls it, silent by a script): the ducking never lifts
// the music above that level, and at its end the music goes back to it,
// not to its full level; the hold's own end brings the music back.
TEST_F(TimelineMusicTest, AVoiceDuckingTheMusicHeldLowerGivesItBackToThatLevel) {
  struct Case {
    const char* name;
    bool timeline;   // else a script fades the music to silence
    float held;      // the music's level while held
    float ducked;    // while the voice ducks it
  };
  const Case cases[] = {
      {"held at half by a timeline", true, 0.4f, 0.24f},
      {"held silent by a script", false, 0.0f, 0.0f},
  };
  auto* holder = bear_->GetComponent<audio::AudioCtrl>();
  ASSERT_NE(holder, nullptr);
  const audio::VolumeCtrl duck{0.3f, 0.5f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KyrelCmtTimeLineCtrl* t = nullptr;
    if (c.timeline) {
      t = Play("Snd_MusicLonger");
      ASSERT_NE(t, nullptr);
    } else {
      am_->FadeBGMTo(0.0f, true);
    }
    Frames(30);  // 0.5 s: held
    ASSERT_NEAR(Music(), c.held, 1e-5f);
    ASSERT_NE(audio::BattleLayer().PlayVoice(holder, audio::VoiceType::Skill3, bear_->transform()->position(), false, &duck,
                                             false),
              nullptr);
    Frames(24);  // 0.4 s: ducked (over the 0.2 s fade-out)
    EXPECT_NEAR(Music(), c.ducked, 1e-5f);
    Frames(60);  // the ducking ended 0.5 s after the voice began, and the music came back over 0.4 s
    EXPECT_FALSE(am_->IsFadingBGM());
    EXPECT_NEAR(Music(), c.held, 1e-5f);
    if (c.timeline) {
      ASSERT_TRUE(t->IsPlaying());
      t->Stop();
    } else {
      am_->FadeBGMTo(1.0f, true);
    }
    Frames(30);
    EXPECT_NEAR(Music(), 0.8f, 1e-5f);
  }
}

}  // namespace
}  // namespace battle_test
