// The battle actor on models made from templates: initialisation, the node
// cache, showing and hiding, the hurt and death sequences on its own timers
// (and a pause in the middle of a death), the pause flags, sampling before
// any initialisation, the toon materials, the pooled effects, and the
// voices through the model's voice-clip holder.
#include "battle/kyrel_actor_ctrl.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_ctrl.h"
#include "audio/audio_manager.h"
#include "audio/battle_layer.h"
#include "battle/kyrel_battle_engine.h"
#include "battle/upper_layers.h"
#include "characters/model_fixture.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/pools/pool_module.h"
#include "engine/audio/audio.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/objects/transform.h"

namespace {

using battle::KyrelActorCtrl;
using battle::KyrelBattleEngine;
using battle::RootType;
using characters::AnimType;
using characters_test::Clips;
using characters_test::Near;
using engine::GameObject;
using engine::Vector3;

// Puts a GameManager and its pool module on top of the model fixture, so that an actor's effects
// have real pools to come from. events_ records what the release callbacks report. Frame counts in
// these tests read as thirtieths of a second: 9 frames are 0.3 s.
class KyrelActorCtrlTest : public characters_test::ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    GameObject::Create("GameManager");
    gm_ = core::AppFacade::Instance().AddManager<core::GameManager>("GameManager");
    Frames(1);
  }
  // Usable only once SetUp has set gm_: the result of the cast is dereferenced directly, so the
  // module must already be there.
  core::PoolModule& Pools() { return *dynamic_cast<core::PoolModule*>(gm_->FindGameModule("PoolModule")); }

  // An initialised actor whose release is recorded.
  KyrelActorCtrl* Spawned(const Clips& clips, const std::string& name = "Bear") {
    KyrelActorCtrl* a = MakeActor(name, clips);
    actor_ = a;
    // The callback writes to the fixture, not to the actor, so two actors in one test share
    // events_. A test that spawns a second one clears the list before using it again.
    a->SetReleaseFunc([this](GameObject*) {
      events_.push_back("released");
      return true;
    });
    a->Initialize(3, 2);
    return a;
  }
  // An effect template's pool, made from a live object.
  core::GameObjectPool* EffectPool(const std::string& name) {
    GameObject* proto = GameObject::Create(name);
    // With playOnAwake off, an instance found playing was started by the effect code and not by
    // merely becoming active.
    proto->AddComponent<engine::ParticleSystem>()->playOnAwake = false;
    proto->SetActive(false);
    // The pool takes the name of its template because that name is what Die and PlayEffect are
    // later given to find it.
    return Pools().CreatePool(name, proto, 1, false, KyrelBattleEngine::GetPSRoot());
  }

  core::GameManager* gm_ = nullptr;
  std::vector<std::string> events_;
};

// Covers the state an actor has before and after Initialize, and what a second call must leave
// alone.
TEST_F(KyrelActorCtrlTest, InitializeNamesTheClipsPlaysTheIdleAndTakesTheSlotFirst) {
  KyrelActorCtrl* a = MakeActor("Bear", characters_test::BearClips());
  a->transform()->SetPosition(Vector3(1, 2, 3));
  // The animation control is made on demand: there is none until Initialize or Sample needs it.
  EXPECT_EQ(a->AnimCtrl(), nullptr);
  a->Initialize(3, 2);
  EXPECT_EQ(a->FormationID, 3);
  EXPECT_EQ(a->ForceID, 2);
  ASSERT_NE(a->AnimCtrl(), nullptr);
  EXPECT_EQ(a->AnimCtrl()->ModelName(), "Bear");
  EXPECT_TRUE(a->IsPlayingAnim(AnimType::IDLE));
  // The base position is the place where the actor stands when Initialize runs, so a spawner has
  // to move it first.
  EXPECT_TRUE(Near(a->BasePos(), Vector3(1, 2, 3)));
  EXPECT_FALSE(a->IsDie());
  EXPECT_TRUE(a->IsShow());
  EXPECT_TRUE(a->IsInitialized());
  // The control survives pooling: a second Initialize keeps it.
  characters::AnimationCtrl* ctrl = a->AnimCtrl();
  a->Initialize(1, 1);
  EXPECT_EQ(a->AnimCtrl(), ctrl);
  EXPECT_FALSE(log_.Contains("[GetRoot]"));
}

