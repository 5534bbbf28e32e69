// The commands that move and turn the owner, on packed timeline templates
// played on spawned actors: the eased line out and back, the end points of
// the four anchors, the stop's snap, the pause, the spin and the turn to the
// target with its three phases, and the faults (a stop finding nothing taken
// restores nothing, a looping re-play runs its command again, turns take the
// shorter way).
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "battle/actors/kyrel_battle_formation.h"
#include "battle/commands/kyrel_cmt_move.h"
#include "battle/commands/kyrel_cmt_rotate.h"
#include "battle/commands/kyrel_cmt_track.h"
#include "engine/render/renderer.h"
#include "engine/objects/transform.h"
#include "timeline_fixture.h"

namespace battle_test {
namespace {

using battle::KyrelBattleFormation;
using battle::KyrelCmtMove;
using battle::KyrelCmtReturn;
using battle::KyrelCmtRotate;
using battle::KyrelCmtTrack;
using battle::KyrelCmtTurnTo;
using engine::Vector3;
using nlohmann::json;

constexpr float kDt = 1.0f / 60.0f;
const Vector3 kBearAt{-4.0f, 0.0f, 0.0f};
const Vector3 kWolfAt{4.0f, 0.0f, 0.0f};

json Vec(const Vector3& v) { return json::array({v.x, v.y, v.z}); }

float Yaw(const engine::Transform* t) { return t->eulerAngles().y; }
// The signed difference a - b of two angles, in (-180, 180].
float AngleDiff(float a, float b) {
  float d = std::fmod(a - b, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d;
}

void ExpectNear(const Vector3& got, const Vector3& want, const std::string& what, float tol = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
}

class MoveCommandsTest : public TimelineFixture {
 protected:
  void SetUp() override {
    TimelineFixture::SetUp();
    // Out to 6 ahead of the owner over the first second, back over the second.
    for (const auto& [name, accel] : std::vector<std::pair<std::string, float>>{
             {"Skill_Ease0", 0.0f}, {"Skill_Ease2", 2.0f}, {"Skill_EaseHalf", 0.5f}})
      templates_[name] = TimelineOf(name, 60,
                                  {CmdOf("KyrelCmtMove", 0.0f, 1.0f,
                                       {{"PosType", 0}, {"OffsetPos", Vec({0, 0, 6})}, {"Acceleration", accel}}),
                                   CmdOf("KyrelCmtReturn", 1.0f, 2.0f, {{"Acceleration", accel}})});
    // Spans shorter than a frame: stopped at frame 0 without playing.
    for (int type = 0; type < 4; ++type)
      templates_["Skill_Anchor" + std::to_string(type)] = TimelineOf(
          "Skill_Anchor" + std::to_string(type), 10,
          {CmdOf("KyrelCmtMove", 0.0f, 0.01f, {{"PosType", type}, {"OffsetPos", Vec(anchorOffset(type))}})});
    templates_["Skill_MoveLate"] =
        TimelineOf("Skill_MoveLate", 60, {CmdOf("KyrelCmtMove", 0.5f, 1.5f, {{"OffsetPos", Vec({0, 0, 1.5f})}})});
    templates_["Skill_MoveAndBackAtOnce"] = TimelineOf(
        "Skill_MoveAndBackAtOnce", 10,
        {CmdOf("KyrelCmtMove", 0.0f, 0.01f, {{"PosType", 0}, {"OffsetPos", Vec({0, 0, 3})}}),
         CmdOf("KyrelCmtReturn", 0.1f, 0.11f)});
    templates_["Skill_Loop"] =
        TimelineOf("Skill_Loop", 60,
                 {CmdOf("KyrelCmtMove", 0.0f, 0.2f, {{"PosType", 0}, {"OffsetPos", Vec({0, 0, 2})}}),
                  CmdOf("KyrelCmtTurnTo", 0.0f, 0.3f, {{"FirstTime", 0.1f}, {"ThirdTime", 0.1f}})},
                 {{"IsLoop", true}, {"LoopStart", 0}, {"LoopEnd", 12}});
    templates_["Skill_Spin"] = TimelineOf("Skill_Spin", 90, {CmdOf("KyrelCmtRotate", 0.0f, 2.0f)});
    templates_["Skill_SpinSteady"] =
        TimelineOf("Skill_SpinSteady", 90,
                 {CmdOf("KyrelCmtRotate", 0.0f, 2.0f, {{"RotateSpeed", -90.0f}, {"Acceleration", 0.0f}})});
    templates_["Skill_SpinAtOnce"] = TimelineOf("Skill_SpinAtOnce", 10, {CmdOf("KyrelCmtRotate", 0.0f, 0.01f)});
    templates_["Skill_Turn"] =
        TimelineOf("Skill_Turn", 60, {CmdOf("KyrelCmtTurnTo", 0.0f, 1.0f, {{"FirstTime", 0.2f}, {"ThirdTime", 0.3f}})});
    templates_["Skill_TurnOverlap"] =
        TimelineOf("Skill_TurnOverlap", 60, {CmdOf("KyrelCmtTurnTo", 0.0f, 1.0f, {{"FirstTime", 0.8f}, {"ThirdTime", 0.5f}})});
    templates_["Skill_TurnAtOnce"] = TimelineOf("Skill_TurnAtOnce", 10, {CmdOf("KyrelCmtTurnTo", 0.0f, 0.01f)});
    // A projectile: particles and a mesh, 10 units long along +z.
    templates_["Fx_Arrow"] = {{"name", "Fx_Arrow"},
                              {"components", {{{"type", "ParticleSystem"}}, {{"type", "MeshRenderer"}}}}};
    for (const auto& [name, mode, accel, delay] : std::vector<std::tuple<std::string, int, float, float>>{
             {"Skill_Fly0", 0, 0.0f, 0.0f}, {"Skill_Fly2", 0, 2.0f, 0.0f}, {"Skill_FlyHalf", 0, 0.5f, 0.0f},
             {"Skill_FlyRow", 1, 0.0f, 0.0f}, {"Skill_FlyFormation", 2, 0.0f, 0.0f}, {"Skill_Beam", 3, 0.0f, 0.0f},
             {"Skill_BeamFormation", 4, 0.0f, 0.0f}, {"Skill_Odd", 7, 0.0f, 0.0f}, {"Skill_FlyLate", 0, 0.0f, 1.0f}})
      templates_[name] = TimelineOf(name, 45,
                                  {CmdOf("KyrelCmtTrack", 0.0f, 1.0f,
                                       {{"Mode", mode}, {"Template", "Fx_Arrow"}, {"SelfNode", 1}, {"TargetNode", 1},
                                        {"Acceleration", accel}, {"DelayReleaseTime", delay}})});
    // Curves of no sound exponent: endless either way (a number past a
    // float in the timeline), and one steep enough that the curve's early
    // points are past a float.
    for (const auto& [name, accel] : std::vector<std::pair<std::string, double>>{
             {"Skill_FlyEndlessSlow", -1e39}, {"Skill_FlyEndlessFast", 1e39}, {"Skill_FlySteep", -60.0}})
      templates_[name] = TimelineOf(name, 45,
                                  {CmdOf("KyrelCmtTrack", 0.0f, 1.0f,
                                       {{"Mode", 0}, {"Template", "Fx_Arrow"}, {"SelfNode", 1}, {"TargetNode", 1},
                                        {"Acceleration", accel}})});
    Boot();
    Place();
  }

  static Vector3 anchorOffset(int type) { return type == 2 ? Vector3(1, 0.5f, 2) : Vector3(0, 0, 1.5f); }

  // Bear (the owner, force 1) and Wolf (the target, force 2) facing +z.
  void Place(const Vector3& bear = kBearAt, const Vector3& wolf = kWolfAt) {
    bear_->transform()->SetPositionAndRotation(bear, engine::kIdentity);
    wolf_->transform()->SetPositionAndRotation(wolf, engine::kIdentity);
  }
  engine::Transform* Owner() { return bear_->transform(); }

  // The target's side: two slots of force 2 in one row; their centre (10, 0, 6).
  static Vector3 TargetFormation() {
    KyrelBattleFormation::SetFormationSize(1, 2, 5.0f);
    KyrelBattleFormation::SetFormationPos(2, 1, 8.0f, 0.0f, 6.0f);
    KyrelBattleFormation::SetFormationPos(2, 2, 12.0f, 0.0f, 6.0f);
    return {10.0f, 0.0f, 6.0f};
  }

  // Steps frames until the command has applied its place (or rotation) of
  // playing time t: the step applies the time before its increment.
  template <class T>
  static void RunTo(const T* cmd, float t) {
    for (int i = 0; i < 1000 && cmd->ElapsedTime() < t + kDt * 0.5f; ++i) Frames(1);
  }
};

// ---- the eased line ---------------------------------------------------------

TEST_F(MoveCommandsTest, OwnerGoesOutOnItsEasedLineAndBack) {
  struct Row {
    const char* timeline;
    float halfWay;  // the fraction of the way covered at half the span
  };
  const Row rows[] = {{"Skill_Ease0", 0.5f}, {"Skill_Ease2", 0.25f}, {"Skill_EaseHalf", 0.70710678f}};
  const Vector3 out = kBearAt + Vector3(0, 0, 6);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.timeline);
    Place();
    KyrelCmtTimeLineCtrl* t = Play(r.timeline);
    auto* move = Command<KyrelCmtMove>(t, 0);
    auto* back = Command<KyrelCmtReturn>(t, 1);
    ASSERT_TRUE(move && back);
    ASSERT_TRUE(move->IsPlaying());
    ExpectNear(move->StartPosition(), kBearAt, "start");
    ExpectNear(move->EndPosition(), out, "end");
    Frames(1);
    ExpectNear(Owner()->position(), kBearAt, "first playing frame");
    RunTo(move, 0.5f);
    ExpectNear(Owner()->position(), kBearAt + (out - kBearAt) * r.halfWay, "half the span out");
    RunTo(back, 0.01f);  // the move's stop put the owner on its end point; the return took it there
    ASSERT_TRUE(back->IsPlaying());
    ExpectNear(back->StartPosition(), out, "return start");
    ExpectNear(back->EndPosition(), kBearAt, "return end");
    RunTo(back, 0.5f);
    ExpectNear(Owner()->position(), out + (kBearAt - out) * r.halfWay, "half the span back");
    for (int i = 0; i < 200 && t->IsPlaying(); ++i) Frames(1);
    EXPECT_FALSE(t->IsPlaying());
    ExpectNear(Owner()->position(), kBearAt, "home again");
  }
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

// Actors are pooled: an owner that goes back to its pool mid-move (fallen)
// and is handed out again to another slot is another actor. The move and
// the return of the timeline it left neither carry that next use along
// their line nor put it on their end points at their stops.
TEST_F(MoveCommandsTest, AnOwnerGoneBackToItsPoolMidMoveIsNotMovedInItsNextUse) {
  const Vector3 nextPlace{20.0f, 0.0f, -3.0f};
  for (int gap : {2, 0}) {  // frames between the release and the next use
    SCOPED_TRACE(gap);
    Place();
    KyrelCmtTimeLineCtrl* t = Play("Skill_Ease0");
    auto* move = Command<KyrelCmtMove>(t, 0);
    ASSERT_NE(move, nullptr);
    RunTo(move, 0.3f);
    bear_->Release();
    Frames(gap);
    KyrelActorCtrl* again = Actor("Monster_Bear", 3, 1, "Bear");
    ASSERT_EQ(again, bear_) << "the pool hands the same object out again";
    again->transform()->SetPositionAndRotation(nextPlace, engine::kIdentity);
    Frames(6);
    ExpectNear(Owner()->position(), nextPlace, "the move goes on with the actor's next use");
    for (int i = 0; i < 200 && t->IsPlaying(); ++i) Frames(1);
    EXPECT_FALSE(t->IsPlaying());
    ExpectNear(Owner()->position(), nextPlace, "the stops put the actor's next use on their end points");
  }
  // The next use's own timeline moves it.
  Place();
  KyrelCmtTimeLineCtrl* t = Play("Skill_Ease0");
  auto* move = Command<KyrelCmtMove>(t, 0);
  ASSERT_NE(move, nullptr);
  RunTo(move, 0.5f);
  ExpectNear(Owner()->position(), kBearAt + Vector3(0, 0, 3), "half way out");
  for (int i = 0; i < 200 && t->IsPlaying(); ++i) Frames(1);
  ExpectNear(Owner()->position(), kBearAt, "home again");
}

TEST_F(MoveCommandsTest, EndPointOfEachAnchor) {
  const Vector3 center = TargetFormation();
  struct Row {
    int type;
    int playerForce;
    float ownerYaw, targetYaw;
    Vector3 end;
  };
  const Row rows[] = {
      // SELF: the offset in the owner's axes (turned a quarter right, +z becomes +x).
      {0, 1, 90.0f, 0.0f, kBearAt + Vector3(1.5f, 0, 0)},
      // TARGET: 1.5 from the target on the line towards the owner.
      {1, 1, 0.0f, 0.0f, kWolfAt + Vector3(-1.5f, 0, 0)},
      // FORMATION: the offset as it is for the player's side, mirrored (not in height) for the other.
      {2, 1, 0.0f, 0.0f, center + Vector3(1, 0.5f, 2)},
      {2, 2, 0.0f, 0.0f, center + Vector3(-1, 0.5f, -2)},
      // TARGET_FRONT: the offset in the target's axes (turned half round, +z becomes -z).
      {3, 1, 0.0f, 180.0f, kWolfAt + Vector3(0, 0, -1.5f)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("type " + std::to_string(r.type) + ", player force " + std::to_string(r.playerForce));
    KyrelBattleFormation::SetPlayerForce(r.playerForce);
    Place();
    Owner()->SetEulerAngles({0, r.ownerYaw, 0});
    wolf_->transform()->SetEulerAngles({0, r.targetYaw, 0});
    KyrelCmtTimeLineCtrl* t = Play("Skill_Anchor" + std::to_string(r.type));
    auto* move = Command<KyrelCmtMove>(t, 0);
    ASSERT_NE(move, nullptr);
    ExpectNear(move->EndPosition(), r.end, "end point");
    // Too short to play: the stop at frame 0 put the owner there at once.
    EXPECT_FALSE(move->IsPlaying());
    ExpectNear(Owner()->position(), r.end, "owner");
    t->Stop();
  }
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

// The battle script may work out a slot's place as no number (a 0/0 in its
// layout): the formation refuses it, so a move to the side's centre goes to
// the slots that have a place, and the owner never stands at no number.
TEST_F(MoveCommandsTest, ASlotTheScriptsPlaceAtNoNumberIsRefusedAndTheMoveGoesToTheOthers) {
  std::map<std::string, std::string> files{{"Main.lua", "function Main() end\n"}};
  test_support::ServeScripts(files);
  auto* lm = core::AppFacade::Instance().AddManager<script::LuaManager>("LuaManager");
  ASSERT_TRUE(lm->InitStart());
  ASSERT_TRUE(lm->state()->DoString(R"(
    KyrelBattleFormation.SetFormationSize(1, 2, 5)
    KyrelBattleFormation.SetPlayerForce(1)
    KyrelBattleFormation.SetFormationPos(2, 1, 8, 0, 6)
    KyrelBattleFormation.SetFormationPos(2, 2, 0/0, 0, 6)
    KyrelBattleFormation.SetFormationPos(1, 1, -8, 0, 1/0)
  )", "formation"));
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[SetFormationPos]"));
  const Vector3 end = Vector3(8, 0, 6) + anchorOffset(2);
  KyrelCmtTimeLineCtrl* t = Play("Skill_Anchor2");
  auto* move = Command<KyrelCmtMove>(t, 0);
  ASSERT_NE(move, nullptr);
  ExpectNear(move->EndPosition(), end, "end point");
  ExpectNear(Owner()->position(), end, "owner");
  for (int i = 0; i < 60 && t->IsPlaying(); ++i) Frames(1);
  ExpectNear(Owner()->position(), end, "owner after the timeline");
  // The side whose only slot came at no number has no centre: the zero place.
  ExpectNear(KyrelBattleFormation::GetFormationCenterPos(1), Vector3(0.0f), "centre of force 1");
}

TEST_F(MoveCommandsTest, ReturnTooShortToPlayStillBringsTheOwnerHome) {
  KyrelCmtTimeLineCtrl* t = Play("Skill_MoveAndBackAtOnce");
  ASSERT_NE(t, nullptr);
  ExpectNear(Owner()->position(), kBearAt + Vector3(0, 0, 3), "moved at frame 0");
  Frames(8);
  ExpectNear(Owner()->position(), kBearAt, "back at frame 3");
}

TEST_F(MoveCommandsTest, StopOfTheWholeTimelineSnapsTheOwnerToTheEnd) {
  KyrelCmtTimeLineCtrl* t = Play("Skill_Ease0");
  Frames(10);
  ASSERT_GT(Owner()->position().z, kBearAt.z);
  ASSERT_LT(Owner()->position().z, kBearAt.z + 6.0f);
  KyrelBattleEngine::StopAllTimeLine();
  EXPECT_FALSE(t->IsPlaying());
  ExpectNear(Owner()->position(), kBearAt + Vector3(0, 0, 6), "end point");
}

TEST_F(MoveCommandsTest, PausedMoveNeitherMovesNorAdvances) {
  KyrelCmtTimeLineCtrl* t = Play("Skill_Ease0");
  auto* move = Command<KyrelCmtMove>(t, 0);
  ASSERT_NE(move, nullptr);
  RunTo(move, 0.25f);
  const Vector3 at = Owner()->position();
  const float elapsed = move->ElapsedTime();
  KyrelBattleEngine::Pause(true);
  Frames(120);
  ExpectNear(Owner()->position(), at, "paused");
  EXPECT_FLOAT_EQ(move->ElapsedTime(), elapsed);
  KyrelBattleEngine::Pause(false);
  RunTo(move, 0.5f);
  ExpectNear(Owner()->position(), kBearAt + Vector3(0, 0, 3), "half-way after the pause");
}

TEST_F(MoveCommandsTest, MoveStartingLaterPutsTheOwnerBackOnItsFirstPlace) {
  KyrelCmtTimeLineCtrl* t = Play("Skill_MoveLate");
  auto* move = Command<KyrelCmtMove>(t, 0);
  ASSERT_NE(move, nullptr);
  Owner()->SetPosition({0, 0, 9});  // moved by something else before the command starts
  for (int i = 0; i < 100 && !move->IsPlaying(); ++i) Frames(1);
  ASSERT_TRUE(move->IsPlaying());
  RunTo(move, 0.0f);
  ExpectNear(Owner()->position(), kBearAt, "first playing frame");
}

// ---- the spin -------------------------------------------------------------

TEST_F(MoveCommandsTest, SpinGrowsItsSpeedAndTheStopRestoresTheFacing) {
  struct Row {
    const char* timeline;
    float turned;  // degrees after one second of playing at 60 frames a second
  };
  // 60 frames: 180 + 90 * (1 + 2 + ... + 60) / 3600 = 225.75; a steady -90 turns the other way.
  const Row rows[] = {{"Skill_Spin", 225.75f}, {"Skill_SpinSteady", -90.0f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.timeline);
    Place();
    Owner()->SetEulerAngles({0, 30, 0});
    KyrelCmtTimeLineCtrl* t = Play(r.timeline);
    auto* spin = Command<KyrelCmtRotate>(t, 0);
    ASSERT_NE(spin, nullptr);
    for (int i = 0; i < 60; ++i) Frames(1);
    EXPECT_NEAR(spin->ElapsedTime(), 1.0f, 1e-4f);
    EXPECT_NEAR(AngleDiff(Yaw(Owner()), 30.0f), AngleDiff(r.turned, 0.0f), 0.05f);
    // Stopped early with the whole timeline: the facing of the timeline's start.
    KyrelBattleEngine::StopAllTimeLine();
    EXPECT_NEAR(AngleDiff(Yaw(Owner()), 30.0f), 0.0f, 1e-3f);
  }
  // Too short to play: the stop at frame 0 restores the facing of the start.
  Owner()->SetEulerAngles({0, 45, 0});
  Play("Skill_SpinAtOnce");
  EXPECT_NEAR(AngleDiff(Yaw(Owner()), 45.0f), 0.0f, 1e-3f);
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

// An owner that goes back to its pool mid-spin or mid-turn (fallen) and is
// handed out again is another actor: the spin and the turn neither turn its
// next use nor give that use the old run's facing at their stops.
TEST_F(MoveCommandsTest, AnOwnerGoneBackToItsPoolMidTurnIsNotTurnedInItsNextUse) {
  for (const char* timeline : {"Skill_Spin", "Skill_Turn"}) {
    for (int gap : {2, 0}) {  // frames between the release and the next use
      SCOPED_TRACE(std::string(timeline) + " gap " + std::to_string(gap));
      Place();
      Owner()->SetEulerAngles({0, 30, 0});
      KyrelCmtTimeLineCtrl* t = Play(timeline);
      ASSERT_NE(t, nullptr);
      Frames(18);
      ASSERT_GT(std::fabs(AngleDiff(Yaw(Owner()), 30.0f)), 1.0f) << "turning before the release";
      bear_->Release();
      Frames(gap);
      KyrelActorCtrl* again = Actor("Monster_Bear", 3, 1, "Bear");
      ASSERT_EQ(again, bear_) << "the pool hands the same object out again";
      again->transform()->SetPositionAndRotation({20.0f, 0.0f, -3.0f}, engine::kIdentity);
      again->transform()->SetEulerAngles({0, 120, 0});
      Frames(6);
      EXPECT_NEAR(AngleDiff(Yaw(Owner()), 120.0f), 0.0f, 1e-3f) << "the next use turned";
      for (int i = 0; i < 300 && t->IsPlaying(); ++i) Frames(1);
      EXPECT_FALSE(t->IsPlaying());
      EXPECT_NEAR(AngleDiff(Yaw(Owner()), 120.0f), 0.0f, 1e-3f) << "the stop gave the next use the old facing";
    }
  }
  // The next use's own timeline turns it and gives its facing back.
  Place();
  Owner()->SetEulerAngles({0, 30, 0});
  KyrelCmtTimeLineCtrl* t = Play("Skill_Spin");
  Frames(18);
  EXPECT_GT(std::fabs(AngleDiff(Yaw(Owner()), 30.0f)), 1.0f);
  for (int i = 0; i < 300 && t->IsPlaying(); ++i) Frames(1);
  EXPECT_NEAR(AngleDiff(Yaw(Owner()), 30.0f), 0.0f, 1e-3f);
}

// ---- the turn to the target ----------------------------------------------------

TEST_F(MoveCommandsTest, TurnFacesTheTargetHoldsAndTurnsBack) {
  // Wolf a quarter turn to the owner's right: the owner turns through 90 degrees.
  KyrelCmtTimeLineCtrl* t = Play("Skill_Turn");
  auto* turn = Command<KyrelCmtTurnTo>(t, 0);
  ASSERT_NE(turn, nullptr);
  struct Row {
    float time;
    float yaw;
  };
  // FirstTime 0.2, ThirdTime 0.3, span 1: half-way at 0.1, facing from 0.2 to 0.7, half-way back at 0.85.
  const Row rows[] = {{0.0f, 0.0f}, {0.1f, 45.0f}, {0.2f, 90.0f}, {0.5f, 90.0f}, {0.69f, 90.0f}, {0.85f, 45.0f}};
  for (const Row& r : rows) {
    RunTo(turn, r.time);
    EXPECT_NEAR(AngleDiff(Yaw(Owner()), r.yaw), 0.0f, 0.05f) << "at " << r.time;
  }
  for (int i = 0; i < 100 && t->IsPlaying(); ++i) Frames(1);
  EXPECT_NEAR(AngleDiff(Yaw(Owner()), 0.0f), 0.0f, 1e-3f) << "restored at the stop";
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

TEST_F(MoveCommandsTest, OverlappingPhasesCutTheFirstShort) {
  // FirstTime 0.8 runs past span - ThirdTime = 0.5: at 0.5 the turn back starts from the facing.
  KyrelCmtTimeLineCtrl* t = Play("Skill_TurnOverlap");
  auto* turn = Command<KyrelCmtTurnTo>(t, 0);
  ASSERT_NE(turn, nullptr);
  RunTo(turn, 0.4f);
  const float before = AngleDiff(Yaw(Owner()), 0.0f);
  EXPECT_GT(before, 30.0f);
  EXPECT_LT(before, 89.0f);
  RunTo(turn, 0.5f);
  EXPECT_NEAR(AngleDiff(Yaw(Owner()), 90.0f), 0.0f, 0.05f);
  RunTo(turn, 0.75f);
  EXPECT_NEAR(AngleDiff(Yaw(Owner()), 45.0f), 0.0f, 0.05f);
}

TEST_F(MoveCommandsTest, PausedTurnHoldsItsRotation) {
  KyrelCmtTimeLineCtrl* t = Play("Skill_Turn");
  auto* turn = Command<KyrelCmtTurnTo>(t, 0);
  RunTo(turn, 0.1f);
  KyrelBattleEngine::Pause(true);
  Frames(60);
  EXPECT_NEAR(AngleDiff(Yaw(Owner()), 45.0f), 0.0f, 0.05f);
  EXPECT_NEAR(turn->ElapsedTime(), 0.1f + kDt, 1e-4f);
  KyrelBattleEngine::Pause(false);
  RunTo(turn, 0.2f);
  EXPECT_NEAR(AngleDiff(Yaw(Owner()), 90.0f), 0.0f, 0.05f);
}

// ---- faults ---------------------------------------------------------------

TEST_F(MoveCommandsTest, TurnsTakeTheShorterWay) {
  struct Row {
    float ownerYaw;  // the owner's facing at the start
    Vector3 wolf;    // where the target stands
    float halfWay;   // the facing half-way through the first phase
  };
  const Row rows[] = {
      // From 350 to 90 through 0, not back through 180 (and the owner's rotation has w < 0).
      {350.0f, kBearAt + Vector3(8, 0, 0), 40.0f},
      // From 10 to 270: back through 0.
      {10.0f, kBearAt + Vector3(-8, 0, 0), 320.0f},
      // Nearly behind: 170 to the left-hand side, 170 degrees the short way.
      {0.0f, kBearAt + Vector3(-8.0f * std::sin(glm::radians(170.0f)), 0, 8.0f * std::cos(glm::radians(170.0f))),
       -85.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("from " + std::to_string(r.ownerYaw));
    Place(kBearAt, r.wolf);
    Owner()->SetEulerAngles({0, r.ownerYaw, 0});
    KyrelCmtTimeLineCtrl* t = Play("Skill_Turn");
    auto* turn = Command<KyrelCmtTurnTo>(t, 0);
    ASSERT_NE(turn, nullptr);
    float far = 0.0f;  // the largest turn seen away from the start
    for (int i = 0; i < 30 && turn->ElapsedTime() < 0.2f + kDt * 0.5f; ++i) {
      Frames(1);
      far = std::max(far, std::fabs(AngleDiff(Yaw(Owner()), r.ownerYaw)));
      if (std::fabs(turn->ElapsedTime() - kDt - 0.1f) < 1e-4f) {
        EXPECT_NEAR(AngleDiff(Yaw(Owner()), r.halfWay), 0.0f, 0.05f);
      }
    }
    EXPECT_NEAR(far, std::fabs(AngleDiff(r.halfWay, r.ownerYaw)) * 2.0f, 0.1f);
    t->Stop();
    EXPECT_NEAR(AngleDiff(Yaw(Owner()), r.ownerYaw), 0.0f, 1e-3f);
  }
}

TEST_F(MoveCommandsTest, StopFindingNothingTakenRestoresNothing) {
  // A turn too short to play took no facing: the owner keeps its own, not
  // the all-zero rotation.
  Owner()->SetEulerAngles({0, 100, 0});
  Play("Skill_TurnAtOnce");
  EXPECT_NEAR(AngleDiff(Yaw(Owner()), 100.0f), 0.0f, 1e-3f);
  EXPECT_TRUE(std::isfinite(Owner()->rotation().w));
  // A pooled turn whose play fails (no target) finds the facing of its
  // earlier use (60) and must not give it back.
  Owner()->SetEulerAngles({0, 60, 0});
  KyrelCmtTimeLineCtrl* t = Play("Skill_Turn");
  Frames(20);
  t->Stop();
  EXPECT_NEAR(AngleDiff(Yaw(Owner()), 60.0f), 0.0f, 1e-3f);
  Owner()->SetEulerAngles({0, 100, 0});
  KyrelCmtTimeLineCtrl* again = Play("Skill_Turn", false);
  EXPECT_EQ(again, t);
  EXPECT_TRUE(log_.Contains("no TargetActor"));
  for (int i = 0; i < 100 && again->IsPlaying(); ++i) Frames(1);
  EXPECT_NEAR(AngleDiff(Yaw(Owner()), 100.0f), 0.0f, 1e-3f);

  // A move to the target of a timeline without one: Init fails (logged) and
  // the stop leaves the owner where it stands, also after a use that took an end point.
  Place();
  Play("Skill_Anchor1");
  ExpectNear(Owner()->position(), kWolfAt + Vector3(-1.5f, 0, 0), "with a target");
  const Vector3 here{1.0f, 0.0f, -3.0f};
  Owner()->SetPosition(here);
  log_.Clear();
  KyrelCmtTimeLineCtrl* alone = Play("Skill_Anchor1", false);
  ASSERT_NE(alone, nullptr);
  EXPECT_GT(log_.Count(engine::LogType::Error), 0u);
  EXPECT_TRUE(log_.Contains("no TargetActor"));
  Frames(30);
  ExpectNear(Owner()->position(), here, "without a target");
  EXPECT_FALSE(alone->IsPlaying());
}

TEST_F(MoveCommandsTest, LoopingReplayRunsItsCommandsAgain) {
  // The loop goes back to frame 0 after frame 12: the move (0-6) and the
  // turn (0-9) play again and run from their start, not from a spent time.
  KyrelCmtTimeLineCtrl* t = Play("Skill_Loop");
  auto* move = Command<KyrelCmtMove>(t, 0);
  auto* turn = Command<KyrelCmtTurnTo>(t, 1);
  ASSERT_TRUE(move && turn);
  for (int i = 0; i < 40 && t->GetCurrentFrame() < 8; ++i) Frames(1);
  for (int i = 0; i < 40 && t->GetCurrentFrame() != 1; ++i) Frames(1);  // through frame 12 and back to 0
  ASSERT_EQ(t->GetCurrentFrame(), 1);
  ASSERT_TRUE(move->IsPlaying());
  ASSERT_TRUE(turn->IsPlaying());
  EXPECT_LT(move->ElapsedTime(), 0.05f);
  EXPECT_LT(turn->ElapsedTime(), 0.05f);
  RunTo(move, 0.15f);
  ExpectNear(Owner()->position(), kBearAt + Vector3(0, 0, 1.5f), "three quarters again");
  // The turn holds the facing it took at the re-play (the owner stood at
  // the end of its first run then, 2 ahead: atan2(8, -2) = 104 degrees).
  EXPECT_NEAR(AngleDiff(Yaw(Owner()), engine::ToEuler(turn->Turned()).y), 0.0f, 0.05f);
  EXPECT_NEAR(AngleDiff(Yaw(Owner()), 104.036f), 0.0f, 0.05f) << "the turn faces the target again";
  t->StopLoop();
  for (int i = 0; i < 200 && t->IsPlaying(); ++i) Frames(1);
  EXPECT_FALSE(t->IsPlaying());
}

TEST_F(MoveCommandsTest, TemplatesKeepTheCommandsFields) {
  KyrelCmtTimeLineCtrl* t = Play("Skill_Anchor2");
  auto* move = Command<KyrelCmtMove>(t, 0);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->PosType, KyrelCmtMove::MovePosType::FORMATION);
  ExpectNear(move->OffsetPos, {1, 0.5f, 2}, "offset");
  KyrelCmtTimeLineCtrl* o = Play("Skill_TurnOverlap");
  auto* turn = Command<KyrelCmtTurnTo>(o, 0);
  ASSERT_NE(turn, nullptr);
  EXPECT_FLOAT_EQ(turn->FirstTime, 0.8f);
  EXPECT_FLOAT_EQ(turn->ThirdTime, 0.5f);
  // Defaults where nothing is stored.
  engine::GameObject* go = engine::GameObject::Create("Fresh");
  auto* m = go->AddComponent<KyrelCmtMove>();
  EXPECT_EQ(m->PosType, KyrelCmtMove::MovePosType::TARGET);
  ExpectNear(m->OffsetPos, {0, 0, 0}, "offset");
  EXPECT_FLOAT_EQ(m->Acceleration, 0.0f);
  auto* r = go->AddComponent<KyrelCmtRotate>();
  EXPECT_FLOAT_EQ(r->RotateSpeed, 180.0f);
  EXPECT_FLOAT_EQ(r->Acceleration, 90.0f);
  auto* to = go->AddComponent<KyrelCmtTurnTo>();
  EXPECT_FLOAT_EQ(to->FirstTime, 0.0f);
  EXPECT_FLOAT_EQ(to->ThirdTime, 0.0f);
}

// ---- the track command ---------------------------------------------------------

TEST_F(MoveCommandsTest, TrackFliesOrStretchesItsEffect) {
  const Vector3 center = TargetFormation();
  struct Row {
    const char* timeline;
    float low, high;   // the fraction of the way covered after half the span
    Vector3 dest;      // where the effect ends (or stays)
    float stretch;     // its forward scale
    Vector3 facing;    // its forward axis
  };
  const Vector3 east{1, 0, 0};
  const Row rows[] = {
      {"Skill_Fly0", 0.49f, 0.51f, kWolfAt, 1.0f, east},
      {"Skill_Fly2", 0.0f, 0.35f, kWolfAt, 1.0f, east},
      {"Skill_FlyHalf", 0.55f, 1.0f, kWolfAt, 1.0f, east},
      // Flies to a centre, still facing the target's node.
      {"Skill_FlyRow", 0.49f, 0.51f, center, 1.0f, east},
      {"Skill_FlyFormation", 0.49f, 0.51f, center, 1.0f, east},
      // Stays on the owner's node, 8 long, or turned and stretched to the centre.
      {"Skill_Beam", 0.0f, 0.0f, kBearAt, 0.8f, east},
      {"Skill_BeamFormation", 0.0f, 0.0f, kBearAt, glm::length(center - kBearAt) / 10.0f,
       glm::normalize(center - kBearAt)},
      // A mode it does not know: shown on the owner's node facing the target.
      {"Skill_Odd", 0.0f, 0.0f, kBearAt, 1.0f, east},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.timeline);
    KyrelCmtTimeLineCtrl* t = Play(r.timeline);
    auto* track = Command<KyrelCmtTrack>(t, 0);
    ASSERT_NE(track, nullptr);
    engine::GameObject* fx = track->Effect();
    ASSERT_NE(fx, nullptr);
    // Out of the command's own pool, kept under the skill root.
    EXPECT_EQ(fx->transform()->parent()->gameObject(), KyrelBattleEngine::GetSkillRoot());
    ExpectNear(fx->transform()->position(), kBearAt, "spawned on the owner's node");
    ExpectNear(fx->transform()->forward(), r.facing, "facing");
    EXPECT_NEAR(fx->transform()->localScale().z, r.stretch, 1e-5f);
    EXPECT_TRUE(fx->GetComponent<engine::ParticleSystem>()->isPlaying());
    Frames(31);  // the first step moves nothing: after 31 steps 30 have moved it
    const Vector3 at = fx->transform()->position();
    const bool flies = r.high > 0.0f;
    if (flies) {
      const float done = glm::length(at - kBearAt) / glm::length(r.dest - kBearAt);
      EXPECT_GE(done, r.low);
      EXPECT_LE(done, r.high);
    } else {
      ExpectNear(at, kBearAt, "stays");
    }
    // The controller's stop at the end frame comes a few steps before the
    // flight's last (the timeline's frames are counted on logic ticks).
    for (int i = 0; i < 200 && track->IsPlaying(); ++i) Frames(1);
    const Vector3 end = fx->transform()->position();
    if (flies) {
      const float done = glm::length(end - kBearAt) / glm::length(r.dest - kBearAt);
      EXPECT_GT(done, 0.85f);
      EXPECT_LE(done, 1.0f);
      ExpectNear(glm::normalize(end - kBearAt), glm::normalize(r.dest - kBearAt), "on its line", 1e-3f);
    } else {
      ExpectNear(end, kBearAt, "at the end");
    }
    // The stop hid it and gave it back to its pool at once.
    EXPECT_FALSE(fx->GetComponent<engine::MeshRenderer>()->enabled());
    EXPECT_FALSE(fx->activeSelf());
    t->Stop();
  }
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

// A track whose curve has no sound exponent (an endless one, or one so
// steep that its points are past a float) gave steps of no number (the
// endless less the endless): its effect stood at a place of no number for
// the rest of its flight. It stays on its line from the owner to the
// target, a place of numbers, at every step.
TEST_F(MoveCommandsTest, ATrackOfAnEndlessOrTooSteepCurveKeepsItsEffectOnItsLine) {
  for (const char* timeline : {"Skill_FlyEndlessSlow", "Skill_FlyEndlessFast", "Skill_FlySteep"}) {
    SCOPED_TRACE(timeline);
    KyrelCmtTimeLineCtrl* t = Play(timeline);
    auto* track = Command<KyrelCmtTrack>(t, 0);
    ASSERT_NE(track, nullptr);
    engine::GameObject* fx = track->Effect();
    ASSERT_NE(fx, nullptr);
    int steps = 0;
    for (int i = 0; i < 200 && track->IsPlaying(); ++i) {
      Frames(1);
      ++steps;
      const Vector3 at = fx->transform()->position();
      if (!(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z))) {
        ADD_FAILURE() << "the effect stands at no number from step " << steps;
        break;
      }
      const float done = glm::length(at - kBearAt) / glm::length(kWolfAt - kBearAt);
      EXPECT_LE(done, 1.0f + 1e-5f) << "step " << steps;
      if (done > 1e-4f) ExpectNear(glm::normalize(at - kBearAt), glm::normalize(kWolfAt - kBearAt), "on its line", 1e-3f);
    }
    EXPECT_GT(steps, 50);
    t->Stop();
  }
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

TEST_F(MoveCommandsTest, TrackStopEndsTheFlightOfItsHiddenEffect) {
  KyrelCmtTimeLineCtrl* t = Play("Skill_FlyLate");
  auto* track = Command<KyrelCmtTrack>(t, 0);
  ASSERT_NE(track, nullptr);
  engine::GameObject* fx = track->Effect();
  ASSERT_NE(fx, nullptr);
  Frames(10);
  const Vector3 at = fx->transform()->position();
  ASSERT_GT(at.x, kBearAt.x);
  KyrelBattleEngine::StopAllTimeLine();
  // Hidden, kept for its release delay of a second, and no longer flying.
  EXPECT_FALSE(fx->GetComponent<engine::MeshRenderer>()->enabled());
  EXPECT_FALSE(fx->GetComponent<engine::ParticleSystem>()->isEmitting());
  EXPECT_TRUE(fx->activeSelf());
  EXPECT_EQ(track->FlightTimers().Count(), 0u);
  Frames(30);
  ExpectNear(fx->transform()->position(), at, "the hidden effect stands still");
  Frames(40);
  EXPECT_FALSE(fx->activeSelf());  // back in its pool after the delay
}

TEST_F(MoveCommandsTest, TrackOwnsItsPoolUntilItsTimelineGoes) {
  KyrelCmtTimeLineCtrl* t = Play("Skill_Beam");
  auto* track = Command<KyrelCmtTrack>(t, 0);
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(t->GetTimelineSubTemplateList(), std::vector<std::string>{"Fx_Arrow"});
  const std::string pool = "Fx_Arrow" + std::to_string(track->GetInstanceID());
  ASSERT_NE(Pool(pool), nullptr);
  t->Stop();
  EXPECT_EQ(Pool(pool)->GetAvailableCount(), 1);
  // The battle's clear destroys the timelines, and each track its own pool with them.
  KyrelBattleEngine::Clear();
  Frames(1);
  EXPECT_EQ(Pool(pool), nullptr);
  EXPECT_EQ(Pool("Skill_Beam"), nullptr);
}

TEST_F(MoveCommandsTest, PausedTrackHoldsItsFlight) {
  KyrelCmtTimeLineCtrl* t = Play("Skill_Fly0");
  auto* track = Command<KyrelCmtTrack>(t, 0);
  ASSERT_NE(track, nullptr);
  engine::GameObject* fx = track->Effect();
  Frames(16);
  const Vector3 at = fx->transform()->position();
  KyrelBattleEngine::Pause(true);
  EXPECT_FLOAT_EQ(fx->GetComponent<engine::ParticleSystem>()->simulationSpeed, 0.0f);
  Frames(60);
  ExpectNear(fx->transform()->position(), at, "paused");
  KyrelBattleEngine::Pause(false);
  EXPECT_FLOAT_EQ(fx->GetComponent<engine::ParticleSystem>()->simulationSpeed, 1.0f);
  Frames(15);  // 30 steps in all: half the way
  EXPECT_NEAR((fx->transform()->position().x - kBearAt.x) / 8.0f, 0.5f, 0.01f);
}

}  // namespace
}  // namespace battle_test
