// Walking a doll on a real navigation mesh: arrival within the stopping
// distance with one StopMoveFunc, the reach test, snapping to the mesh,
// joystick steps (also across a stay in the background), following (also
// across a long frame), the agent settings the frame keeps, walks under
// settings below 0 and across frames of no time, overhead texts, release,
// and the own character's trigger body meeting real trigger volumes.
#include <cstdint>
#include <limits>
#include <vector>

#include "audio/audio_manager.h"
#include "engine/core/clock.h"
#include "engine/audio/audio.h"
#include "ui/interaction/bubble_info.h"
#include "ui/interaction/joystick_axes.h"
#include "walk_fixture.h"

namespace adventure_test {
namespace {

using scenes::PlayerMoveController;

struct Report {
  std::string what;
  Vector3 at;
  engine::GameObject* target;
};

class PlayerMoveTest : public WalkFixture {
 protected:
  void Listen(PlayerMoveController* p) {
    p->StartMoveFunc = [this](PlayerMoveController*, const Vector3& v, engine::GameObject* t) {
      reports_.push_back({"start", v, t});
    };
    p->StopMoveFunc = [this](PlayerMoveController*, const Vector3& v, engine::GameObject* t) {
      reports_.push_back({"stop", v, t});
    };
  }
  int Count(const std::string& what) const {
    int n = 0;
    for (const auto& r : reports_) n += r.what == what;
    return n;
  }
  std::vector<Report> reports_;
};

TEST_F(PlayerMoveTest, InitShapesTheAgentAndAWalkArrivesWithinTheStoppingDistanceOnce) {
  PlayerMoveController* p = Walker("p1", Vector3(-8, 0, -8), true);
  Listen(p);
  engine::NavMeshAgent* agent = p->NavAgent();
  ASSERT_NE(agent, nullptr);
  EXPECT_FLOAT_EQ(agent->height, 1.65f);
  EXPECT_FLOAT_EQ(agent->radius, 0.01f);
  EXPECT_FLOAT_EQ(agent->angularSpeed, 1000.0f);
  EXPECT_EQ(agent->obstacleAvoidanceType, engine::ObstacleAvoidanceType::LowQualityObstacleAvoidance);
  Step();
  EXPECT_FLOAT_EQ(agent->stoppingDistance, 3.0f);  // the frame hands the stored values on
  EXPECT_FLOAT_EQ(agent->speed, 3.5f);
  engine::GameObject* flag = engine::GameObject::Create("Flag");
  flag->transform()->SetPosition(Vector3(8, 0, -8));  // behind the wall
  bool arrived = true;
  ASSERT_TRUE(p->GotoTargetObj(flag, false, arrived));
  EXPECT_FALSE(arrived);
  EXPECT_EQ(p->MoveTargetObj(), flag);
  Step();
  EXPECT_EQ(Count("start"), 1);
  EXPECT_TRUE(p->IsWalkingAniPlay());
  EXPECT_TRUE(p->IsAutoMoving());
  EXPECT_TRUE(p->PlayerDoll()->ActorCtrl()->IsPlayingAnim(characters::AnimType::WALK));
  ASSERT_TRUE(StepUntil([this] { return Count("stop") > 0; }));
  EXPECT_LT(glm::length(Flat(p->transform()->position() - Vector3(8, 0, -8))), 3.0f);
  Step(60);
  EXPECT_EQ(Count("start"), 1);
  EXPECT_EQ(Count("stop"), 1);
  EXPECT_EQ(reports_.back().target, flag);
  EXPECT_FALSE(p->IsWalkingAniPlay());
  EXPECT_FALSE(p->IsAutoMoving());
  // The own character carries the audio listener.
  EXPECT_FALSE(audio::AudioManager::CameraModuleMode);
  EXPECT_EQ(audio::AudioManager::AudioListenerPos(), p->transform()->position());
}

TEST_F(PlayerMoveTest, ATargetWithinReachIsRefusedAndOnlyTheOwnCharacterReports) {
  PlayerMoveController* own = Walker("p1", Vector3(-8, 0, -8), true);
  PlayerMoveController* other = Walker("p2", Vector3(-8, 0, 8), false);
  Listen(own);
  Listen(other);
  Step();
  struct Row {
    PlayerMoveController* who;
    Vector3 target;
    bool arrived;
    int stops;
  };
  const Vector3 a(-8, 0, -8), b(-8, 0, 8);
  const Row rows[] = {
      {own, a + Vector3(3.4f, 0, 0), true, 1},     // below 3 + 0.5
      {own, a + Vector3(0, 5.0f, 0), true, 1},     // height does not count
      {own, a + Vector3(3.6f, 0, 0), false, 0},    // beyond: a walk
      {other, b + Vector3(2.0f, 0, 0), true, 0},   // reached, but nothing reported
  };
  for (const Row& r : rows) {
    reports_.clear();
    bool arrived = false;
    const bool walk = r.who->GotoTarget(r.target, false, arrived);
    EXPECT_EQ(arrived, r.arrived);
    EXPECT_EQ(walk, !r.arrived);
    EXPECT_EQ(Count("stop"), r.stops);
  }
  // An earlier destination stays when a later target is already reached.
  EXPECT_TRUE(own->NavAgent()->hasPath());
}

TEST_F(PlayerMoveTest, SnapPutsATargetOffTheMeshOnItsNearestPoint) {
  PlayerMoveController* p = Walker("p1", Vector3(-8, 0, -8), true);
  Step();
  bool arrived = false;
  EXPECT_FALSE(p->GotoTarget(Vector3(-8, 0, 30), false, arrived)) << "10 off the floor's edge, unsnapped";
  EXPECT_TRUE(p->GotoTarget(Vector3(-8, 0, 25), true, arrived));
  EXPECT_NEAR(p->NavAgent()->destination().z, 20.0f, 0.6f);
  // Nothing within 10: the raw target goes to the agent (and is refused).
  EXPECT_FALSE(p->GotoTarget(Vector3(-8, 0, 45), true, arrived));
  // A refused walk to an object leaves no move target behind.
  engine::GameObject* far = engine::GameObject::Create("Far");
  far->transform()->SetPosition(Vector3(-8, 0, 60));
  EXPECT_FALSE(p->GotoTargetObj(far, false, arrived));
  EXPECT_EQ(p->MoveTargetObj(), nullptr);
}

TEST_F(PlayerMoveTest, JoystickStepsScaleWithTheDeflectionAndReleaseStopsWithStopMoveFunc) {
  PlayerMoveController* p = Walker("p1", Vector3(-8, 0, -8), true);
  Listen(p);
  p->SetIsJoyStickMode(true);
  Step();
  const Vector3 start = p->transform()->position();
  ui::JoystickAxes::SetAxis("Horizontal", 0.07f);
  ui::JoystickAxes::SetAxis("Vertical", 0.07f);
  Step(5);
  EXPECT_EQ(p->transform()->position(), start) << "inside the dead zone";
  ui::JoystickAxes::SetAxis("Horizontal", 1.0f);
  ui::JoystickAxes::SetAxis("Vertical", 0.0f);
  Step();
  EXPECT_NEAR(glm::length(Flat(p->transform()->position() - start)), 3.5f * 0.018f, 1e-4f);
  EXPECT_TRUE(p->IsJoyStickMoving());
  EXPECT_EQ(Count("start"), 0) << "steering does not report a start";
  const Vector3 before = p->transform()->position();
  ui::JoystickAxes::SetAxis("Vertical", 1.0f);
  Step();
  // A corner of the stick walks as fast as a straight push, not 1.41 times.
  EXPECT_NEAR(glm::length(Flat(p->transform()->position() - before)), 3.5f * 0.018f, 1e-4f);
  // Halting the joystick counts as a release: the character stops where it stands.
  p->SetIsJoyStickStop(true);
  ASSERT_TRUE(StepUntil([this] { return Count("stop") > 0; }, 10));
  EXPECT_EQ(reports_.back().target, nullptr);
  EXPECT_FALSE(p->IsJoyStickMoving());
  // With the frame time: 3.5 units a second.
  p->SetIsJoyStickStop(false);
  p->SetPlayerMoveInfo(true, 0.0f);
  ui::JoystickAxes::SetAxis("Vertical", 0.0f);
  const Vector3 t0 = p->transform()->position();
  Step(30);
  EXPECT_NEAR(glm::length(Flat(p->transform()->position() - t0)), 3.5f, 0.05f);
}

// The stick held across a stay in the background: the first frame back lasts
// the whole time away, and only the part of it in front is walked.
TEST_F(PlayerMoveTest, AStickHeldAcrossTheBackgroundWalksOnlyTheFrameInFront) {
  PlayerMoveController* p = Walker("p1", Vector3(-12, 0, 10), true);
  p->SetIsJoyStickMode(true);
  p->SetPlayerMoveInfo(true, 0.0f);
  Step();
  ui::JoystickAxes::SetAxis("Horizontal", 0.0f);
  ui::JoystickAxes::SetAxis("Vertical", -1.0f);
  Step(3);
  ASSERT_TRUE(p->IsJoyStickMoving());
  const Vector3 before = p->transform()->position();
  {
    // A minute away, on a clock that ends where the real one stands.
    const engine::Clock& real = engine::Clock::Get();
    engine::ManualClock away(real.Monotonic() - 60.0, real.WallMillis() - 60000);
    engine::ScopedClock use(away);
    engine::Engine::Get().SendApplicationPause(true);
    away.Advance(60.0);
    engine::Engine::Get().SendApplicationPause(false);
  }
  engine::Engine::Get().Step(60.0f + kFrame);
  EXPECT_NEAR(glm::length(Flat(p->transform()->position() - before)), 3.5f * kFrame, 0.02f)
      << "the time away was walked in one step";
  // A long frame in front is walked in full.
  const Vector3 mid = p->transform()->position();
  engine::Engine::Get().Step(1.0f);
  EXPECT_NEAR(glm::length(Flat(p->transform()->position() - mid)), 3.5f, 0.05f);
  ui::JoystickAxes::SetAxis("Vertical", 0.0f);
}

TEST_F(PlayerMoveTest, ACompanionFollowsItsOwnerAndIsPlacedOnTheMeshWhenOffIt) {
  PlayerMoveController* owner = Walker("p1", Vector3(-8, 0, -8), true);
  PlayerMoveController* pet = Walker("pet", Vector3(-8, 0, -4), false);
  pet->SetPlayerSpeed(5.0f, 10.0f);
  pet->SetStopDistance(1.5f);
  pet->SetIsOwePet(true);
  pet->SetPetTarget(owner->transform());
  owner->SetPetMoveCtrl(pet);
  Step();
  bool arrived = false;
  ASSERT_TRUE(owner->GotoTarget(Vector3(-8, 0, 12), false, arrived));
  Step(300);
  EXPECT_LT(glm::length(Flat(pet->transform()->position() - owner->transform()->position())), 2.0f);
  // Off the mesh: put on the nearest point within 10 of the owner at once.
  pet->NavAgent()->transform()->SetPosition(Vector3(100, 0, 100));
  Step();
  EXPECT_LT(glm::length(Flat(pet->transform()->position() - owner->transform()->position())), 0.6f);
  // Writing none stops the following.
  pet->SetPetTarget(nullptr);
  const Vector3 stays = pet->transform()->position();
  ASSERT_TRUE(owner->GotoTarget(Vector3(-8, 0, -12), false, arrived));
  Step(120);
  EXPECT_LT(glm::length(pet->transform()->position() - stays), 0.5f);
}

TEST_F(PlayerMoveTest, ACompanionSteppingAfterItsOwnerStopsAtItsDistanceAfterALongFrame) {
  PlayerMoveController* owner = Walker("p1", Vector3(-8, 0, -8), true);
  PlayerMoveController* pet = Walker("pet", Vector3(-8, 0, -4), false);
  pet->SetPlayerSpeed(5.0f, 10.0f);
  pet->SetStopDistance(1.5f);
  pet->SetPlayerMoveInfo(true, 0.0f);
  pet->SetIsJoyStickMode(true);
  pet->SetIsOwePet(true);
  pet->SetPetTarget(owner->transform());
  owner->SetPetMoveCtrl(pet);
  Step();
  const Vector3 before = Flat(pet->transform()->position() - owner->transform()->position());
  ASSERT_GT(glm::length(before), 3.0f) << "the companion still has its way to go";
  // A frame of three seconds (a load's hitch): three seconds of steps at 5
  // would carry it far past its owner, who stands still.
  engine::Engine::Get().Step(3.0f);
  const Vector3 after = Flat(pet->transform()->position() - owner->transform()->position());
  EXPECT_GT(glm::dot(after, before), 0.0f) << "the companion ran past its owner";
  EXPECT_NEAR(glm::length(after), 1.5f, 0.3f) << "it stops where it keeps its distance";
  Step(30);
  EXPECT_NEAR(glm::length(Flat(pet->transform()->position() - owner->transform()->position())), 1.5f, 0.3f);
}

// A step below 0 (a script's speed or step per frame of the wrong sign)
// moves no one backwards: the companion stands rather than running from its
// owner for good, the own character does not walk against its stick, and
// both walk on at once when the setting is good again.
TEST_F(PlayerMoveTest, AStepBelowZeroHoldsTheCompanionAndTheStickWhereTheyStand) {
  struct Row {
    const char* what;
    float speed;
    bool useTime;
    float perFrame;
  };
  const Row rows[] = {
      {"speed below 0, frame time", -5.0f, true, 0.0f},
      {"speed below 0, step per frame", -5.0f, false, 0.018f},
      {"step per frame below 0", 5.0f, false, -0.018f},
  };
  float x = -16.0f;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    PlayerMoveController* owner = Walker(std::string("o ") + r.what, Vector3(x, 0, -8), true);
    PlayerMoveController* pet = Walker(std::string("c ") + r.what, Vector3(x, 0, -4), false);
    pet->SetPlayerSpeed(r.speed, 10.0f);
    pet->SetStopDistance(1.5f);
    pet->SetPlayerMoveInfo(r.useTime, r.perFrame);
    pet->SetIsJoyStickMode(true);
    pet->SetIsOwePet(true);
    pet->SetPetTarget(owner->transform());
    owner->SetPetMoveCtrl(pet);
    Step();
    const float gap = glm::length(Flat(pet->transform()->position() - owner->transform()->position()));
    ASSERT_GT(gap, 3.0f);
    Step(30);
    EXPECT_LE(glm::length(Flat(pet->transform()->position() - owner->transform()->position())), gap + 1e-3f)
        << "the companion ran from its owner";
    pet->SetPlayerSpeed(5.0f, 10.0f);
    pet->SetPlayerMoveInfo(true, 0.0f);
    Step(30);
    EXPECT_NEAR(glm::length(Flat(pet->transform()->position() - owner->transform()->position())), 1.5f, 0.3f)
        << "the companion did not follow again";

    owner->SetPlayerSpeed(r.speed, 8.0f);
    owner->SetPlayerMoveInfo(r.useTime, r.perFrame);
    owner->SetIsJoyStickMode(true);
    const Vector3 from = owner->transform()->position();
    ui::JoystickAxes::SetAxis("Horizontal", 0.0f);
    ui::JoystickAxes::SetAxis("Vertical", 1.0f);
    Step(10);
    EXPECT_LT(glm::length(Flat(owner->transform()->position() - from)), 1e-3f)
        << "the stick walked its character backwards";
    owner->SetPlayerSpeed(3.5f, 8.0f);
    owner->SetPlayerMoveInfo(true, 0.0f);
    Step(10);
    EXPECT_GT(owner->transform()->position().z, from.z + 0.5f) << "the stick did not steer again";
    ui::JoystickAxes::Reset();
    Step(2);
    x += 4.0f;
  }
}

// A companion stepping after its owner with a distance to keep of 0 or
// below comes to stand on its owner and stays there, rather than stepping
// past it and back frame after frame.
TEST_F(PlayerMoveTest, ACompanionWithNoDistanceToKeepComesToStandAtItsOwner) {
  float x = -12.0f;
  for (const float keep : {0.0f, -1.0f}) {
    SCOPED_TRACE("distance " + std::to_string(keep));
    PlayerMoveController* owner = Walker("o" + std::to_string(keep), Vector3(x, 0, -8), true);
    PlayerMoveController* pet = Walker("c" + std::to_string(keep), Vector3(x, 0, -4), false);
    pet->SetPlayerSpeed(5.0f, 10.0f);
    pet->SetStopDistance(keep);
    pet->SetPlayerMoveInfo(true, 0.0f);
    pet->SetIsJoyStickMode(true);
    pet->SetIsOwePet(true);
    pet->SetPetTarget(owner->transform());
    owner->SetPetMoveCtrl(pet);
    Step(60);
    const Vector3 at = pet->transform()->position();
    EXPECT_LT(glm::length(Flat(at - owner->transform()->position())), 0.05f) << "it did not reach its owner";
    Step(30);
    EXPECT_LT(glm::length(Flat(pet->transform()->position() - at)), 0.01f) << "it swings about its owner";
    EXPECT_FALSE(pet->IsWalkingAniPlay()) << "it is shown walking where it stands";
    x += 8.0f;
  }
}

TEST_F(PlayerMoveTest, SettingsWhileTheAgentIsInactiveAndTheFrameThatHandsThemOn) {
  PlayerMoveController* p = Walker("p1", Vector3(-8, 0, -8), false);
  p->NavAgent()->SetEnabled(false);
  p->SetStopDistance(1.0f);
  EXPECT_FLOAT_EQ(p->StopDistance(), 3.0f) << "not stored while the agent is inactive";
  p->SetPlayerSpeed(6.0f, 12.0f);
  EXPECT_FLOAT_EQ(p->MoveSpeed(), 6.0f);
  p->NavAgent()->SetEnabled(true);
  Step();
  EXPECT_FLOAT_EQ(p->NavAgent()->speed, 6.0f);
  EXPECT_FLOAT_EQ(p->NavAgent()->acceleration, 12.0f);
  p->NavAgent()->angularSpeed = 90.0f;
  Step();
  EXPECT_FLOAT_EQ(p->NavAgent()->angularSpeed, 1000.0f);
  // StopWalk acts only for the own character; StopMove for every enabled agent.
  bool arrived = false;
  ASSERT_TRUE(p->GotoTarget(Vector3(-8, 0, 10), false, arrived));
  Step(10);
  p->StopWalk();
  EXPECT_TRUE(p->NavAgent()->hasPath());
  p->StopMove();
  Step(3);
  EXPECT_LT(p->remainingDistance(), p->NavAgent()->stoppingDistance);
}

TEST_F(PlayerMoveTest, ASteadyControllerLeavesItsAgentAloneAndAChangedSettingIsOneWrite) {
  struct Row {
    const char* who;
    bool own;
    bool joystick;
  };
  const Row rows[] = {{"other", false, false}, {"own", true, false}, {"own, joystick mode", true, true}};
  float z = -12.0f;
  for (const Row& r : rows) {
    PlayerMoveController* p = Walker(r.who, Vector3(-8, 0, z), r.own);
    p->SetIsJoyStickMode(r.joystick);
    Step(2);
    engine::NavMeshAgent* agent = p->NavAgent();
    std::uint64_t before = agent->writes();
    Step(60);
    EXPECT_EQ(agent->writes() - before, 0u) << r.who << ", standing";
    // A straight walk towards the floor's edge (away from the wall at x = 0).
    bool arrived = false;
    ASSERT_TRUE(p->GotoTarget(Vector3(-19, 0, z), false, arrived)) << r.who;
    Step(2);
    ASSERT_TRUE(p->IsWalkingAniPlay()) << r.who;
    before = agent->writes();
    Step(20);
    EXPECT_TRUE(p->IsWalkingAniPlay()) << r.who;
    EXPECT_EQ(agent->writes() - before, 0u) << r.who << ", walking";
    // A new speed is one write; the frames after it hand nothing on again.
    ASSERT_TRUE(StepUntil([p] { return !p->IsWalkingAniPlay(); })) << r.who;
    before = agent->writes();
    p->SetPlayerSpeed(5.0f, p->MoveAcceleration());
    Step(30);
    EXPECT_EQ(agent->writes() - before, 1u) << r.who << ", new speed";
    z += 4.0f;
  }
}

TEST_F(PlayerMoveTest, AnotherAnimationDuringAWalkStartsTheWalkAgain) {
  PlayerMoveController* p = Walker("p1", Vector3(-8, 0, -8), false);
  Listen(p);
  Step();
  bool arrived = false;
  ASSERT_TRUE(p->GotoTarget(Vector3(-8, 0, 15), false, arrived));
  Step(3);
  EXPECT_EQ(Count("start"), 1);
  p->PlayerDoll()->ActorCtrl()->PlayAnim(characters::AnimType::SPE_IDLE);
  ASSERT_FALSE(p->PlayerDoll()->ActorCtrl()->IsPlayingAnim(characters::AnimType::WALK));
  Step();
  EXPECT_EQ(Count("start"), 2);
  EXPECT_TRUE(p->PlayerDoll()->ActorCtrl()->IsPlayingAnim(characters::AnimType::WALK));
}

// A speed or an acceleration below 0 from a script holds a walk where it
// is; once the settings are good again the walk goes on at once, however
// long the bad ones stood, and ends with one stop.
TEST_F(PlayerMoveTest, AWalkHeldByANegativeSettingGoesOnAtOnceWhenItIsGoodAgain) {
  struct Row {
    const char* what;
    float speed, acceleration;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Row rows[] = {
      {"acceleration below 0", 3.5f, -8.0f},
      {"speed below 0", -3.5f, 8.0f},
      {"acceleration of minus infinity", 3.5f, -inf},
  };
  float x = -16.0f;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    reports_.clear();
    PlayerMoveController* p = Walker(r.what, Vector3(x, 0, -15), false);
    Listen(p);
    Step();
    p->SetPlayerSpeed(r.speed, r.acceleration);
    bool arrived = false;
    ASSERT_TRUE(p->GotoTarget(Vector3(x, 0, 15), false, arrived));
    Step(60);
    const Vector3 held = p->transform()->position();
    EXPECT_LT(glm::length(Flat(held - Vector3(x, 0, -15))), 0.01f);
    p->SetPlayerSpeed(3.5f, 8.0f);
    Step(15);
    EXPECT_GT(glm::length(Flat(p->transform()->position() - held)), 0.5f) << "the walk did not go on";
    ASSERT_TRUE(StepUntil([this] { return Count("stop") > 0; }));
    EXPECT_EQ(Count("stop"), 1);
    EXPECT_TRUE(engine::Finite(p->NavAgent()->velocity()));
    x += 4.0f;
  }
}

// A walk at full speed that meets frames of no time (a paused clock) goes on
// at that speed after them: no time passed, so it did not slow, and it does
// not start up from standing again.
TEST_F(PlayerMoveTest, AWalkAtFullSpeedKeepsItAcrossFramesOfNoTime) {
  float x = -16.0f;
  for (const int still : {1, 5}) {
    SCOPED_TRACE(std::to_string(still) + " frames of no time");
    PlayerMoveController* p = Walker("p" + std::to_string(still), Vector3(x, 0, -15), false);
    Step();
    bool arrived = false;
    ASSERT_TRUE(p->GotoTarget(Vector3(x, 0, 15), false, arrived));
    Step(30);
    Vector3 a = p->transform()->position();
    Step();
    const float full = glm::length(Flat(p->transform()->position() - a));
    ASSERT_NEAR(full, p->MoveSpeed() * kFrame, 1e-3f) << "not at full speed yet";
    for (int i = 0; i < still; ++i) engine::Engine::Get().Step(0.0f);
    a = p->transform()->position();
    Step();
    EXPECT_NEAR(glm::length(Flat(p->transform()->position() - a)), full, 1e-3f) << "the walk started up again";
    EXPECT_NEAR(glm::length(Flat(p->NavAgent()->velocity())), p->MoveSpeed(), 1e-3f);
    x += 4.0f;
  }
}

TEST_F(PlayerMoveTest, NameAndHeadWordBubblesAndTheHeadWordTimer) {
  PlayerMoveController* p = Walker("p1", Vector3(-8, 0, -8), true);
  p->PlayerDoll()->HPOffsetY = 180;
  p->SetPlayerName("Ann", true, 30.0f, 0.2f);
  p->SetPlayerName("Anna", false, 1.0f, 1.0f);
  ui::BubbleInfo* name = p->BubblePlayerName();
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->EBubbleType, ui::BubbleInfo::BubbbleTypeEnum::BUBBLE_PLAYERNAME);
  EXPECT_EQ(name->title(), "Anna");
  EXPECT_FLOAT_EQ(name->UIOffset.y, 1.8f);
  EXPECT_FLOAT_EQ(name->CheckCameraCanViewLength, 30.0f);  // the first settings stay
  EXPECT_TRUE(name->followsHeadMark());
  p->SetPlayerHeadWord("hi", 3.0f, true, true, 10.0f, 0.5f);
  ui::BubbleInfo* word = p->BubbleHeadWord();
  ASSERT_NE(word, nullptr);
  EXPECT_FLOAT_EQ(word->UIOffset.y, 0.8f);  // lowered by 1
  Step(30);
  p->SetPlayerHeadWord("again", 5.0f, true, false, 10.0f, 0.5f);  // restarts: gone 5 s after this
  Step(30 * 4);
  EXPECT_NE(p->BubbleHeadWord(), nullptr);
  Step(30 * 1 + 2);
  EXPECT_EQ(p->BubbleHeadWord(), nullptr);
  // Hidden and shown with the model.
  Step();
  p->SetShowState(false);
  EXPECT_FALSE(p->PlayerDoll()->ModelObj()->activeSelf());
  EXPECT_FALSE(name->showState());
  // Release: inert; the bubbles lose their UI, the controller its doll.
  Step();
  engine::Ref<engine::GameObject> nameUi(name->uiObject());
  p->Release(false);
  EXPECT_EQ(p->BubblePlayerName(), nullptr);
  Step();
  EXPECT_FALSE(nameUi);
  Listen(p);
  bool arrived = false;
  EXPECT_TRUE(p->GotoTarget(Vector3(-8, 0, 10), false, arrived));
  Step(30);
  EXPECT_TRUE(reports_.empty()) << "no callback after Release";
}