// A node type is searched for once and its answer kept, a null answer included. Without the kept
// null, a model lacking a node would pay for the deep search and log an error at every request.
TEST_F(KyrelActorCtrlTest, NodesAreLookedUpOncePerTypeMissesIncluded) {
  KyrelActorCtrl* a = Spawned(characters_test::BearClips());
  GameObject* body = a->GetRoot(RootType::BODY);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->name(), "Body");
  GameObject* head = a->GetRoot(RootType::HEAD);  // below Body, found by the deep search
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->name(), "Socket_Head");
  EXPECT_EQ(a->GetRoot(RootType::ROOT_BUFF), nullptr);
  EXPECT_TRUE(log_.Contains(engine::LogType::Error,
                            "[GetRoot]no this node On Actor:" + a->gameObject()->name() + ",node:RootBuff"));
  // Cleared so that the next check sees only what the second lookup writes, not the error of the
  // first.
  log_.Clear();
  EXPECT_EQ(a->GetRoot(RootType::ROOT_BUFF), nullptr);
  EXPECT_FALSE(log_.Contains("[GetRoot]"));
  // Cached: a node added later is not seen.
  GameObject::Create("RootBuff")->transform()->SetParent(a->transform(), false);
  // It follows that a node must stand under the model before its type is first asked for.
  EXPECT_EQ(a->GetRoot(RootType::ROOT_BUFF), nullptr);
  struct Row {
    RootType type;
    const char* name;
  };
  // The node names can't be worked out from the enum: CHEST is a bone name with a space in it, and
  // the sockets carry three digits.
  for (const Row& r : {Row{RootType::ROOT, "Root"}, Row{RootType::CHEST, "Bip01 Spine1"},
                       Row{RootType::SOCKET_001, "Socket_001"}, Row{RootType::SOCKET_010, "Socket_010"},
                       Row{RootType::SOCKET_020, "Socket_020"}, Row{RootType::NAME_01, "Name_01"},
                       Row{RootType::COLLIDER, "Collider"}})
    EXPECT_EQ(KyrelActorCtrl::RootName(r.type), r.name);
  // A model without a "Body" says so at its first initialisation only.
  engine::GameObject* bare = GameObject::Create("Bare");
  // This object has no children, so the search for the body must fail. Two initialisations give
  // one error in total, since the first miss is cached.
  auto* b = bare->AddComponent<KyrelActorCtrl>();
  log_.Clear();
  b->Initialize(1, 1);
  b->Initialize(1, 1);
  EXPECT_EQ(log_.Count(engine::LogType::Error), 1u);
}

// Hiding works by height and not by deactivation: y goes from 2 to 2 - 1000 = -998 while the
// object stays active.
TEST_F(KyrelActorCtrlTest, HidingMovesTheActorDownOnceAndShowingBringsItsHeightBack) {
  KyrelActorCtrl* a = MakeActor("Bear", characters_test::BearClips());
  a->transform()->SetPosition(Vector3(1, 2, 3));
  a->Initialize(1, 1);
  a->Show(false);
  // The repeat must do nothing; a second shift would put the actor at -1998.
  a->Show(false);
  EXPECT_TRUE(Near(a->transform()->position(), Vector3(1, -998, 3)));
  EXPECT_FALSE(a->IsShow());
  EXPECT_TRUE(a->gameObject()->activeSelf());
  // A hidden actor may still be moved. Showing it keeps the new x and z, 5 and 6, and brings back
  // only the height of 2.
  a->transform()->SetPosition(Vector3(5, -998, 6));
  a->Show(true);
  EXPECT_TRUE(Near(a->transform()->position(), Vector3(5, 2, 6)));
  EXPECT_TRUE(a->IsShow());
}

