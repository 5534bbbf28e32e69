// The town's characters on a real navigation mesh: creation, re-creation
// and removal of the own player, other players, pets and NPCs, their models
// loaded from bundles, random points, pets behind their owners, walks, and
// what removal and teardown leave behind.
#include "scenes/social/town_fixture.h"

namespace town_test {
namespace {

using characters::DollControl;
using scenes::LoadModelType;

class TownCharacters : public TownFixture {};

TEST_F(TownCharacters, EveryKindIsCreatedUnderItsRootWithItsKeyAndReportsItsLoadedModel) {
  GameTownSceneControl* t = Town();
  std::vector<std::pair<int, int>> loaded;
  t->SetLoadModelOkFunc([&](int id, int type) { loaded.emplace_back(id, type); });
  Own(7);
  Other(12, {5, 0, 5});
  t->CreatePet("cat", 100, 7, {0, 0, 0}, true);
  t->CreatePet("cat", 100, 12, {5, 0, 5}, false);
  t->CreateNPC("smith", 100, 3, "Smith", 220);
  t->CreateNPC("smith", 100, 9, "Nobody", 220);  // no anchor "Npc_root/Npc_9": nothing
  Settle();

  ASSERT_NE(t->OwnMoveCtrl(), nullptr);
  EXPECT_EQ(t->OwnMoveCtrl()->gameObject()->name(), "OwnPlayer_doll");
  EXPECT_EQ(t->OwnMoveCtrl()->transform()->parent(), ownRoot_);
  EXPECT_EQ(t->FindPlayer(12)->gameObject()->name(), "OtherPlayer_12_doll");
  EXPECT_EQ(t->FindPlayer(12)->transform()->parent(), otherRoot_);
  EXPECT_EQ(t->FindPet(7)->gameObject()->name(), "Pet_7_doll");
  EXPECT_EQ(t->FindPet(7)->transform()->parent(), ownRoot_);
  EXPECT_EQ(t->FindPet(12)->transform()->parent(), otherRoot_);
  PlayerMoveController* npc = t->FindNpc(3);
  ASSERT_NE(npc, nullptr);
  EXPECT_EQ(npc->gameObject()->name(), "Npc_3_doll");
  EXPECT_EQ(npc->PlayerID, 3);
  EXPECT_TRUE(Near(npc->transform()->position(), {-10, 0, 5}));
  EXPECT_TRUE(Near(npc->transform()->localScale(), {1.5f, 1.5f, 1.5f}));
  EXPECT_EQ(t->FindNpc(9), nullptr);
  EXPECT_EQ(t->PlayerCount(), 2u);
  EXPECT_EQ(t->PetCount(), 2u);
  EXPECT_EQ(t->NpcCount(), 1u);
  EXPECT_EQ(t->FindPet(7)->PlayerID, 0);
  EXPECT_FLOAT_EQ(t->FindPet(7)->StopDistance(), t->OffsetOfPetAndMaster);
  EXPECT_FLOAT_EQ(t->OwnMoveCtrl()->StopDistance(), t->OffsetOfDesAndMaster);
  EXPECT_TRUE(t->OwnMoveCtrl()->IsOwePlayer());
  // Other players' pets follow at once; the own pet waits until told.
  EXPECT_EQ(t->FindPet(12)->PetTarget(), t->FindPlayer(12)->transform());
  EXPECT_EQ(t->FindPet(7)->PetTarget(), nullptr);
  // Every model came, and each kind reported its own id and kind.
  ASSERT_NE(t->GetOwnPlayerObj(), nullptr);
  EXPECT_EQ(t->GetOwnPlayerObj(), DollOf(t->OwnMoveCtrl())->ModelObj());
  EXPECT_EQ(t->OwnPlayerDC(), DollOf(t->OwnMoveCtrl()));
  std::sort(loaded.begin(), loaded.end());
  const std::vector<std::pair<int, int>> want = {{3, int(LoadModelType::Npc)},
                                                 {7, int(LoadModelType::OwnPlayer)},
                                                 {7, int(LoadModelType::Pet)},
                                                 {12, int(LoadModelType::OtherPlayer)},
                                                 {12, int(LoadModelType::Pet)}};
  EXPECT_EQ(loaded, want);
}

TEST_F(TownCharacters, OwnPetObjectIsThePetsDollNotThePlayers) {
  GameTownSceneControl* t = Town();
  Own(7);
  EXPECT_EQ(t->OwnPetObj(), nullptr);  // no pet yet
  t->CreatePet("cat", 100, 7, {0, 0, 0}, false);
  EXPECT_EQ(t->OwnPlayerObj(), t->OwnMoveCtrl()->gameObject());
  EXPECT_EQ(t->OwnPetObj(), t->FindPet(7)->gameObject());
  EXPECT_NE(t->OwnPetObj(), t->OwnPlayerObj());
}

TEST_F(TownCharacters, RecreatingAnOtherPlayerKeepsOnePlayerAndItsPet) {
  GameTownSceneControl* t = Town();
  Other(12, {5, 0, 5});
  t->CreatePet("cat", 100, 12, {5, 0, 5}, false);
  Settle();
  PlayerMoveController* first = t->FindPlayer(12);
  PlayerMoveController* pet = t->FindPet(12);
  t->CreateOtherPlayer("hero", 100, 12, "again", {6, 0, 6}, true, false, 180);
  t->CreateOtherPlayer("hero", 100, 12, "again", {6, 0, 6}, true, false, 180);
  Settle();
  EXPECT_EQ(t->PlayerCount(), 1u);
  EXPECT_NE(t->FindPlayer(12), first);
  EXPECT_EQ(t->FindPet(12), pet);  // a re-creation keeps the pet
  // Without re-creation the pet goes with its owner.
  t->CreateOtherPlayer("hero", 100, 12, "new", {6, 0, 6}, false, false, 180);
  EXPECT_EQ(t->FindPet(12), nullptr);
}

TEST_F(TownCharacters, APetIsPlacedBehindItsOwnerWithinNinetyDegrees) {
  GameTownSceneControl* t = Town();
  Other(12, {4, 0, 4});
  Settle(2);
  // The owner faces +z.
  DollOf(t->FindPlayer(12))->SetBornPos({4, 0, 4}, 0.0f);
  for (int i = 0; i < 20; ++i) {
    t->CreatePet("cat", 100, 12, {20, 0, 20}, false);
    const Vector3 p = t->FindPet(12)->transform()->position();
    const Vector3 d = p - Vector3(4, 0, 4);
    EXPECT_NEAR(std::hypot(d.x, d.z), t->OffsetOfPetAndMaster, 0.2f);
    EXPECT_LE(d.z, 0.05f);  // behind: never in front of the owner
  }
}

TEST_F(TownCharacters, ARecreatedPetIsPlacedBehindItsOwnOwner) {
  GameTownSceneControl* t = Town();
  Own(7, {-8, 0, 0});
  Other(12, {8, 0, 0});
  t->CreatePet("cat", 100, 7, {-8, 0, 0}, false);
  t->CreatePet("cat", 100, 12, {8, 0, 0}, false);
  Settle(2);
  t->ReCreatePet("cat", 100, 12, false);
  const Vector3 pos = t->FindPet(12)->transform()->position();
  EXPECT_LT(glm::distance(pos, Vector3(8, 0, 0)), t->OffsetOfPetAndMaster + 0.3f);
  EXPECT_EQ(t->FindPet(12)->PetTarget(), t->FindPlayer(12)->transform());
  // A pet of an owner that is not in the town stays in the scene unlisted.
  t->CreatePet("cat", 100, 44, {0, 0, 0}, false);
  Vector3 p;
  EXPECT_FALSE(t->GetPetPos(44, p));
  engine::GameObject* unlisted = engine::GameObject::Find("Pet_44_doll");
  ASSERT_NE(unlisted, nullptr);
  // Asked for again, before and after its owner came, it is that same pet,
  // at the pet's size, not 1.4 times larger at every call.
  t->CreatePet("cat", 100, 44, {0, 0, 0}, false);
  EXPECT_TRUE(Near(unlisted->transform()->localScale(), {1.4f, 1.4f, 1.4f}));
  Other(44, {0, 0, 6});
  t->CreatePet("cat", 100, 44, {0, 0, 6}, false);
  ASSERT_NE(t->FindPet(44), nullptr);
  EXPECT_EQ(t->FindPet(44)->gameObject(), unlisted);
  EXPECT_TRUE(Near(unlisted->transform()->localScale(), {1.4f, 1.4f, 1.4f}));
  EXPECT_TRUE(Near(t->FindPet(12)->transform()->localScale(), {1.4f, 1.4f, 1.4f}));
}

TEST_F(TownCharacters, RandomPointsSnapToTheMeshAndFallBackToTheCentre) {
  engine::Random::InitState(3);
  Vector3 r;
  EXPECT_TRUE(GameTownSceneControl::RandomPoint({0, 0, 0}, 5.0f, r));
  engine::NavMeshHit hit;
  EXPECT_TRUE(engine::NavMesh::SamplePosition(r, hit, 0.01f));
  EXPECT_LE(glm::length(Vector3(r.x, 0, r.z)), 5.0f + 1.0f);
  // Far from any mesh: the centre itself, and true all the same.
  EXPECT_TRUE(GameTownSceneControl::RandomPoint({500, 0, 500}, r));
  EXPECT_EQ(r, Vector3(500, 0, 500));
}

TEST_F(TownCharacters, RemovingTheOwnPlayerLeavesNoControllerAndStopsItsTimers) {
  GameTownSceneControl* t = Town();
  int syncs = 0;
  lua::State& s = Scripts();
  (void)s;
  ASSERT_TRUE(Run("syncs = 0; town = {}; function onSync(self, pos) syncs = syncs + 1 end"));
  t->SetClickObjCallbackLuaFunc(Global("town").AsTable(), {}, {}, {}, Global("onSync").AsFunction(), {});
  t->m_fSyncPosTime = 0.5f;
  Own(7);
  Settle(2);
  ASSERT_TRUE(t->OwnPlayerGoto({6, 0, 6}));
  Frames(20);
  syncs = static_cast<int>(Global("syncs").AsNumber());
  EXPECT_GE(syncs, 1);
  const std::size_t timers = t->Timers().Count();
  t->RemoveOnePlayer(7, true);
  EXPECT_EQ(t->OwnMoveCtrl(), nullptr);
  EXPECT_EQ(t->OwnPlayerObj(), nullptr);
  EXPECT_EQ(t->GetOwnPlayerObj(), nullptr);
  EXPECT_EQ(t->OwnPlayerDC(), nullptr);
  Frames(60);
  EXPECT_EQ(static_cast<int>(Global("syncs").AsNumber()), syncs);
  EXPECT_LT(t->Timers().Count(), timers);  // the report timer left the list
  // The own player's operations now do nothing.
  EXPECT_FALSE(t->OwnPlayerGoto({1, 0, 1}));
  t->StopOwnPlayerWalk();
  t->SetCanUseJoyStick(true);
  t->SetOwnHeadWord("hi", 1.0f, true);
}

TEST_F(TownCharacters, WanderingStopsWhenItsPlayerIsRemoved) {
  GameTownSceneControl* t = Town();
  town_->gameObject()->SetActive(true);
  engine::Random::InitState(11);
  Other(12, {0, 0, 0}, true);
  Other(13, {3, 0, 0}, true);
  const std::size_t withBoth = t->Timers().Count();
  t->RemoveOnePlayer(12, true);
  Frames(1);
  EXPECT_EQ(t->Timers().Count(), withBoth - 1);
  // The other wanderer still walks somewhere within its first period.
  PlayerMoveController* p13 = t->FindPlayer(13);
  EXPECT_TRUE(FramesUntil([&] { return p13->IsAutoMoving(); }, 20));
}

TEST_F(TownCharacters, AWalkForAnIdWhoseDollIsGoneIsALoggedError) {
  GameTownSceneControl* t = Town();
  Other(12, {5, 0, 5});
  Settle(2);
  engine::Object::DestroyImmediate(t->FindPlayer(12)->gameObject());
  EXPECT_FALSE(t->OnePlayerGoto(12, {0, 0, 0}));
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "OnePlayerGoto: the doll of player 12 is gone"));
  EXPECT_FALSE(t->OnePlayerGotoObj(12, ownRoot_->gameObject()));
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "OnePlayerGotoObj: the doll of player 12 is gone"));
  // An id that was never there stays quiet.
  log_.Clear();
  EXPECT_FALSE(t->OnePlayerGoto(99, {0, 0, 0}));
  EXPECT_FALSE(log_.Contains(engine::LogType::Error, "OnePlayerGoto"));
}