TEST_F(PlayerMoveTest, TheOwnTriggerBodyReportsRealTriggerVolumesExceptItsOwnModel) {
  PlayerMoveController* own = Walker("p1", Vector3(-8, 0, -8), true);
  PlayerMoveController* other = Walker("p2", Vector3(-8, 0, 8), false);
  std::vector<std::string> seen;
  for (PlayerMoveController* p : {own, other}) {
    p->EnterAreaFunc = [&seen, p](engine::Collider* c) { seen.push_back(p->name() + " enter " + c->gameObject()->name()); };
    p->ExitAreaFunc = [&seen, p](engine::Collider* c) { seen.push_back(p->name() + " exit " + c->gameObject()->name()); };
  }
  // The own model's box: never reported.
  engine::GameObject* part = engine::GameObject::Create("ModelBox");
  part->transform()->SetParent(own->PlayerDoll()->ModelObj()->transform(), false);
  auto* box = part->AddComponent<engine::BoxCollider>();
  box->set_size(Vector3(0.6f, 1.6f, 0.6f));
  box->set_center(Vector3(0, 0.8f, 0));
  box->set_isTrigger(true);
  own->UpdateCapsuleCollider();
  EXPECT_FLOAT_EQ(own->GetComponent<engine::CapsuleCollider>()->height(), 1.6f);
  EXPECT_TRUE(own->GetComponent<engine::CapsuleCollider>()->isTrigger());
  EXPECT_EQ(own->GetComponent<engine::Rigidbody>()->constraints, engine::RigidbodyConstraints::FreezeAll);
  // An area on the way.
  engine::GameObject* area = engine::GameObject::Create("Area_Shop");
  area->transform()->SetPosition(Vector3(-8, 1, 0));
  auto* trigger = area->AddComponent<engine::BoxCollider>();
  trigger->set_size(Vector3(4, 2, 2));
  trigger->set_isTrigger(true);
  Step();
  bool arrived = false;
  ASSERT_TRUE(own->GotoTarget(Vector3(-8, 0, 6), false, arrived));
  Step(200);
  ASSERT_EQ(seen, (std::vector<std::string>{"p1_doll enter Area_Shop", "p1_doll exit Area_Shop"}));
  // Another character's controller walking through the area reports
  // nothing; the own body meets that character's (solid) capsule on its
  // way, and reports it.
  seen.clear();
  ASSERT_TRUE(other->GotoTarget(Vector3(-8, 0, -8), false, arrived));
  Step(200);
  EXPECT_EQ(seen, (std::vector<std::string>{"p1_doll enter p2_doll", "p1_doll exit p2_doll"}));
}

}  // namespace
}  // namespace adventure_test