// With hits at 0 s and 0.3 s and a clip of 0.5 s, the idle is due at 0.8 s, which is frame 24. The
// checks fall on frame 18, after the first hit's own end at frame 15, and on frame 26.
TEST_F(KyrelActorCtrlTest, HurtReturnsToTheIdleOneHurtLengthAfterTheLastHit) {
  KyrelActorCtrl* a = Spawned(characters_test::BearClips());  // hurt 0.5 s
  a->Hurt();
  EXPECT_TRUE(a->IsPlayingAnim(AnimType::HURT));
  EXPECT_FALSE(a->IsPlayingAnim(AnimType::IDLE));
  Frames(9);  // 0.3 s
  a->Hurt();  // the return is pushed back
  // The second hit replaces the waiting return instead of adding one; a leftover from the first
  // would cut the second hurt short.
  EXPECT_EQ(a->WaitMgr().Count(), 1u);
  Frames(9);  // 0.6 s after the first hit, 0.3 s after the second
  EXPECT_FALSE(a->IsPlayingAnim(AnimType::IDLE));
  Frames(8);
  EXPECT_TRUE(a->IsPlayingAnim(AnimType::IDLE));
}

// The effect comes one second before the end of the clip: 2.5 - 1 = 1.5 s, or frame 45. Frames 44
// and 46 are checked on either side of it, then frame 76, just after the release at 2.5 s.
TEST_F(KyrelActorCtrlTest, DeathPlaysItsEffectBeforeTheEndThenReleasesAndIsDeadOnlyAfter) {
  core::GameObjectPool* effects = EffectPool("BCommon_Die_01");
  ASSERT_NE(effects, nullptr);
  KyrelActorCtrl* a = Spawned(characters_test::BearClips());  // death 2.5 s
  a->Die("BCommon_Die_01");
  EXPECT_TRUE(a->IsPlayingAnim(AnimType::DIE));
  EXPECT_FALSE(a->IsPlayingAnim(AnimType::IDLE));
  Frames(44);  // 1.47 s: before the effect at 1.5 s
  EXPECT_EQ(effects->GetActiveCount(), 0);
  Frames(2);
  ASSERT_EQ(effects->GetActiveCount(), 1);
  GameObject* effect = effects->GetAllObjects().front().get();
  EXPECT_TRUE(Near(effect->transform()->position(), a->GetRoot(RootType::BODY)->transform()->position()));
  EXPECT_TRUE(effect->GetComponent<engine::ParticleSystem>()->isPlaying());
  // A dying actor doesn't count as dead yet: IsDie turns true only with the release, so callers
  // can't use it to detect that a death has begun.
  EXPECT_FALSE(a->IsDie());
  EXPECT_TRUE(events_.empty());
  Frames(30);  // past 2.5 s
  EXPECT_EQ(events_, std::vector<std::string>{"released"});
  EXPECT_TRUE(a->IsDie());
  // Nothing may stay queued after the release, or it would fire on the actor's next use.
  EXPECT_TRUE(a->TimerMgr().Count() == 0 && a->WaitMgr().Count() == 0);
  // Dead: its timers stop until the next Initialize, which clears the flag.
  a->Initialize(1, 1);
  EXPECT_FALSE(a->IsDie());
}

// A clip of 0.5 s leaves no room for the one second lead, so effect and release land on the same
// frame and their order has to be fixed.
TEST_F(KyrelActorCtrlTest, AShortDeathPlaysItsEffectFirstOnTheFrameBothFallDue) {
  core::GameObjectPool* effects = EffectPool("FX");
  KyrelActorCtrl* a = Spawned({{"Ani_Wolf_Idle_01", 1.0f}, {"Ani_Wolf_Death_01", 0.5f}}, "Wolf");
  // Replaces the callback set by Spawned. It looks at the pool at the moment of release, which is
  // the only point where the order within one frame can be seen.
  a->SetReleaseFunc([&](GameObject*) {
    events_.push_back(effects->GetActiveCount() == 1 ? "released after effect" : "released first");
    return true;
  });
  a->Die("FX");
  Frames(14);
  EXPECT_TRUE(events_.empty());
  Frames(2);
  EXPECT_EQ(events_, std::vector<std::string>{"released after effect"});
  // An empty effect name: no effect, the release all the same.
  KyrelActorCtrl* b = Spawned({{"Ani_Wolf_Idle_01", 1.0f}, {"Ani_Wolf_Death_01", 0.5f}}, "Wolf");
  events_.clear();
  b->Die("");
  Frames(20);
  EXPECT_EQ(events_, std::vector<std::string>{"released"});
  // Still the one effect of the first actor: the empty name added none.
  EXPECT_EQ(effects->GetActiveCount(), 1);
}

