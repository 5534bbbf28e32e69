// The level's own player and pet on the packed level: creation, placement
// and re-creation, the own-player settings that arrive after the movement
// controller's start, showing, walks (automatic and by joystick, with no
// stopping distance, across frames of no time) and the model loads' requests
// and use counts.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "characters/actor_ctrl_base.h"
#include "engine/navigation/navigation.h"
#include "level_fixture.h"
#include "ui/interaction/bubble_info.h"

namespace level_test {
namespace {

class LevelCharactersTest : public LevelFixture {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    if (!HasFatalFailure()) Enter();
  }
  static float Yaw(const engine::Transform* t) { return t->eulerAngles().y; }
  static int Uses(const std::string& model) {
    const auto& d = assets::ResourceManager::PreloadDict();
    auto it = d.find(model);
    return it == d.end() ? 0 : it->second.count;
  }
};

TEST_F(LevelCharactersTest, TheOwnPlayerStandsScaledAtItsBirthPlaceTurnedToTheLevelsRight) {
  PlayerMoveController* own = Own("hero", 150);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(level_->PlayerMoveObj.get(), own->gameObject());
  EXPECT_EQ(own->gameObject()->name(), "OwnPlayer_doll");
  EXPECT_EQ(own->transform()->parent(), level_->PlayerRoot->transform());
  EXPECT_TRUE(Near(own->transform()->localScale(), {1.5f, 1.5f, 1.5f}));
  EXPECT_NEAR(Yaw(own->transform()), 90.0f, 1e-3f);
  EXPECT_TRUE(Near(own->transform()->position(), At("AdventureLevel/Anchors/Born"), 0.15f));
  EXPECT_EQ(own->PlayerID, 7);
  EXPECT_TRUE(own->IsOwePlayer());
  EXPECT_TRUE(own->IsJoyStickMode());
  EXPECT_FLOAT_EQ(own->MoveSpeed(), 8.0f);
  EXPECT_FLOAT_EQ(own->StopDistance(), 1.0f);
  EXPECT_FLOAT_EQ(own->ForwardHalfAngle(), 60.0f);
  EXPECT_NE(level_->GetOwnActorCtrl(), nullptr);
  EXPECT_EQ(level_->PlayerModelObj.get(), level_->GetOwnActorCtrl()->gameObject());
}

// The controller is created and started before it is marked as the own
// player's: the own player's agent must still leave the turning to it.
TEST_F(LevelCharactersTest, TheOwnPlayerSetUpAfterTheControllersStartTakesEffect) {
  PlayerMoveController* own = Own();
  ASSERT_TRUE(own->Inited());
  ASSERT_NE(own->NavAgent(), nullptr);
  EXPECT_FALSE(own->NavAgent()->updateRotation);
  EXPECT_NE(own->gameObject()->GetComponent<engine::Rigidbody>(), nullptr);
  auto* capsule = own->gameObject()->GetComponent<engine::CapsuleCollider>();
  ASSERT_NE(capsule, nullptr);
  EXPECT_TRUE(capsule->isTrigger());
}

TEST_F(LevelCharactersTest, ASecondCreationKeepsTheDollAndTheControllerFindsItAgain) {
  PlayerMoveController* own = Own();
  engine::GameObject* model = level_->PlayerModelObj.get();
  level_->CreateOwnPlayer("cat", 200, 8, "Me", {-16, 0, 0}, 0.0f, false, false);
  Frames(3);
  ASSERT_EQ(level_->OwnPlayerMoveCtrl(), own);
  EXPECT_EQ(level_->PlayerModelObj.get(), model);  // no new model
  EXPECT_EQ(level_->DollDic().size(), 1u);
  EXPECT_TRUE(Near(own->transform()->position(), {-16, 0, 0}, 0.15f));
  EXPECT_TRUE(Near(own->transform()->localScale(), {2, 2, 2}));
  EXPECT_EQ(own->PlayerID, 8);
  // The released controller works on: it has its doll and walks.
  ASSERT_NE(own->PlayerDoll(), nullptr);
  EXPECT_NE(level_->GetOwnActorCtrl(), nullptr);
  level_->SetOwnPlayerShowState(false, true, false);
  EXPECT_FALSE(model->activeSelf());
  level_->SetOwnPlayerShowState(true, true, false);
  int arrived = 0;
  level_->LetOwnPlayerAutoGoTo({-8, 0, 0}, [&](PlayerMoveController*, const Vector3&, engine::GameObject*) { ++arrived; });
  ASSERT_TRUE(FramesUntil([&] { return arrived > 0; }, 300));
  EXPECT_NEAR(own->transform()->position().x, -8.0f, 1.6f);
}

// A script that makes its own player again and again, naming it each time:
// the released controller's bubbles go with their release, so the player's
// object carries one name bubble and one word bubble however often it is made.
TEST_F(LevelCharactersTest, ReCreatingTheOwnPlayerKeepsOneBubbleOfEachKind) {
  ASSERT_NE(Own(), nullptr);
  Scripts();
  ASSERT_TRUE(Run(R"(
    L = GameObject.Find("AdventureLevel"):GetComponent("AdventureLevelCtrl")
    for i = 1, 20 do
      L:CreateOwnPlayer("hero", 100, 7, "Me", Vector3.New(-16, 0, 0), 0, false, false)
      P = L.PlayerMoveObj:GetComponent("PlayerMoveController")
      P:SetPlayerName("Me " .. i, true, 30, 0.2)
      P:SetPlayerHeadWord("Hello", 0, true, false, 30, 0.2)
    end
  )"));
  Frames(3);
  PlayerMoveController* own = level_->OwnPlayerMoveCtrl();
  ASSERT_NE(own, nullptr);
  const std::vector<ui::BubbleInfo*> bubbles = own->gameObject()->GetComponents<ui::BubbleInfo>();
  EXPECT_EQ(bubbles.size(), 2u);
  ASSERT_NE(own->BubblePlayerName(), nullptr);
  ASSERT_NE(own->BubbleHeadWord(), nullptr);
  EXPECT_EQ(std::count_if(bubbles.begin(), bubbles.end(),
                          [own](ui::BubbleInfo* b) { return b != own->BubblePlayerName() && b != own->BubbleHeadWord(); }),
            0);
}

TEST_F(LevelCharactersTest, ThePetSpawnsBesideAndBehindItsMasterOnTheMeshAndFollows) {
  PlayerMoveController* own = Own();
  const Vector3 born = At("AdventureLevel/Anchors/Born");
  level_->CreatePet("cat", 100, 3, born, false);
  PlayerMoveController* pet = level_->OwnPetMoveCtrl();
  ASSERT_NE(pet, nullptr);
  EXPECT_EQ(pet->gameObject()->name(), "Pet_3_doll");
  const Vector3 at = pet->transform()->position();
  EXPECT_NEAR(glm::distance(Vector3(at.x, 0, at.z), Vector3(born.x, 0, born.z)), 3.0f, 0.3f);
  engine::NavMeshHit hit;
  EXPECT_TRUE(engine::NavMesh::SamplePosition(at, hit, 0.1f));
  // 70..89 degrees either side of the master's back (the master faces +x).
  const Vector3 back = -own->transform()->forward();
  const float angle = glm::degrees(std::acos(glm::dot(glm::normalize(Vector3(at.x - born.x, 0, at.z - born.z)), back)));
  EXPECT_GE(angle, 69.0f);
  EXPECT_LE(angle, 90.5f);
  EXPECT_TRUE(Near(pet->transform()->forward(), own->transform()->forward()));
  EXPECT_EQ(pet->PetTarget(), own->transform());
  EXPECT_EQ(own->PetMoveCtrl(), pet);
  EXPECT_TRUE(pet->IsOwePet());
  EXPECT_FLOAT_EQ(pet->StopDistance(), 3.0f);
  ASSERT_TRUE(FramesUntil([&] { return level_->PlayerPetModelObj.get() != nullptr; }, 60));
  EXPECT_NE(level_->GetOwnPetActorCtrl(), nullptr);

  // Hidden alone, it stops following; shown, it follows again.
  level_->SetOwnPlayerShowState(false, false, true);
  EXPECT_FALSE(level_->PlayerPetModelObj->activeSelf());
  EXPECT_TRUE(level_->PlayerModelObj->activeSelf());
  EXPECT_EQ(pet->PetTarget(), nullptr);
  level_->SetOwnPlayerShowState(true, false, true);
  EXPECT_TRUE(level_->PlayerPetModelObj->activeSelf());
  EXPECT_EQ(pet->PetTarget(), own->transform());

  // A second pet of the same id: the released controller takes its doll again.
  level_->CreatePet("cat", 100, 3, born, false);
  EXPECT_EQ(level_->OwnPetMoveCtrl(), pet);
  EXPECT_NE(pet->PlayerDoll(), nullptr);
  EXPECT_NE(level_->GetOwnPetActorCtrl(), nullptr);
}

TEST_F(LevelCharactersTest, APetWithoutItsMasterIsNotMade) {
  level_->CreatePet("cat", 100, 3, At("AdventureLevel/Anchors/Born"), false);
  EXPECT_EQ(level_->OwnPetMoveCtrl(), nullptr);
  EXPECT_TRUE(level_->DollDic().empty());
}

TEST_F(LevelCharactersTest, TheStopDistanceChangesOnlyWhileTheAgentIsOn) {
  PlayerMoveController* own = Own();
  level_->SetOwnPlayerCustomPosRot({-18, 0, 0}, engine::kIdentity, true);
  level_->SetOwePlayerStopDistance(4.0f);
  EXPECT_FLOAT_EQ(level_->OffsetOfDesAndMaster, 1.0f);
  EXPECT_FLOAT_EQ(own->StopDistance(), 1.0f);
  level_->SetOwnPlayerCustomPosRot({-18, 0, 0}, engine::kIdentity, false);
  level_->SetOwePlayerStopDistance(4.0f);
  EXPECT_FLOAT_EQ(level_->OffsetOfDesAndMaster, 4.0f);
  EXPECT_FLOAT_EQ(own->StopDistance(), 4.0f);
}

TEST_F(LevelCharactersTest, AnAutoWalkToANearPointReportsAtOnceAndAStopHaltsAWalk) {
  PlayerMoveController* own = Own();
  Frames(2);
  int calls = 0;
  level_->LetOwnPlayerAutoGoTo(own->transform()->position() + Vector3(1.0f, 0, 0),
                               [&](PlayerMoveController* c, const Vector3&, engine::GameObject*) {
                                 EXPECT_EQ(c, own);
                                 ++calls;
                               });
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(own->IsAutoMoving());
  level_->LetOwnPlayerAutoGoTo({20, 0, 0}, {});
  Frames(10);
  const float x = own->transform()->position().x;
  EXPECT_GT(x, -19.5f);
  level_->StopOwnPlayerAutoGoTo();
  Frames(20);
  EXPECT_LT(own->transform()->position().x, x + 2.5f);
  EXPECT_FALSE(own->IsAutoMoving());
}

// A stop distance of 0 (or below) sends the own player onto the point
// itself: the walk still ends there, its callback hears it once, the walk is
// shown ended and the stick steers again; the stick's release ends its walk.
TEST_F(LevelCharactersTest, AnAutoWalkWithNoStopDistanceEndsOnItsPointAndFreesTheStick) {
  for (const float stop : {0.0f, -1.0f}) {
    SCOPED_TRACE("stop distance " + std::to_string(stop));
    PlayerMoveController* own = Own();
    level_->SetOwnPlayerCustomPosRot({-18, 0, 0}, engine::kIdentity, false);
    Frames(2);
    level_->SetOwePlayerStopDistance(stop);
    ASSERT_FLOAT_EQ(own->StopDistance(), stop);
    const Vector3 from = own->transform()->position();
    const Vector3 to = from + Vector3(4.0f, 0, 0);
    int calls = 0;
    level_->LetOwnPlayerAutoGoTo(to, [&](PlayerMoveController*, const Vector3&, engine::GameObject*) { ++calls; });
    Frames(2);
    EXPECT_TRUE(own->IsAutoMoving());
    ASSERT_TRUE(FramesUntil([&] { return calls > 0; }, 300)) << "the walk never ended";
    const Vector3 at = own->transform()->position();
    EXPECT_LT(std::hypot(at.x - to.x, at.z - to.z), 0.05f);
    Frames(30);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(own->IsAutoMoving());
    EXPECT_FALSE(own->IsWalkingAniPlay());
    ui::JoystickAxes::SetAxis("Horizontal", -1.0f);
    Frames(10);
    ui::JoystickAxes::Reset();
    EXPECT_GT(glm::distance(own->transform()->position(), at), 0.5f) << "the stick did not steer";
    Frames(5);
    EXPECT_FALSE(own->IsWalkingAniPlay()) << "the stick's release left the walk shown";
    EXPECT_FALSE(own->IsAutoMoving());
  }
}

// Frames of no time (a paused clock) in the middle of a walk and of a
// steer: nothing moves, nothing ends, no number goes bad; the walk then ends
// once and the stick goes on steering.
TEST_F(LevelCharactersTest, FramesOfNoTimeHoldAWalkAndASteerWhereTheyAre) {
  PlayerMoveController* own = Own();
  level_->SetOwnPlayerCustomPosRot({-18, 0, 0}, engine::kIdentity, false);
  Frames(2);
  const Vector3 to = own->transform()->position() + Vector3(6.0f, 0, 0);
  int calls = 0;
  level_->LetOwnPlayerAutoGoTo(to, [&](PlayerMoveController*, const Vector3&, engine::GameObject*) { ++calls; });
  Frames(10);
  ASSERT_TRUE(own->IsAutoMoving());
  const Vector3 mid = own->transform()->position();
  const float left = own->remainingDistance();
  Frames(10, 0.0f);
  EXPECT_EQ(own->transform()->position(), mid);
  EXPECT_FLOAT_EQ(own->remainingDistance(), left);
  EXPECT_TRUE(engine::Finite(own->NavAgent()->velocity()));
  EXPECT_EQ(calls, 0) << "a frame of no time ended the walk";
  EXPECT_TRUE(own->IsAutoMoving());
  EXPECT_TRUE(own->IsWalkingAniPlay());
  ASSERT_TRUE(FramesUntil([&] { return calls > 0; }, 300));
  Frames(10);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(own->IsAutoMoving());
  // Steering, with the frame time and by the fixed step per frame.
  for (const bool useTime : {true, false}) {
    SCOPED_TRACE(useTime ? "frame time" : "step per frame");
    own->SetPlayerMoveInfo(useTime, 0.018f);
    ui::JoystickAxes::SetAxis("Horizontal", -1.0f);
    Frames(3);
    ASSERT_TRUE(own->IsJoyStickMoving());
    const Vector3 before = own->transform()->position();
    Frames(5, 0.0f);
    ASSERT_TRUE(engine::Finite(own->transform()->position()));
    if (useTime) {
      EXPECT_EQ(own->transform()->position(), before);
    }
    EXPECT_TRUE(own->IsJoyStickMoving());
    Frames(5);
    EXPECT_GT(glm::distance(own->transform()->position(), before), 0.05f);
    ui::JoystickAxes::Reset();
    Frames(5);
    EXPECT_FALSE(own->IsWalkingAniPlay());
  }
}

// A place or a turn of no number that a script hands the own player is no
// place: the player stays where it stood, turned as it was, and walks on;
// put at no number it would be drawn nowhere, its stick dead and the
// camera's follow stopped for good.
TEST_F(LevelCharactersTest, APlaceOrTurnOfNoNumberLeavesTheOwnPlayerWhereItStood) {
  PlayerMoveController* own = Own();
  level_->InitLevel();
  level_->ResetCameraPos(At("AdventureLevel/Anchors/Born"));
  Scripts();
  ASSERT_TRUE(Run(R"(L = GameObject.Find("AdventureLevel"):GetComponent("AdventureLevelCtrl"))"));
  struct Row {
    const char* pos;
    const char* rot;
    const char* keepOff;
  };
  const Row rows[] = {{"0 / 0, 0, 0", "0, 0, 0, 1", "false"}, {"-18, 1 / 0, 0", "0, 0, 0, 1", "true"},
                      {"-18, 0, 0", "0 / 0, 0, 0, 1", "false"}, {"-18, 0, 0", "0, 0, 0, 0", "true"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.pos) + " / " + r.rot + " / " + r.keepOff);
    level_->SetOwnPlayerCustomPosRot({-16, 0, 0}, engine::kIdentity, false);
    Frames(2);
    const Vector3 stood = own->transform()->position();
    const engine::Quaternion turned = own->transform()->rotation();
    ASSERT_TRUE(Run(std::string("L:SetOwnPlayerCustomPosRot(Vector3.New(") + r.pos + "), Quaternion.New(" + r.rot +
                    "), " + r.keepOff + ")"));
    Frames(2);
    EXPECT_TRUE(Near(own->transform()->position(), stood)) << "the player left its place";
    EXPECT_TRUE(engine::Finite(level_->PlayerModelObj->transform()->position()));
    const engine::Quaternion q = own->transform()->rotation();
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
    EXPECT_GT(std::abs(glm::dot(q, turned)), 0.9999f) << "the player lost its turn";
    EXPECT_TRUE(engine::Finite(camera_->transform()->position()));
    ui::JoystickAxes::SetAxis("Horizontal", 1.0f);
    Frames(10);
    ui::JoystickAxes::Reset();
    EXPECT_GT(glm::distance(own->transform()->position(), stood), 0.5f) << "the stick did not steer";
    Frames(2);
  }
}

// A stick pushed to a corner walks no farther per frame than one pushed
// straight: each axis alone reads up to 1, together they would read 1.41.
TEST_F(LevelCharactersTest, DiagonalJoystickInputWalksNoFasterThanStraightInput) {
  struct Row {
    float h, v;
  };
  const Row rows[] = {{1, 0}, {1, 1}, {-1, -1}, {0.6f, 0.8f}};
  float straight = 0.0f;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.h) + "," + std::to_string(row.v));
    PlayerMoveController* own = Own();
    level_->SetOwnPlayerCustomPosRot({-20, 0, 0}, engine::kIdentity, false);
    Frames(2);
    const Vector3 from = own->transform()->position();
    ui::JoystickAxes::SetAxis("Horizontal", row.h);
    ui::JoystickAxes::SetAxis("Vertical", row.v);
    Frames(10);
    ui::JoystickAxes::Reset();
    const float moved = glm::distance(own->transform()->position(), from);
    if (straight == 0.0f) straight = moved;
    EXPECT_GT(moved, 0.5f);
    EXPECT_LE(moved, straight + 1e-3f);
    Frames(2);
  }
}

// A model still loading when its creation is repeated is asked for once;
// a reset during the load gives its use back, so the counts balance.
TEST_F(LevelCharactersTest, ALoadingModelIsRequestedOnceAndItsUsesBalance) {
  const std::size_t before = assets::ResourceManager::PendingCallbacks();
  level_->CreateOwnPlayer("hero", 100, 7, "Me", At("AdventureLevel/Anchors/Born"), 0, false, false);
  const std::size_t once = assets::ResourceManager::PendingCallbacks();
  EXPECT_GT(once, before);
  level_->CreateOwnPlayer("hero", 100, 7, "Me", At("AdventureLevel/Anchors/Born"), 0, false, false);
  EXPECT_EQ(assets::ResourceManager::PendingCallbacks(), once);
  EXPECT_LE(Uses("hero"), 1);
  level_->ResetAll();
  Frames(10);
  EXPECT_EQ(Uses("hero"), 0);
  Own();
  EXPECT_EQ(Uses("hero"), 1);
  level_->ResetAll();
  Frames(3);
  EXPECT_EQ(Uses("hero"), 0);
}

}  // namespace
}  // namespace level_test