TEST_F(TownCharacters, RemovalAndTeardownSkipMembersWhoseDollOrControllerIsGone) {
  GameTownSceneControl* t = Town();
  Own(7);
  Other(12, {5, 0, 5});
  Other(13, {-5, 0, 5});
  t->CreatePet("cat", 100, 12, {5, 0, 5}, false);
  t->CreateNPC("smith", 100, 3, "Smith", 220);
  Settle();
  // Gone behind the controller's back: a doll object, a controller, an NPC.
  engine::Object::DestroyImmediate(t->FindPlayer(12)->gameObject());
  engine::Object::DestroyImmediate(t->FindPet(12));
  engine::Object::DestroyImmediate(t->FindNpc(3)->gameObject());
  t->SetAllDollShowState(false);
  t->RemoveOnePlayer(12, true);
  EXPECT_EQ(t->PetCount(), 0u);
  t->RemoveAllNpc();
  EXPECT_EQ(t->NpcCount(), 0u);
  Other(14, {1, 0, 1});
  engine::Object::DestroyImmediate(t->FindPlayer(14));
  t->Release();
  EXPECT_EQ(t->PlayerCount(), 0u);
  EXPECT_EQ(t->OwnMoveCtrl(), nullptr);
  EXPECT_TRUE(t->DollDic().empty());
  // Destroying the whole town after more members went is as quiet.
  Own(7);
  Other(15, {2, 0, 2});
  engine::Object::DestroyImmediate(t->FindPlayer(15)->gameObject());
  engine::Object::DestroyImmediate(t->gameObject());
  Frames(2);
  EXPECT_EQ(GameTownSceneControl::GetInst(), nullptr);
  EXPECT_FALSE(log_.Contains(engine::LogType::Error, "failed"));
}