// The pause starts before any frame has run and lasts 2 s, four times the clip. Afterwards the
// full 0.5 s is still to go, and 16 frames (0.53 s) just cover it.
TEST_F(KyrelActorCtrlTest, APauseDuringDeathHoldsBothDeferredSteps) {
  core::GameObjectPool* effects = EffectPool("FX");
  KyrelActorCtrl* a = Spawned({{"Ani_Wolf_Idle_01", 1.0f}, {"Ani_Wolf_Death_01", 0.5f}}, "Wolf");
  a->Die("FX");
  a->Pause(true);
  EXPECT_TRUE(a->IsPaused());
  Frames(60);
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(effects->GetActiveCount(), 0);
  // The animation is frozen too.
  EXPECT_FLOAT_EQ(State("Ani_Wolf_Death_01").speed, 0.0f);
  a->Pause(false);
  Frames(16);
  EXPECT_EQ(events_, std::vector<std::string>{"released"});
  EXPECT_EQ(effects->GetActiveCount(), 1);
}

// Pause and PauseAnime are separate holds on the same animation, which runs only when neither is
// set. Ending the battle pause must therefore not end a hold set by PauseAnime.
TEST_F(KyrelActorCtrlTest, PauseLeavesAnAnimationPausedByPauseAnimeAlone) {
  KyrelActorCtrl* a = Spawned(characters_test::BearClips());
  a->PauseAnime(true);
  a->Pause(true);
  a->Pause(false);
  EXPECT_TRUE(a->AnimCtrl()->IsPaused());
  EXPECT_FLOAT_EQ(State("Ani_Bear_Idle_01").speed, 0.0f);
  a->PauseAnime(false);
  EXPECT_FALSE(a->AnimCtrl()->IsPaused());
  EXPECT_FLOAT_EQ(State("Ani_Bear_Idle_01").speed, 1.0f);
  EXPECT_FALSE(a->IsAnimPaused());
}

// Both holds must be gone when the actor is used again. Left over, they would give the next user a
// frozen model whose timers never fire.
TEST_F(KyrelActorCtrlTest, AnActorGivenBackWhilePausedComesBackFromItsPoolUnpaused) {
  KyrelActorCtrl* a = Spawned(characters_test::BearClips());  // hurt 0.5 s
  a->PauseAnime(true);
  a->Pause(true);
  a->Release();
  ASSERT_EQ(events_, std::vector<std::string>{"released"});
  a->Initialize(1, 1);
  EXPECT_FALSE(a->IsPaused());
  EXPECT_FALSE(a->IsAnimPaused());
  EXPECT_FALSE(a->AnimCtrl()->IsPaused());
  EXPECT_FLOAT_EQ(State("Ani_Bear_Idle_01").speed, 1.0f);
  // Its timers run again: a hurt returns to the idle.
  a->Hurt();
  EXPECT_TRUE(a->IsPlayingAnim(AnimType::HURT));
  // 0.67 s, enough for the hurt clip of 0.5 s to end and the idle to return.
  Frames(20);
  EXPECT_TRUE(a->IsPlayingAnim(AnimType::IDLE));
}

TEST_F(KyrelActorCtrlTest, PlayAndStopForwardToTheControl) {
  KyrelActorCtrl* a = Spawned(characters_test::BearClips());
  a->PlayAnim(AnimType::WALK, 0.4f);
  EXPECT_TRUE(a->IsPlayingAnim(AnimType::WALK));
  // The fade speed is the inverse of the fade time: 1 / 0.4 = 2.5. WALK plays the model's Run
  // clip.
  EXPECT_NEAR(State("Ani_Bear_Run_01").fadeSpeed, 2.5f, 1e-4f);
  a->PlayAnim(AnimType::ATTACK);
  EXPECT_TRUE(a->IsPlayingAnyAnim());
  a->StopAnim(AnimType::WALK);
  EXPECT_FALSE(a->IsPlayingAnim(AnimType::WALK));
  // Without a type it stops whatever is playing, here the attack that the call for WALK left
  // alone.
  a->StopAnim();
  EXPECT_FALSE(a->IsPlayingAnyAnim());
  a->PlaySpeIdle();
  EXPECT_TRUE(Anim().IsPlaying("Ani_Bear_Idle_Spe_01"));
}

