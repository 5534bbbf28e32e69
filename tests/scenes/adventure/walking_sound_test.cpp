// The own character's walking sound on the booted client: the shipped
// timeline template "SSS_BHeroAudio_Move" (its bundle packed by this
// build) loaded into a pool through the resource manager at the first walk
// start, played by the battle engine on the character's model while it
// walks and stopped when the walk ends; nothing for other characters; one
// load request however many walks start meanwhile; the pool's use counts
// and the template's reference as they were once the walks are over.
#include <string>

#include "assets/resource_manager.h"
#include "battle/commands/kyrel_cmt_audio.h"
#include "battle/kyrel_battle_engine.h"
#include "battle/timeline/kyrel_cmt_timeline_ctrl.h"
#include "core/pools/pool_module.h"
#include "engine/audio/audio.h"
#include "walk_fixture.h"

namespace adventure_test {
namespace {

using battle::KyrelCmtTimeLineCtrl;
using scenes::PlayerMoveController;

const std::string kSound = PlayerMoveController::kMoveSoundName;

class WalkingSoundTest : public WalkFixture {
 protected:
  static core::PoolModule* Pools() { return assets::ResourceManager::hooks().poolModule(); }
  static core::GameObjectPool* Pool() { return Pools()->GetPool(kSound); }
  // The resource manager's count of requests for the template (0: none held).
  static int Requests() {
    const auto& d = assets::ResourceManager::PreloadDict();
    auto it = d.find(kSound);
    return it == d.end() ? 0 : it->second.count;
  }
  static battle::KyrelCmtAudio* Steps(KyrelCmtTimeLineCtrl* t) {
    engine::Transform* at = t->transform()->Find("Cmd/Steps");
    return at ? at->gameObject()->GetComponent<battle::KyrelCmtAudio>() : nullptr;
  }
  // A walk along the floor's west edge, away from the wall, until it has begun.
  void WalkTo(PlayerMoveController* p, float z) {
    bool arrived = false;
    ASSERT_TRUE(p->GotoTarget(Vector3(-12, 0, z), false, arrived));
    ASSERT_TRUE(StepUntil([p] { return p->IsWalkingAniPlay(); }, 5));
  }
  static bool Arrive(PlayerMoveController* p) {
    return StepUntil([p] { return !p->IsWalkingAniPlay(); });
  }
};

TEST_F(WalkingSoundTest, AWalkBegunBeforeTheLoadSoundsOnceTheTemplateIsThereAndItsEndStopsIt) {
  PlayerMoveController* p = Walker("own", Vector3(-12, 0, -12), true);
  Step();
  EXPECT_EQ(Requests(), 0) << "nothing asked for before a walk";
  WalkTo(p, 12);
  EXPECT_TRUE(p->MoveSoundWanted());
  EXPECT_TRUE(p->MoveSoundLoading());
  EXPECT_EQ(p->MoveSoundTimeLine(), nullptr) << "the template is still loading";
  ASSERT_TRUE(StepUntil([p] { return p->MoveSoundTimeLine() != nullptr; }, 60));
  EXPECT_TRUE(p->MoveSoundLoaded());
  EXPECT_TRUE(p->IsWalkingAniPlay()) << "the walk goes on while the sound starts";
  KyrelCmtTimeLineCtrl* t = p->MoveSoundTimeLine();
  engine::GameObject* model = p->PlayerDoll()->ModelObj();
  EXPECT_EQ(t->gameObject()->name().rfind(kSound, 0), 0u) << t->gameObject()->name();
  EXPECT_EQ(t->OwnerActor.get(), model);
  EXPECT_EQ(t->TargetActor.get(), model);
  EXPECT_EQ(t->PlayMode(), battle::PlayTimeLineMode::DUNGEON_MODE);
  EXPECT_EQ(t->CameraMode(), battle::CameraAnimMode::PLAY);
  EXPECT_EQ(t->transform()->parent(), battle::KyrelBattleEngine::GetSkillRoot()->transform());
  // The template's looping audio command sounds its clip, also past the
  // timeline's length (30 frames: one second).
  Step(45);
  ASSERT_TRUE(t->IsPlaying());
  battle::KyrelCmtAudio* cmd = Steps(t);
  ASSERT_NE(cmd, nullptr);
  engine::AudioSource* source = cmd->CurrentSource();
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_TRUE(source->loop);
  EXPECT_EQ(source->clip->name(), "se_footsteps");
  // Arrival ends the walk, and the sound with it: the clone is back in its pool.
  ASSERT_TRUE(Arrive(p));
  EXPECT_EQ(p->MoveSoundTimeLine(), nullptr);
  EXPECT_FALSE(p->MoveSoundWanted());
  EXPECT_FALSE(t->IsPlaying());
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(Pool()->GetActiveCount(), 0);
  // The next walk plays at once, on the same pooled clone.
  WalkTo(p, -12);
  EXPECT_EQ(p->MoveSoundTimeLine(), t);
  EXPECT_TRUE(t->IsPlaying());
  EXPECT_EQ(Requests(), 1);
}

TEST_F(WalkingSoundTest, OtherCharactersWalkWithoutSound) {
  PlayerMoveController* other = Walker("other", Vector3(-12, 0, -12), false);
  Step();
  WalkTo(other, 12);
  Step(30);
  EXPECT_FALSE(other->MoveSoundWanted());
  EXPECT_FALSE(other->MoveSoundLoading());
  EXPECT_EQ(other->MoveSoundTimeLine(), nullptr);
  ASSERT_TRUE(Arrive(other));
  EXPECT_EQ(Requests(), 0);
  EXPECT_FALSE(Pools()->CheckPoolExist(kSound));
}

TEST_F(WalkingSoundTest, WalkStartsDuringTheLoadMakeOneRequestAndWalksLeaveTheCountsAsTheyWere) {
  PlayerMoveController* p = Walker("own", Vector3(-12, 0, -12), true);
  int startsWhileLoading = 0;
  p->StartMoveFunc = [&startsWhileLoading](PlayerMoveController* c, const Vector3&, engine::GameObject*) {
    startsWhileLoading += c->MoveSoundLoading() ? 1 : 0;
  };
  Step();
  WalkTo(p, 12);
  ASSERT_TRUE(p->MoveSoundLoading());
  // Another animation during the walk starts the walk again, in each frame
  // until the template is there.
  for (int i = 0; i < 100 && p->MoveSoundLoading(); ++i) {
    p->PlayerDoll()->ActorCtrl()->PlayAnim(characters::AnimType::SPE_IDLE);
    Step();
    ASSERT_TRUE(p->PlayerDoll()->ActorCtrl()->IsPlayingAnim(characters::AnimType::WALK));
  }
  EXPECT_GE(startsWhileLoading, 2);
  EXPECT_EQ(Requests(), 1);
  ASSERT_NE(p->MoveSoundTimeLine(), nullptr);
  ASSERT_TRUE(Arrive(p));
  // Between walks: the load's one use of the pool, no clone out.
  ASSERT_NE(Pool(), nullptr);
  EXPECT_EQ(Pool()->UseCount, 1);
  EXPECT_EQ(Pool()->GetActiveCount(), 0);
  for (float z : {-12.0f, 12.0f, -12.0f}) {
    WalkTo(p, z);
    ASSERT_NE(p->MoveSoundTimeLine(), nullptr) << z;
    ASSERT_TRUE(Arrive(p)) << z;
    EXPECT_EQ(Pool()->UseCount, 1) << z;
    EXPECT_EQ(Pool()->GetActiveCount(), 0) << z;
    EXPECT_EQ(Requests(), 1) << z;
  }
  // A timeline stopped by someone else (the battle's stop) is forgotten
  // and its use given back; the walk's end then stops nothing of another's.
  WalkTo(p, 12);
  KyrelCmtTimeLineCtrl* t = p->MoveSoundTimeLine();
  ASSERT_NE(t, nullptr);
  battle::KyrelBattleEngine::StopAllTimeLine();
  EXPECT_EQ(p->MoveSoundTimeLine(), nullptr);
  EXPECT_FALSE(t->IsPlaying());
  EXPECT_EQ(Pool()->UseCount, 1);
  // Its pooled clone taken by another play meanwhile.
  engine::GameObject* model = p->PlayerDoll()->ModelObj();
  KyrelCmtTimeLineCtrl* other = battle::KyrelBattleEngine::PlayTimeLine(
      kSound, model, model, battle::PlayTimeLineMode::DUNGEON_MODE, false, battle::CameraAnimMode::PLAY);
  ASSERT_EQ(other, t);
  ASSERT_TRUE(Arrive(p));
  EXPECT_TRUE(other->IsPlaying()) << "the walk's end left the other play alone";
  other->Stop(true);
  // The controller's end gives the template back: the pool goes with it.
  engine::Object::Destroy(p->gameObject());
  Step();
  EXPECT_EQ(Requests(), 0);
  EXPECT_FALSE(Pools()->CheckPoolExist(kSound));
}

TEST_F(WalkingSoundTest, AControllerGoneWhileItsTemplateLoadsGivesTheRequestBack) {
  PlayerMoveController* p = Walker("own", Vector3(-12, 0, -12), true);
  Step();
  WalkTo(p, 12);
  ASSERT_TRUE(p->MoveSoundLoading());
  ASSERT_EQ(Requests(), 1);
  engine::Object::Destroy(p->gameObject());
  ASSERT_TRUE(StepUntil([] { return Requests() == 0; }, 60));
  Step(5);
  EXPECT_FALSE(Pools()->CheckPoolExist(kSound));
  EXPECT_EQ(engine::GameObject::Find(kSound), nullptr) << "no sound was played for it";
}

TEST_F(WalkingSoundTest, AControllerGoneWhileItsSoundPlaysStopsItAndLeavesNoEndCallbackOnTheTimeline) {
  PlayerMoveController* p = Walker("own", Vector3(-12, 0, -12), true);
  Step();
  WalkTo(p, 12);
  ASSERT_TRUE(StepUntil([p] { return p->MoveSoundTimeLine() != nullptr; }, 60));
  // Another holder of the template keeps the pool, and with it the clone,
  // once the controller has given its own request back.
  bool held = false;
  assets::ResourceManager::LoadPrefabAsyncAndCreatePool(kSound, [&held](core::GameObjectPool* pool) { held = pool; });
  ASSERT_TRUE(StepUntil([&held] { return held; }, 60));
  const engine::Ref<KyrelCmtTimeLineCtrl> timeline(p->MoveSoundTimeLine());
  ASSERT_TRUE(timeline->CompleteCallFunc);
  engine::Object::Destroy(p->gameObject());
  Step(2);
  ASSERT_TRUE(timeline);
  EXPECT_FALSE(timeline->CompleteCallFunc) << "the controller is gone: its end callback left the timeline";
  timeline->Stop(true);
  EXPECT_FALSE(timeline->IsPlaying());
  EXPECT_EQ(Requests(), 1) << "the other holder's request";
  assets::ResourceManager::ReleaseResource(kSound);
  Step(5);
  EXPECT_EQ(Requests(), 0);
}
}  // namespace
}  // namespace adventure_test