TEST_F(TownCharacters, NpcAnimationsReturnToIdleUnlessSpecialIdle) {
  GameTownSceneControl* t = Town();
  t->CreateNPC("smith", 100, 3, "", 220);
  Settle();
  characters::ActorCtrlBase* actor = DollOf(t->FindNpc(3))->ActorCtrl();
  ASSERT_NE(actor, nullptr);
  auto* anim = DollOf(t->FindNpc(3))->ModelObj()->GetComponent<engine::Animation>();
  ASSERT_NE(anim, nullptr);
  t->LetNPCPlayAni(3, static_cast<int>(characters::AnimType::SPE_IDLE));
  Frames(120);  // 4 s: well past the 3 s clip
  EXPECT_TRUE(anim->IsPlaying("Ani_smith_Idle_Spe_01"));
  t->LetNPCPlayAni(3, static_cast<int>(characters::AnimType::SHOW1));
  Frames(2);
  EXPECT_TRUE(anim->IsPlaying("Ani_smith_Show_01"));
  Frames(60);  // past its 1.5 s
  EXPECT_TRUE(anim->IsPlaying("Ani_smith_Idle_01"));
}

// A script that asks an NPC for another animation before the last one has
// ended (a second tap on the NPC): the NPC plays the newer one for its own
// length; the earlier one's way back to idle must not cut it short, nor
// end a special idle, which keeps playing.
TEST_F(TownCharacters, AnNpcAnimationAskedBeforeTheLastEndedPlaysItsOwnLength) {
  GameTownSceneControl* t = Town();
  t->CreateNPC("smith", 100, 3, "", 220);
  Settle();
  auto* anim = DollOf(t->FindNpc(3))->ModelObj()->GetComponent<engine::Animation>();
  ASSERT_NE(anim, nullptr);
  Scripts();
  struct Case {
    const char* second;  // asked 1 s after SHOW1 (1.5 s long)
    const char* playing;  // its clip, 1 s after the first would have ended
  };
  const Case cases[] = {{"SHOW1", "Ani_smith_Show_01"}, {"SPE_IDLE", "Ani_smith_Idle_Spe_01"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    ASSERT_TRUE(Run("GameTownSceneControl.GetInst():LetNPCPlayAni(3, AnimType.SHOW1)"));
    Frames(30);  // 1 s
    ASSERT_TRUE(anim->IsPlaying("Ani_smith_Show_01"));
    ASSERT_TRUE(Run(std::string("GameTownSceneControl.GetInst():LetNPCPlayAni(3, AnimType.") + c.second + ")"));
    Frames(30);  // 2 s: the first would have gone back to idle at 1.5 s
    EXPECT_TRUE(anim->IsPlaying(c.playing)) << "cut short by the earlier animation's way back to idle";
    Frames(90);  // every length over
  }
  // The special idle asked last is still on; a show after it goes back to
  // idle after its own length.
  EXPECT_TRUE(anim->IsPlaying("Ani_smith_Idle_Spe_01"));
  ASSERT_TRUE(Run("GameTownSceneControl.GetInst():LetNPCPlayAni(3, AnimType.SHOW1)"));
  Frames(60);
  EXPECT_TRUE(anim->IsPlaying("Ani_smith_Idle_01"));
}

TEST_F(TownCharacters, HiddenSceneHidesModelsThatArriveLaterButNotTheOwnPlayers) {
  GameTownSceneControl* t = Town();
  t->SetCanHideObjShowState(false, true, false);
  EXPECT_FALSE(t->CanClick);
  Own(7);
  Other(12, {5, 0, 5});
  t->CreateNPC("smith", 100, 3, "", 220);
  Settle();
  EXPECT_TRUE(t->GetOwnPlayerObj()->activeSelf());
  EXPECT_FALSE(DollOf(t->FindPlayer(12))->ModelObj()->activeSelf());
  EXPECT_FALSE(DollOf(t->FindNpc(3))->ModelObj()->activeSelf());
  t->SetAllDollShowState(true);
  EXPECT_TRUE(DollOf(t->FindPlayer(12))->ModelObj()->activeSelf());
  t->SetNpcShowState(3, false);
  EXPECT_FALSE(DollOf(t->FindNpc(3))->ModelObj()->activeSelf());
}

TEST_F(TownCharacters, DestinationReportsOncePerChangeAndWalkAnimationSpeedIsSet) {
  GameTownSceneControl* t = Town();
  Scripts();
  ASSERT_TRUE(Run("dests = {}; town = {}; function onSync(self, pos) dests[#dests + 1] = pos.x end"));
  t->SetClickObjCallbackLuaFunc(Global("town").AsTable(), {}, {}, {}, Global("onSync").AsFunction(), {});
  t->m_fSyncPosTime = 0.2f;
  t->PlayerMoveAniSpeed = 1.5f;
  Own(7);
  Settle();
  auto* anim = t->GetOwnPlayerObj()->GetComponent<engine::Animation>();
  EXPECT_FLOAT_EQ((*anim)["Ani_hero_Run_01"]->speed, 1.5f);
  // Made again with its model's pool warm, the model is at hand at once but
  // still arrives in a later frame, after the creation has set up the move
  // controller: the speed is set all the same.
  t->PlayerMoveAniSpeed = 1.25f;
  t->CreateOwnPlayer("hero", 100, 7, "Me", {0, 0, 0}, true, false, 180);
  EXPECT_EQ(t->GetOwnPlayerObj(), nullptr);
  Frames(1);
  ASSERT_NE(t->GetOwnPlayerObj(), nullptr);
  anim = t->GetOwnPlayerObj()->GetComponent<engine::Animation>();
  ASSERT_NE(anim, nullptr);
  EXPECT_FLOAT_EQ((*anim)["Ani_hero_Run_01"]->speed, 1.25f);
  Settle();
  anim = t->GetOwnPlayerObj()->GetComponent<engine::Animation>();
  EXPECT_FLOAT_EQ((*anim)["Ani_hero_Run_01"]->speed, 1.25f);
  ASSERT_TRUE(t->OwnPlayerGoto({8, 0, 0}));
  Frames(30);
  ASSERT_TRUE(Run("n1 = #dests"));
  EXPECT_EQ(Global("n1").AsNumber(), 1.0);
  ASSERT_TRUE(t->OwnPlayerGoto({-8, 0, 0}));
  Frames(30);
  ASSERT_TRUE(Run("n2 = #dests; last = dests[#dests]"));
  EXPECT_EQ(Global("n2").AsNumber(), 2.0);
  EXPECT_NEAR(Global("last").AsNumber(), -8.0, 0.2);
}

// The server names other players' models; one the bundles lack never loads.
// Removed, such a player's doll is released once its load has failed, not
// kept (and visited at every frame) for the rest of the run.
TEST_F(TownCharacters, APlayerWhoseModelNeverLoadsIsReleasedWhenRemoved) {
  GameTownSceneControl* t = Town();
  t->CreateOtherPlayer("NoSuchModel", 100, 501, "P501", {2, 0, 0}, false, false, 180);
  t->CreateOtherPlayer("NoSuchModel", 100, 502, "P502", {3, 0, 0}, false, false, 180);
  ASSERT_NE(DollOf(t->FindPlayer(501)), nullptr);
  const engine::Ref<engine::GameObject> early(DollOf(t->FindPlayer(501))->gameObject());
  t->RemoveOnePlayer(501, true);  // while its load is under way
  Settle();
  const engine::Ref<engine::GameObject> late(DollOf(t->FindPlayer(502))->gameObject());
  ASSERT_TRUE(late);
  t->RemoveOnePlayer(502, true);  // after its load failed
  Frames(3);
  EXPECT_FALSE(early);
  EXPECT_FALSE(late);
  EXPECT_EQ(t->FindPlayer(501), nullptr);
  EXPECT_EQ(t->FindPlayer(502), nullptr);
}

TEST_F(TownCharacters, WithoutItsWalkingSoundTemplateTheOwnPlayerWalksSilentlyAndAsksAgainNextWalk) {
  // This town's bundles carry no "SSS_BHeroAudio_Move": its load yields no pool.
  GameTownSceneControl* t = Town();
  Own(7);
  Settle();
  scenes::PlayerMoveController* own = t->OwnMoveCtrl();
  ASSERT_NE(own, nullptr);
  const auto requests = [] {
    const auto& d = assets::ResourceManager::PreloadDict();
    auto it = d.find(scenes::PlayerMoveController::kMoveSoundName);
    return it == d.end() ? 0 : it->second.count;
  };
  int walks = 0;
  for (Vector3 to : {Vector3(8, 0, 0), Vector3(-8, 0, 0)}) {
    ASSERT_TRUE(t->OwnPlayerGoto(to));
    Frames(30);
    EXPECT_TRUE(own->IsWalkingAniPlay());
    EXPECT_FALSE(own->MoveSoundLoading()) << "the load has answered";
    EXPECT_FALSE(own->MoveSoundLoaded());
    EXPECT_EQ(own->MoveSoundTimeLine(), nullptr);
    EXPECT_EQ(requests(), 0) << "the failed request is given back";
    int failures = 0;
    for (const auto& l : log_.lines()) failures += l.text == "[UpdateAssetBundleLoad]bundle failed to load:sss_bheroaudio_move";
    EXPECT_EQ(failures, ++walks) << "each walk start asks anew";
    ASSERT_TRUE(FramesUntil([own] { return !own->IsWalkingAniPlay(); }, 300));
  }
}

}  // namespace
}  // namespace town_test