// Sampling sets a pose on a model that was never spawned, so it has to make the control and name
// the clips itself, yet start nothing.
TEST_F(KyrelActorCtrlTest, SampleBeforeAnyInitialisationMakesTheControlWithoutPlaying) {
  KyrelActorCtrl* a = MakeActor("Bear", characters_test::BearClips());
  actor_ = a;
  a->Sample(AnimType::HURT, 0.2f);
  ASSERT_NE(a->AnimCtrl(), nullptr);
  EXPECT_EQ(a->AnimCtrl()->ModelName(), "Bear");
  EXPECT_FALSE(a->IsPlayingAnyAnim());
  EXPECT_FALSE(log_.Contains("no this anim"));
  // Released without initialisation: said, and the pool is not called.
  a->SetReleaseFunc([this](GameObject*) {
    events_.push_back("released");
    return true;
  });
  // Sample doesn't count as initialisation. The release is refused with an error before the
  // callback is reached, and the actor stays shown.
  a->Release();
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "Release error!"));
  EXPECT_TRUE(events_.empty());
  EXPECT_TRUE(a->IsShow());
}

TEST_F(KyrelActorCtrlTest, WithoutAVoiceHolderEveryVoiceAnswersNoneSilently) {
  // The audio layer is set so that the null answers below come from the missing holder and not
  // from a missing layer.
  battle::GetUpperLayers().audio = &audio::BattleLayer();
  KyrelActorCtrl* a = Spawned(characters_test::BearClips());
  EXPECT_EQ(a->PlayVoice(audio::VoiceType::Skill1), nullptr);
  EXPECT_EQ(a->RandomPlayVoice(audio::VoiceType::Idle1, audio::VoiceType::Die), nullptr);
  EXPECT_EQ(log_.Count(engine::LogType::Warning), 0u);
}

// A model carrying the voice-clip holder with the clips.
std::shared_ptr<engine::AudioClip> VoiceClip(const std::string& name) {
  // Voices are found by clip name, so the name is what matters here; the length of one second is
  // arbitrary.
  return std::make_shared<engine::AudioClip>(name, 1.0f);
}

// Initialize looks for a holder until it finds one, then has it file its clips by name a single
// time. Later spawns reuse both the holder and its filed clips.
TEST_F(KyrelActorCtrlTest, TheVoiceHolderIsCachedAndFiledOnceAndSurvivesPooling) {
  battle::GetUpperLayers().audio = &audio::BattleLayer();
  audio::AudioManager* am = core::AppFacade::Instance().AddManager<audio::AudioManager>("AudioMgr");
  KyrelActorCtrl* a = MakeActor("Bear", characters_test::BearClips());
  a->Initialize(1, 1);
  EXPECT_EQ(a->PlayVoice(audio::VoiceType::Die), nullptr);  // none yet: silently
  // A holder that appears before the next spawn is found then.
  auto* holder = a->gameObject()->AddComponent<audio::AudioCtrl>();
  // Three entries give two voices: the null is skipped, and names match whatever their case, as
  // the lower and mixed case here show.
  holder->Clips = {VoiceClip("vo_bear_die"), nullptr, VoiceClip("VO_Bear_Skill_02")};
  EXPECT_TRUE(holder->VoiceClips().empty());
  a->Initialize(1, 1);
  ASSERT_EQ(holder->VoiceClips().size(), 2u);

  engine::AudioSource* s = a->PlayVoice(audio::VoiceType::Skill2, Vector3(2, 0, 1), true, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->clip->name(), "VO_Bear_Skill_02");
  EXPECT_TRUE(s->loop);
  EXPECT_TRUE(Near(s->transform()->position(), Vector3(2, 0, 1)));
  // A play id other than 0 shows that the sound went through the audio manager, which keeps track
  // of the source.
  EXPECT_NE(am->PlayIdOf(s), 0u);
  engine::AudioSource* once = a->PlayVoice(audio::VoiceType::Die);
  ASSERT_NE(once, nullptr);
  EXPECT_FALSE(once->loop);
  EXPECT_TRUE(Near(once->transform()->position(), Vector3(0, 0, 0)));
  EXPECT_EQ(log_.Count(engine::LogType::Warning), 0u);

  // Released and spawned again: the holder is kept and not filed again, so
  // a clip added since is not seen; the lack is the holder's warning.
  holder->Clips.push_back(VoiceClip("vo_bear_skill_01"));
  a->SetReleaseFunc([](GameObject*) { return true; });
  a->Release();
  a->Initialize(1, 1);
  EXPECT_EQ(holder->VoiceClips().size(), 2u);
  // A holder that lacks the voice warns, whereas an actor without a holder stays silent.
  EXPECT_EQ(a->PlayVoice(audio::VoiceType::Skill1), nullptr);
  EXPECT_TRUE(log_.Contains(engine::LogType::Warning, "找不到声音内容：Skill1"));
  EXPECT_NE(a->PlayVoice(audio::VoiceType::Die), nullptr);
}

// One of the two kinds is tried at random and the other serves as the fallback, so null comes back
// only if the model has neither.
TEST_F(KyrelActorCtrlTest, RandomPlayVoicePlaysEitherKindAndFallsBackWithoutAWarning) {
  battle::GetUpperLayers().audio = &audio::BattleLayer();
  core::AppFacade::Instance().AddManager<audio::AudioManager>("AudioMgr");
  KyrelActorCtrl* a = MakeActor("Bear", characters_test::BearClips());
  a->gameObject()->AddComponent<audio::AudioCtrl>()->Clips = {VoiceClip("vo_bear_skill_01"), VoiceClip("vo_bear_die")};
  a->Initialize(1, 1);
  using audio::VoiceType;
  std::map<std::string, int> heard;
  for (int i = 0; i < 40; ++i) {
    // Only Die of these two: always Die, whichever is tried first.
    engine::AudioSource* s = a->RandomPlayVoice(VoiceType::Skill3, VoiceType::Die);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->clip->name(), "vo_bear_die");
    s = a->RandomPlayVoice(VoiceType::Skill1, VoiceType::Die, Vector3(1, 1, 1), false, nullptr);
    ASSERT_NE(s, nullptr);
    ++heard[s->clip->name()];
  }
  // Both of two kinds the model has are heard.
  EXPECT_EQ(heard.size(), 2u);
  // With an even pick each voice is expected about 20 times in 40. Five or fewer would turn up
  // less than once in a million runs, so the bound doesn't make the test flaky.
  EXPECT_GT(heard["vo_bear_skill_01"], 5);
  EXPECT_GT(heard["vo_bear_die"], 5);
  // Neither: none.
  EXPECT_EQ(a->RandomPlayVoice(VoiceType::Idle1, VoiceType::Idle2), nullptr);
  // The failed first tries must not warn, although PlayVoice with a holder does so for a missing
  // voice.
  EXPECT_EQ(log_.Count(engine::LogType::Warning), 0u);
}

// The shader decides which materials get the keyword and the render queue, while the sorting layer
// and order go to each renderer.
TEST_F(KyrelActorCtrlTest, OrthographicModeSwitchesOnlyTheToonMaterialsAndSortsEveryRenderer) {
  KyrelActorCtrl* a = Spawned(characters_test::BearClips());
  auto* toon = a->GetRoot(RootType::BODY)->AddComponent<engine::SkinnedMeshRenderer>();
  toon->set_sharedMaterial(std::make_shared<engine::Material>("Skin", "VaskGame/Character/Standard_Toon_light"));
  GameObject* off = GameObject::Create("Cape");
  off->transform()->SetParent(a->transform(), false);
  // An inactive part must be sorted too, or it would appear in the wrong layer once switched on.
  off->SetActive(false);
  auto* plain = off->AddComponent<engine::MeshRenderer>();
  plain->set_sharedMaterial(std::make_shared<engine::Material>("Cape", "Standard"));
  a->OrthoGraphicMode("UIModel", 7);
  EXPECT_TRUE(toon->material()->IsKeywordEnabled("_ORTHOGRAPHIC"));
  EXPECT_EQ(toon->material()->renderQueue(), 4000);
  EXPECT_FALSE(plain->material()->IsKeywordEnabled("_ORTHOGRAPHIC"));
  EXPECT_EQ(plain->sortingLayerName, "UIModel");
  EXPECT_EQ(plain->sortingOrder, 7);
  a->PerspectiveMode();
  EXPECT_FALSE(toon->material()->IsKeywordEnabled("_ORTHOGRAPHIC"));
  // Leaving the mode puts back the queue of 2000 and the default sorting, so a model shown in the
  // UI can return to the battle.
  EXPECT_EQ(toon->material()->renderQueue(), 2000);
  EXPECT_EQ(toon->sortingLayerName, "Default");
  EXPECT_EQ(plain->sortingOrder, 0);
}

TEST_F(KyrelActorCtrlTest, EffectsFollowTheirNodeOrStandAndReleaseAfterTheirLife) {
  core::GameObjectPool* effects = EffectPool("FX");
  KyrelActorCtrl* a = Spawned(characters_test::BearClips());
  a->transform()->SetPosition(Vector3(2, 0, 2));
  // Turned by 90 degrees so that an effect left at its default rotation would fail the check of
  // its direction.
  a->transform()->SetRotation(engine::Euler(0, 90, 0));
  core::PoolCtrl* fx = a->PlayEffect("FX", RootType::HEAD, true, 1.0f);
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->transform()->parent(), a->GetRoot(RootType::HEAD)->transform());
  // The effect hangs under the head node but faces the way the actor does.
  EXPECT_TRUE(Near(fx->transform()->forward(), a->transform()->forward()));
  // A missing node gives null, and no instance stays taken from the pool: the count below drops to
  // 0.
  EXPECT_EQ(a->PlayEffect("FX", RootType::ROOT_BUFF, false, 1.0f), nullptr);  // no such node
  Frames(35);
  EXPECT_EQ(effects->GetActiveCount(), 0);
  // A delay of 0 is never released; positions are world positions.
  core::PoolCtrl* stay = KyrelBattleEngine::PlayEffectOnPosition("FX", 4, 5, 6, 0.0f);
  ASSERT_NE(stay, nullptr);
  EXPECT_TRUE(Near(stay->transform()->position(), Vector3(4, 5, 6)));
  Frames(60);
  EXPECT_EQ(effects->GetActiveCount(), 1);
  // A template that cannot be had.
  EXPECT_EQ(KyrelBattleEngine::PlayEffectOnPosition("Nothing", 0, 0, 0, 1.0f), nullptr);
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "CreateEffect:kPool == null"));
  // A pool cleared under a living effect: its release touches nothing.
  core::PoolCtrl* late = KyrelBattleEngine::PlayEffectOnPosition("FX", 0, 0, 0, 0.5f);
  ASSERT_NE(late, nullptr);
  // The effect's release is still due at 0.5 s when its pool goes. The 30 frames run past that
  // moment, and the test passes by getting through them.
  Pools().Clear(false, "FX");
  Frames(30);
}

// A root is looked up by name first and made only if the scene has none, as the hand-made
// SkillRoot shows.
TEST_F(KyrelActorCtrlTest, RootsAreFoundOrMadeAndKeptAcrossSceneLoads) {
  GameObject* ps = KyrelBattleEngine::GetPSRoot();
  EXPECT_EQ(ps->name(), "ParticleSystemRoot");
  EXPECT_EQ(KyrelBattleEngine::GetPSRoot(), ps);
  GameObject* skill = GameObject::Create("SkillRoot");
  EXPECT_EQ(KyrelBattleEngine::GetSkillRoot(), skill);
  EXPECT_EQ(KyrelBattleEngine::GetActorRoot()->name(), "ActorRoot");
  // The cached root must not outlive its object: the next call has to notice the loss and make a
  // new one. ps must not be read after this.
  engine::Object::DestroyImmediate(ps);
  GameObject* again = KyrelBattleEngine::GetPSRoot();
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(again->name(), "ParticleSystemRoot");
}

}  // namespace
