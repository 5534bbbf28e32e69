// The timeline's camera commands on the client's path: timeline templates
// packed into bundles and played by KyrelBattleEngine::PlayTimeLine in a
// battle scene whose main camera hangs under the "BattleCamera" rig, the
// commands moving it through the game manager's camera module frame by
// frame: focus, near/far and rotation (with the rotate example), follow,
// and the camera animation; and the faults: a Stop of a command that never
// played restores nothing, a looping re-play starts its phases again, and
// the camera's own field of view comes back after a camera animation.
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "battle/commands/kyrel_cmt_camera.h"
#include "battle/commands/kyrel_cmt_camera_scale.h"

#include "battle/actors/kyrel_battle_formation.h"

#include "battle_scene_fixture.h"
#include "engine/animation/animation.h"
#include "engine/objects/scene.h"

namespace battle_test {
namespace {

using battle::KyrelCmtCameraAnim;
using battle::KyrelCmtCameraFocus;
using battle::KyrelCmtCameraNearFar;
using battle::KyrelCmtCameraRotate;
using camera_test::Near;
using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;
using nlohmann::json;

// The scene "Town" the battle may leave for: its own main camera under its
// own rig, away from the battle's, at a field of view of 50.
void RegisterTheTown() {
  const json town = {{"name", "TownRig"},
                     {"position", {40, 3, 40}},
                     {"children", {{{"name", "Camera"}, {"tag", "MainCamera"}, {"position", {0, 2, -6}},
                                    {"components", {{{"type", "Camera"}, {"fieldOfView", 50}}}}}}}};
  engine::SceneManager::RegisterScene("Town", [town] { engine::Object::Instantiate(engine::Template(town)); });
}

class CameraCommandsTest : public BattleSceneTimelineFixture {
 protected:
  // Four timelines of one command each, 2 s long with half-second phases:
  // prefix + "Anim" (the camera clip), "Focus" (on the target), "Near"
  // (3 units) and "Turn" (90 degrees about y), under the command name "Cmd".
  void AddOneCommandTimelines(const std::string& prefix) {
    auto span = [](const char* type) {
      return json{{"type", type}, {"Start", 0}, {"End", 2}, {"FirstTime", 0.5}, {"ThirdTime", 0.5}};
    };
    json anim = span("KyrelCmtCameraAnim");
    anim["m_kAnimClip"] = {{"name", "Cam_Skill"}, {"length", 1.5}};
    json focus = span("KyrelCmtCameraFocus");
    focus["TargetPos"] = 1;
    json nearFar = span("KyrelCmtCameraNearFar");
    nearFar["Distance"] = 3;
    json turn = span("KyrelCmtCameraRotate");
    turn["m_kRotate"] = {0, 90, 0};
    for (const auto& [kind, cmd] : {std::pair<const char*, const json&>{"Anim", anim}, {"Focus", focus},
                                    {"Near", nearFar}, {"Turn", turn}})
      templates_[prefix + kind] = CommandTimeline(prefix + kind, 75, {{"Cmd", cmd}});
  }
};

TEST_F(CameraCommandsTest, FocusCarriesTheRigToTheTargetHoldsAndBringsItBackExactly) {
  templates_["Cam_Focus"] = CommandTimeline(
      "Cam_Focus", 75,
      {{"Focus", {{"type", "KyrelCmtCameraFocus"}, {"Start", 0}, {"End", 2}, {"FirstTime", 0.5}, {"ThirdTime", 0.5},
                  {"TargetPos", 1}}}});
  BootBattle();
  const Vector3 origin = rig_->transform()->position();
  KyrelCmtTimeLineCtrl* t = Play("Cam_Focus");
  ASSERT_NE(t, nullptr);
  auto* focus = Cmd<KyrelCmtCameraFocus>(t, "Focus");
  ASSERT_NE(focus, nullptr);
  Until(focus, 0.25f);
  EXPECT_TRUE(focus->IsPlaying());
  EXPECT_FALSE(battleCam_->enabled());
  Until(focus, 1.0f);
  EXPECT_TRUE(Near(rig_->transform()->position(), wolf_->transform()->position()));
  // The camera within the rig is left alone.
  EXPECT_TRUE(Near(cam_->transform()->localPosition(), {0, 5, -8.660254f}));
  RunOut(t);
  EXPECT_TRUE(Near(rig_->transform()->position(), origin, 1e-6f));
  EXPECT_TRUE(battleCam_->enabled());
}

// Two skills may play at once, each focusing the camera (a counter while
// the attack plays): the later focus starts from where the first holds the
// rig, and whichever ends last, the rig stands where it stood before both.
TEST_F(CameraCommandsTest, TwoFocusesAtOnceGiveTheRigBackWhereItStoodBeforeBoth) {
  auto focus = [](int on) {
    return json{{"type", "KyrelCmtCameraFocus"}, {"Start", 0}, {"End", 2}, {"FirstTime", 0.5}, {"ThirdTime", 0.5},
                {"TargetPos", on}};
  };
  templates_["Cam_OnWolf"] = CommandTimeline("Cam_OnWolf", 75, {{"Focus", focus(1)}});
  templates_["Cam_OnBear"] = CommandTimeline("Cam_OnBear", 75, {{"Focus", focus(0)}});
  json brief = focus(1);
  brief["End"] = 1;
  brief["ThirdTime"] = 0.2;
  templates_["Cam_OnWolfBriefly"] = CommandTimeline("Cam_OnWolfBriefly", 45, {{"Focus", brief}});
  BootBattle();
  const Vector3 origin = rig_->transform()->position();
  struct Row {
    const char* first;
    const char* second;
    float after;  // the second starts after this much of the first
  };
  // The first ends first (the second taking over in the first's hold, or in
  // its approach); the second ends first, inside the first's span.
  const Row rows[] = {{"Cam_OnWolf", "Cam_OnBear", 1.0f},
                      {"Cam_OnBear", "Cam_OnWolf", 0.2f},
                      {"Cam_OnBear", "Cam_OnWolfBriefly", 0.6f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.first) + " then " + r.second);
    Module().SetParentPos(origin);  // each row from the rig's own place
    Frames(1);
    KyrelCmtTimeLineCtrl* a = Play(r.first);
    ASSERT_NE(a, nullptr);
    auto* fa = Cmd<KyrelCmtCameraFocus>(a, "Focus");
    Until(fa, r.after);
    KyrelCmtTimeLineCtrl* b = Play(r.second);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a, b);
    auto* fb = Cmd<KyrelCmtCameraFocus>(b, "Focus");
    ASSERT_TRUE(fa->IsPlaying() && fb->IsPlaying());
    RunOut(a);
    RunOut(b);
    EXPECT_TRUE(Near(rig_->transform()->position(), origin, 1e-5f));
    EXPECT_TRUE(battleCam_->enabled());
  }
}

// Two skills' camera commands of different kinds (or two of one kind) may
// overlap, the second starting a second into the first: whichever ends
// first, the battle camera stays off while the other still steers, and
// after both the rig, the camera within it and the battle camera stand as
// they stood before the first.
TEST_F(CameraCommandsTest, TwoOverlappingCameraCommandsGiveTheWholePoseBackAsBeforeTheFirst) {
  battle::KyrelBattleFormation::SetFormationSize(2, 2, 4.0f);
  auto span = [](const char* type) {
    return json{{"type", type}, {"Start", 0}, {"End", 2}, {"FirstTime", 0.5}, {"ThirdTime", 0.5}};
  };
  json anim = span("KyrelCmtCameraAnim");
  anim["m_kAnimClip"] = {{"name", "Cam_Skill"}, {"length", 1.5}};
  json focus = span("KyrelCmtCameraFocus");
  focus["TargetPos"] = 1;
  json nearFar = span("KyrelCmtCameraNearFar");
  nearFar["Distance"] = 3;
  nearFar["OffsetY"] = 1;
  json turn = span("KyrelCmtCameraRotate");
  turn["RotateType"] = 1;
  turn["m_kRotate"] = {0, 40, 0};
  // Two timelines of each kind, so one kind may overlap itself.
  for (const auto& [kind, cmd] : {std::pair<std::string, json>{"Anim", anim}, {"Focus", focus}, {"Near", nearFar},
                                  {"Turn", turn}})
    for (const char* which : {"1", "2"}) templates_["Cam_" + kind + which] = CommandTimeline("Cam_" + kind + which, 75, {{"Cmd", cmd}});
  BootBattle();
  bear_->transform()->SetLocalScale({2, 2, 2});
  KyrelBattleEngine::PlayerForce = 2;  // the anim mirrors the rig
  const Vector3 rigPos = rig_->transform()->position();
  const Quaternion rigRot = rig_->transform()->localRotation();
  const Vector3 camLocal = cam_->transform()->localPosition();
  const Quaternion camLocalRot = cam_->transform()->localRotation();
  const Vector3 camPos = cam_->transform()->position();
  const Quaternion camRot = cam_->transform()->rotation();
  struct Row {
    const char* first;
    const char* second;
  };
  const Row rows[] = {{"Focus", "Anim"}, {"Anim", "Focus"}, {"Near", "Turn"}, {"Turn", "Near"}, {"Near", "Near"},
                      {"Turn", "Turn"},  {"Focus", "Near"}, {"Near", "Focus"}, {"Focus", "Turn"}, {"Turn", "Focus"},
                      {"Anim", "Near"},  {"Near", "Anim"},  {"Anim", "Turn"},  {"Turn", "Anim"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.first) + " then " + r.second);
    // Each row from the same pose.
    Module().SetParentPos(rigPos);
    Module().SetParentRot(rigRot);
    Module().OnLateUpdate();
    Module().SetPos(camPos);
    Module().SetRot(camRot);
    Frames(1);
    ASSERT_TRUE(Near(cam_->transform()->localPosition(), camLocal, 1e-4f));
    ASSERT_TRUE(battleCam_->enabled());
    KyrelCmtTimeLineCtrl* a = Play(std::string("Cam_") + r.first + "1");
    ASSERT_NE(a, nullptr);
    auto* ca = Cmd<battle::KyrelCmtCameraBase>(a, "Cmd");
    ASSERT_NE(ca, nullptr);
    Until(ca, 1.0f);
    KyrelCmtTimeLineCtrl* b = Play(std::string("Cam_") + r.second + "2");
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a, b);
    auto* cb = Cmd<battle::KyrelCmtCameraBase>(b, "Cmd");
    ASSERT_NE(cb, nullptr);
    Frames(1);
    ASSERT_TRUE(ca->IsPlaying() && cb->IsPlaying());
    RunOut(a);
    ASSERT_TRUE(cb->IsPlaying());
    EXPECT_FALSE(battleCam_->enabled()) << "the second still steers";
    RunOut(b);
    EXPECT_TRUE(battleCam_->enabled());
    EXPECT_TRUE(Module().Enable);
    EXPECT_EQ(Module().CameraAnimId(), 0);
    EXPECT_TRUE(Near(rig_->transform()->position(), rigPos, 1e-4f));
    EXPECT_TRUE(Near(rig_->transform()->localRotation(), rigRot, 1e-5f));
    EXPECT_TRUE(Near(rig_->transform()->localScale(), {1, 1, 1}));
    EXPECT_TRUE(Near(cam_->transform()->localPosition(), camLocal, 1e-4f));
    EXPECT_TRUE(Near(cam_->transform()->localRotation(), camLocalRot, 1e-5f));
  }
}

// A choice past an int (a typo in an authored timeline) is refused as the
// command's bad properties, not wrapped round into another choice.
TEST_F(CameraCommandsTest, AChoicePastAnIntIsTheCommandsBadPropertiesNotAnotherChoice) {
  const json past[] = {json(4294967297ull), json(-4294967295ll), json(1e10), json(18446744073709551615ull)};
  for (std::size_t i = 0; i < std::size(past); ++i)
    templates_["Cam_Focus" + std::to_string(i)] = CommandTimeline(
        "Cam_Focus" + std::to_string(i), 30,
        {{"Focus", {{"type", "KyrelCmtCameraFocus"}, {"Start", 0}, {"End", 0.5}, {"TargetPos", past[i]}}}});
  BootBattle();
  for (std::size_t i = 0; i < std::size(past); ++i) {
    SCOPED_TRACE(past[i].dump());
    KyrelCmtTimeLineCtrl* t = Play("Cam_Focus" + std::to_string(i));
    ASSERT_NE(t, nullptr);
    auto* focus = Cmd<KyrelCmtCameraFocus>(t, "Focus");
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->TargetPos, KyrelCmtCameraFocus::CameraTargetPos::SELF);
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, "bad properties for 'KyrelCmtCameraFocus': \"TargetPos\" is past "
                                                      "the range of its integer: " + past[i].dump()));
    RunOut(t);
  }
}

// The target stands where no number is, or at an infinity, in the frame the
// focus plays (the battle script's slip), and is back the next frame: the
// rig is never put at no number, and comes back exactly where it stood.
TEST_F(CameraCommandsTest, AFocusOnATargetStandingAtNoNumberLeavesTheRigWhereItStands) {
  templates_["Cam_Focus"] = CommandTimeline(
      "Cam_Focus", 75,
      {{"Focus", {{"type", "KyrelCmtCameraFocus"}, {"Start", 0}, {"End", 2}, {"FirstTime", 0.5}, {"ThirdTime", 0.5},
                  {"TargetPos", 1}}}});
  BootBattle();
  const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
  for (const Vector3& lost : {Vector3(nan, 0, 0), Vector3(0, inf, 0), Vector3(0, 0, -inf)}) {
    SCOPED_TRACE(testing::Message() << lost.x << "," << lost.y << "," << lost.z);
    const Vector3 origin = rig_->transform()->position();
    const Vector3 home = wolf_->transform()->position();
    wolf_->transform()->SetPosition(lost);
    KyrelCmtTimeLineCtrl* t = Play("Cam_Focus");
    ASSERT_NE(t, nullptr);
    auto* focus = Cmd<KyrelCmtCameraFocus>(t, "Focus");
    ASSERT_NE(focus, nullptr);
    Frames(1);
    wolf_->transform()->SetPosition(home);
    for (int i = 0; i < 400 && t->IsPlaying(); ++i) {
      Frames(1);
      ASSERT_TRUE(engine::Finite(rig_->transform()->position())) << "frame " << i;
      ASSERT_TRUE(engine::Finite(Module().ParentPos())) << "frame " << i;
    }
    RunOut(t);
    EXPECT_TRUE(Near(rig_->transform()->position(), origin, 1e-6f));
    EXPECT_TRUE(battleCam_->enabled());
  }
}

TEST_F(CameraCommandsTest, TheRotateExampleTurnsHoldsReturnsAndStopRestoresExactly) {
  // To (0, 90, 0), turn 0.5 s, return 0.5 s, span 0 to 2, in place.
  templates_["Cam_Rotate"] = CommandTimeline(
      "Cam_Rotate", 75,
      {{"Turn", {{"type", "KyrelCmtCameraRotate"}, {"Start", 0}, {"End", 2}, {"FirstTime", 0.5}, {"ThirdTime", 0.5},
                 {"RotateType", 0}, {"m_kRotate", {0, 90, 0}}, {"m_eRotationAxis", 0}}}});
  BootBattle();
  const Vector3 pos = cam_->transform()->position();
  const Quaternion rot = cam_->transform()->rotation();
  KyrelCmtTimeLineCtrl* t = Play("Cam_Rotate");
  auto* turn = Cmd<KyrelCmtCameraRotate>(t, "Turn");
  ASSERT_NE(turn, nullptr);
  Until(turn, 0.6f);
  Frames(1);
  EXPECT_TRUE(Near(cam_->transform()->rotation(), engine::Euler(0, 90, 0)));
  EXPECT_TRUE(Near(cam_->transform()->position(), pos));
  Until(turn, 1.95f);
  EXPECT_FALSE(Near(cam_->transform()->rotation(), engine::Euler(0, 90, 0)));
  RunOut(t);
  EXPECT_TRUE(Near(cam_->transform()->rotation(), rot, 1e-6f));
  EXPECT_TRUE(Near(cam_->transform()->position(), pos, 1e-5f));
  EXPECT_TRUE(battleCam_->enabled());
}

TEST_F(CameraCommandsTest, RotateByTurnsAboutTheWorldAxesAndAnOrbitFacesItsPivot) {
  templates_["Cam_Orbit"] = CommandTimeline(
      "Cam_Orbit", 75,
      {{"By", {{"type", "KyrelCmtCameraRotate"}, {"Start", 0}, {"End", 2}, {"FirstTime", 0}, {"ThirdTime", 0},
               {"RotateType", 1}, {"m_kRotate", {0, 40, 0}}, {"m_eRotationAxis", 2}, {"m_eEffectNode", 1}}}});
  BootBattle();
  const Quaternion start = Module().Rot();
  KyrelCmtTimeLineCtrl* t = Play("Cam_Orbit");
  auto* by = Cmd<KyrelCmtCameraRotate>(t, "By");
  ASSERT_NE(by, nullptr);
  Until(by, 0.5f);
  EXPECT_TRUE(Near(by->TargetRot(), engine::Euler(0, 40, 0) * start));
  // The orbit keeps the radius measured at Play and faces the target's body.
  const Vector3 pivot = wolf_->transform()->Find("Body")->position();
  EXPECT_NEAR(glm::length(Module().Pos() - pivot), by->Radius(), 1e-3f);
  const Vector3 facing = Module().Rot() * engine::vec::forward;
  EXPECT_TRUE(Near(facing, glm::normalize(pivot - Module().Pos()), 1e-3f));
  RunOut(t);
}

// Actors are pooled: an orbit whose pivot actor goes back to its pool
// mid-span orbits it no longer; the camera stays where the orbit left it
// rather than follow the object through its pool and on to its next use,
// and the stop still gives the pose back.
TEST_F(CameraCommandsTest, AnOrbitWhosePivotActorGoesBackToItsPoolLetsItGo) {
  templates_["Cam_OrbitLong"] = CommandTimeline(
      "Cam_OrbitLong", 75,
      {{"By", {{"type", "KyrelCmtCameraRotate"}, {"Start", 0}, {"End", 2}, {"FirstTime", 0.2}, {"ThirdTime", 0},
               {"RotateType", 1}, {"m_kRotate", {0, 40, 0}}, {"m_eRotationAxis", 2}, {"m_eEffectNode", 1}}}});
  BootBattle();
  const Vector3 camPos = cam_->transform()->position();
  KyrelCmtTimeLineCtrl* t = Play("Cam_OrbitLong");
  auto* by = Cmd<KyrelCmtCameraRotate>(t, "By");
  ASSERT_NE(by, nullptr);
  Until(by, 0.5f);
  ASSERT_TRUE(by->IsPlaying());
  const Vector3 held = Module().Pos();
  const Quaternion heldRot = Module().Rot();
  wolf_->Release();
  Frames(1);
  KyrelActorCtrl* again = Actor("Monster_Wolf", 3, 2, "Wolf");
  ASSERT_EQ(again, wolf_) << "the pool hands the same object out again";
  again->transform()->SetPosition({-20, 0, 30});
  Frames(3);
  ASSERT_TRUE(by->IsPlaying());
  EXPECT_TRUE(Near(Module().Pos(), held, 1e-3f)) << "the orbit follows its actor's next use";
  EXPECT_TRUE(Near(Module().Rot(), heldRot, 1e-5f));
  RunOut(t);
  EXPECT_TRUE(Near(cam_->transform()->position(), camPos, 1e-4f));
}

TEST_F(CameraCommandsTest, NearFarMovesTheCameraToItsGoalAndBack) {
  templates_["Cam_Near"] = CommandTimeline(
      "Cam_Near", 75,
      {{"Near", {{"type", "KyrelCmtCameraNearFar"}, {"Start", 0}, {"End", 2}, {"FirstTime", 0.5}, {"ThirdTime", 0.5},
                 {"Distance", 3}, {"OffsetY", 1}}}});
  BootBattle();
  const Vector3 pos = cam_->transform()->position();
  const Quaternion rot = cam_->transform()->rotation();
  const float mid = (cam_->transform()->InverseTransformPoint(bear_->transform()->position()).x +
                     cam_->transform()->InverseTransformPoint(wolf_->transform()->position()).x) * 0.5f;
  KyrelCmtTimeLineCtrl* t = Play("Cam_Near");
  auto* nf = Cmd<KyrelCmtCameraNearFar>(t, "Near");
  ASSERT_NE(nf, nullptr);
  Until(nf, 1.0f);
  Frames(1);
  EXPECT_TRUE(Near(cam_->transform()->position(), pos + rot * Vector3(mid, 1, 3), 1e-3f));
  EXPECT_TRUE(Near(cam_->transform()->rotation(), rot));
  RunOut(t);
  EXPECT_TRUE(Near(cam_->transform()->position(), pos, 1e-5f));
}

TEST_F(CameraCommandsTest, FollowAimsTheBattleCameraAtTheOwnerThenAtTheSelfRangedView) {
  templates_["Cam_Follow"] = CommandTimeline(
      "Cam_Follow", 45, {{"Follow", {{"type", "KyrelCmtCameraFollow"}, {"Start", 0}, {"End", 1}}}});
  BootBattle();
  KyrelCmtTimeLineCtrl* t = Play("Cam_Follow");
  Frames(4);
  EXPECT_EQ(battleCam_->Target(), bear_->transform());
  // Paused, another look target, resumed: the owner again.
  KyrelBattleEngine::Pause(true);
  KyrelBattleEngine::CameraLookAtPos(1, false);
  KyrelBattleEngine::Pause(false);
  EXPECT_EQ(battleCam_->Target(), bear_->transform());
  RunOut(t);
  EXPECT_EQ(battleCam_->Target(), GameObject::Find("BattleCamera/Node3_SelfRangeAttack")->transform());
}

// A timeline that goes while its follow plays (the battle script gives its
// resource back, or its object is destroyed) lets the owner go as its stop
// would: the battle camera turns to the self side's ranged view, and no
// longer follows that actor for the rest of the battle.
TEST_F(CameraCommandsTest, AFollowWhoseTimelineGoesMidSpanLetsTheOwnerGo) {
  const json follow = {{"type", "KyrelCmtCameraFollow"}, {"Start", 0}, {"End", 2}};
  templates_["Cam_FollowReleased"] = CommandTimeline("Cam_FollowReleased", 75, {{"Follow", follow}});
  templates_["Cam_FollowDestroyed"] = CommandTimeline("Cam_FollowDestroyed", 75, {{"Follow", follow}});
  BootBattle();
  const engine::Transform* ranged = GameObject::Find("BattleCamera/Node3_SelfRangeAttack")->transform();
  for (const char* name : {"Cam_FollowReleased", "Cam_FollowDestroyed"}) {
    KyrelBattleEngine::CameraLookAtPos(1, false);
    KyrelCmtTimeLineCtrl* t = Play(name);
    ASSERT_NE(t, nullptr) << name;
    Frames(4);
    ASSERT_TRUE(Cmd<battle::KyrelCmtCameraFollow>(t, "Follow")->IsPlaying()) << name;
    ASSERT_EQ(battleCam_->Target(), bear_->transform()) << name;
    engine::LogCapture log;
    if (std::string(name) == "Cam_FollowReleased") {
      assets::ResourceManager::ReleaseResource(name);
    } else {
      engine::Object::Destroy(t->gameObject());
    }
    Frames(2);
    EXPECT_EQ(battleCam_->Target(), ranged) << name;
    EXPECT_EQ(log.Count(engine::LogType::Error), 0u) << name;
  }
}

// Two skills whose timelines overlap may each follow their owner: the one to
// end first (run out or gone with its timeline) leaves the camera on the
// owner of the other still following, and only the last to end turns it to
// the self side's ranged view.
TEST_F(CameraCommandsTest, OfTwoOverlappingFollowsTheCameraKeepsFollowingUntilTheLastEnds) {
  struct Row {
    float bearEnd, wolfEnd;  // the follows' ends; the bear's begins first
    bool destroyFirst;       // the first to end goes with its timeline
  };
  const std::vector<Row> rows = {
      {2.0f, 0.5f, false},  // the later follow ends first
      {0.5f, 2.0f, false},  // the earlier follow ends first
      {2.0f, 0.5f, true},
      {0.5f, 2.0f, true},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string n = std::to_string(i);
    // Each timeline lasts a little past its follow's end.
    const auto add = [&](const std::string& name, float end) {
      templates_[name] = CommandTimeline(name, static_cast<int>(end * 30.0f) + 5,
                                         {{"Follow", {{"type", "KyrelCmtCameraFollow"}, {"Start", 0}, {"End", end}}}});
    };
    add("Cam_FollowBear" + n, rows[i].bearEnd);
    add("Cam_FollowWolf" + n, rows[i].wolfEnd);
  }
  BootBattle();
  const engine::Transform* ranged = GameObject::Find("BattleCamera/Node3_SelfRangeAttack")->transform();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const std::string n = std::to_string(i);
    SCOPED_TRACE("row " + n);
    KyrelCmtTimeLineCtrl* b = Play("Cam_FollowBear" + n);
    ASSERT_NE(b, nullptr);
    Frames(4);
    KyrelCmtTimeLineCtrl* w = KyrelBattleEngine::PlayTimeLine("Cam_FollowWolf" + n, wolf_->gameObject(),
                                                              bear_->gameObject(), battle::PlayTimeLineMode::DEFAULT_MODE,
                                                              false, battle::CameraAnimMode::PLAY);
    ASSERT_NE(w, nullptr);
    Frames(4);
    ASSERT_EQ(battleCam_->Target(), wolf_->transform());
    const bool wolfFirst = r.wolfEnd < r.bearEnd;
    KyrelCmtTimeLineCtrl* first = wolfFirst ? w : b;
    KyrelCmtTimeLineCtrl* last = wolfFirst ? b : w;
    const engine::Transform* stays = wolfFirst ? bear_->transform() : wolf_->transform();
    if (r.destroyFirst) {
      engine::Object::Destroy(first->gameObject());
      Frames(2);
    } else {
      RunOut(first);
    }
    ASSERT_TRUE(last->IsPlaying());
    EXPECT_EQ(battleCam_->Target(), stays) << "the camera left a follow still playing";
    RunOut(last);
    EXPECT_EQ(battleCam_->Target(), ranged);
  }
}

// The battle's turn flow plays the next actor's skill when a timeline ends:
// one that goes mid-follow calls back with its follow let go already, so
// that the next skill's follow keeps the camera on its own actor.
TEST_F(CameraCommandsTest, ATimelineGoneMidFollowCallsBackWithTheCameraFree) {
  const json follow = {{"type", "KyrelCmtCameraFollow"}, {"Start", 0}, {"End", 2}};
  templates_["Cam_FollowGone"] = CommandTimeline("Cam_FollowGone", 75, {{"Follow", follow}});
  templates_["Cam_FollowNext"] = CommandTimeline("Cam_FollowNext", 75, {{"Follow", follow}});
  BootBattle();
  KyrelCmtTimeLineCtrl* t = Play("Cam_FollowGone");
  ASSERT_NE(t, nullptr);
  Frames(4);
  ASSERT_EQ(battleCam_->Target(), bear_->transform());
  int calls = 0;
  KyrelCmtTimeLineCtrl* next = nullptr;
  t->CompleteCallFunc = [&] {
    ++calls;
    next = KyrelBattleEngine::PlayTimeLine("Cam_FollowNext", wolf_->gameObject(), bear_->gameObject(),
                                           battle::PlayTimeLineMode::DEFAULT_MODE, false,
                                           battle::CameraAnimMode::PLAY);
  };
  engine::Object::Destroy(t->gameObject());
  Frames(2);
  ASSERT_EQ(calls, 1) << "nobody hears the end of the timeline that went";
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(battleCam_->Target(), wolf_->transform()) << "the gone follow took the camera off the next one";
  RunOut(next);
  EXPECT_EQ(calls, 1);
}

// Actors are pooled: one that goes back to its pool mid-follow (fallen, its
// side changed) and is handed out again to another slot is another actor.
// The follow lets its owner go as its stop would, rather than keep the
// battle camera on the object through its pool and on to its next use.
TEST_F(CameraCommandsTest, AFollowWhoseOwnerGoesBackToItsPoolLetsItGo) {
  templates_["Cam_FollowLong"] = CommandTimeline(
      "Cam_FollowLong", 75, {{"Follow", {{"type", "KyrelCmtCameraFollow"}, {"Start", 0}, {"End", 2}}}});
  BootBattle();
  const engine::Transform* ranged = GameObject::Find("BattleCamera/Node3_SelfRangeAttack")->transform();
  // Frames between the release and the next use of the object.
  for (int gap : {2, 0}) {
    KyrelCmtTimeLineCtrl* t = Play("Cam_FollowLong");
    ASSERT_NE(t, nullptr);
    Frames(4);
    ASSERT_EQ(battleCam_->Target(), bear_->transform()) << gap;
    bear_->Release();
    Frames(gap);
    EXPECT_EQ(battleCam_->Target(), ranged) << gap << ": the camera follows an actor back in its pool";
    KyrelActorCtrl* again = Actor("Monster_Bear", 3, 2, "Bear");
    ASSERT_EQ(again, bear_) << gap << ": the pool hands the same object out again";
    Frames(2);
    EXPECT_EQ(battleCam_->Target(), ranged) << gap << ": the camera follows the actor's next use";
    KyrelBattleEngine::Pause(true);
    KyrelBattleEngine::Pause(false);
    EXPECT_EQ(battleCam_->Target(), ranged) << gap << ": the resume aims at the actor's next use";
    RunOut(t);
    EXPECT_EQ(battleCam_->Target(), ranged) << gap;
  }
  // The next use's own timeline follows it.
  KyrelCmtTimeLineCtrl* t = Play("Cam_FollowLong");
  Frames(4);
  EXPECT_EQ(battleCam_->Target(), bear_->transform());
  RunOut(t);
}

// The scripts' look at an actor (KyrelBattleEngine.CameraLookAtActor) ends
// when the actor goes back to its pool: the camera goes to the self side's
// ranged view, as a follow's does, rather than frame the object in its pool
// and then its next use. A look that has moved on to another actor stays.
TEST_F(CameraCommandsTest, ALookAtAnActorThatGoesBackToItsPoolLetsItGo) {
  BootBattle();
  const engine::Transform* ranged = GameObject::Find("BattleCamera/Node3_SelfRangeAttack")->transform();
  // Frames between the release and the next use of the object.
  for (int gap : {2, 0}) {
    KyrelBattleEngine::CameraLookAtActor(bear_, false);
    KyrelBattleEngine::CameraLookAtActor(bear_, false);  // asked twice, as scripts do
    Frames(2);
    ASSERT_EQ(battleCam_->Target(), bear_->transform()) << gap;
    bear_->Release();
    Frames(gap);
    EXPECT_EQ(battleCam_->Target(), ranged) << gap << ": the camera frames an actor back in its pool";
    KyrelActorCtrl* again = Actor("Monster_Bear", 3, 2, "Bear");
    ASSERT_EQ(again, bear_) << gap << ": the pool hands the same object out again";
    Frames(2);
    EXPECT_EQ(battleCam_->Target(), ranged) << gap << ": the camera frames the actor's next use";
  }
  KyrelBattleEngine::CameraLookAtActor(bear_, false);
  KyrelBattleEngine::CameraLookAtActor(wolf_, false);
  bear_->Release();
  Frames(1);
  EXPECT_EQ(battleCam_->Target(), wolf_->transform());
}

TEST_F(CameraCommandsTest, TheCameraAnimationHoldsTheCameraAndGivesTheRigAndItsOwnFieldOfViewBack) {
  battle::KyrelBattleFormation::SetFormationSize(2, 2, 4.0f);
  templates_["Cam_Anim"] = CommandTimeline(
      "Cam_Anim", 75,
      {{"Anim", {{"type", "KyrelCmtCameraAnim"}, {"Start", 0}, {"End", 2}, {"FirstTime", 0.5}, {"ThirdTime", 0.5},
                 {"StartPos", 0}, {"MirrorCamera", true}, {"m_kAnimClip", {{"name", "Cam_Skill"}, {"length", 1.5}}}}}});
  BootBattle();
  bear_->transform()->SetLocalScale({2, 2, 2});
  KyrelBattleEngine::PlayerForce = 2;  // the bear (force 1) stands on the other side
  const Vector3 rigPos = rig_->transform()->position();
  const Quaternion rigRot = rig_->transform()->localRotation();
  const Vector3 camPos = cam_->transform()->position();
  cam_->fieldOfView = 45.0f;
  KyrelCmtTimeLineCtrl* t = Play("Cam_Anim");
  auto* anim = Cmd<KyrelCmtCameraAnim>(t, "Anim");
  ASSERT_NE(anim, nullptr);
  Until(anim, 0.25f);
  ASSERT_TRUE(anim->IsPlaying());
  EXPECT_FALSE(Module().Enable);
  EXPECT_FALSE(battleCam_->enabled());
  EXPECT_TRUE(Near(rig_->transform()->localScale(), {-2, 2, 2}));
  EXPECT_TRUE(Near(rig_->transform()->position(), bear_->transform()->position()));
  ASSERT_NE(anim->CameraAnimation(), nullptr);
  EXPECT_TRUE(anim->CameraAnimation()->IsPlaying("CameraAnim"));
  // The middle phase carries the rig toward the wolf, short of the default distance.
  Until(anim, 1.45f);
  const float dist = glm::length(rig_->transform()->position() - wolf_->transform()->position());
  EXPECT_GT(dist, 4.0f);
  EXPECT_LT(dist, glm::length(bear_->transform()->position() - wolf_->transform()->position()) - 1.0f);
  cam_->fieldOfView = 80.0f;  // what a clip may leave behind
  RunOut(t);
  EXPECT_TRUE(Module().Enable);
  EXPECT_TRUE(battleCam_->enabled());
  EXPECT_EQ(anim->CameraAnimation()->GetState("CameraAnim"), nullptr);
  EXPECT_TRUE(Near(rig_->transform()->localScale(), {1, 1, 1}));
  EXPECT_TRUE(Near(rig_->transform()->position(), rigPos, 1e-5f));
  EXPECT_TRUE(Near(rig_->transform()->localRotation(), rigRot, 1e-6f));
  EXPECT_TRUE(Near(cam_->transform()->position(), camPos, 1e-4f));
  EXPECT_FLOAT_EQ(cam_->fieldOfView, 45.0f);
}

// A timeline destroyed while one of its camera commands steers gives the
// camera back as its stop would: the module composes the camera
// again, the battle camera steers again and the rig stands where it stood.
TEST_F(CameraCommandsTest, ACameraCommandDestroyedWhilePlayingGivesTheCameraBack) {
  battle::KyrelBattleFormation::SetFormationSize(2, 2, 4.0f);
  AddOneCommandTimelines("Cam_Gone");
  BootBattle();
  bear_->transform()->SetLocalScale({2, 2, 2});
  KyrelBattleEngine::PlayerForce = 2;
  const Vector3 rigPos = rig_->transform()->position();
  const Quaternion rigRot = rig_->transform()->localRotation();
  const Vector3 camPos = cam_->transform()->position();
  const Quaternion camRot = cam_->transform()->rotation();
  for (const char* name : {"Cam_GoneAnim", "Cam_GoneFocus", "Cam_GoneNear", "Cam_GoneTurn"}) {
    KyrelCmtTimeLineCtrl* t = Play(name);
    ASSERT_NE(t, nullptr) << name;
    auto* cmd = Cmd<battle::KyrelCmtCameraBase>(t, "Cmd");
    ASSERT_NE(cmd, nullptr) << name;
    Until(cmd, 1.0f);
    ASSERT_TRUE(cmd->IsPlaying()) << name;
    ASSERT_FALSE(battleCam_->enabled()) << name;
    engine::Object::Destroy(t->gameObject());
    Frames(2);  // gone at the frame's end; the module writes the restored rig in the next
    EXPECT_TRUE(Module().Enable) << name;
    EXPECT_EQ(Module().CameraAnimId(), 0) << name;
    EXPECT_TRUE(battleCam_->enabled()) << name;
    EXPECT_TRUE(Near(rig_->transform()->localScale(), {1, 1, 1})) << name;
    EXPECT_TRUE(Near(rig_->transform()->position(), rigPos, 1e-5f)) << name;
    EXPECT_TRUE(Near(rig_->transform()->localRotation(), rigRot, 1e-6f)) << name;
    EXPECT_TRUE(Near(cam_->transform()->position(), camPos, 1e-4f)) << name;
    EXPECT_TRUE(Near(cam_->transform()->rotation(), camRot, 1e-5f)) << name;
  }
}

// The battle may leave for the town while a skill's camera command steers
// (the scripts switch the scene; the timeline, kept across scenes under the
// skill root, runs on): the battle's camera goes with its scene, and the
// command's end gives the camera module back to the town's camera without
// putting the battle's rig pose onto the town's rig.
TEST_F(CameraCommandsTest, ACameraCommandStillPlayingAtASceneSwitchLeavesTheNextScenesCameraAlone) {
  battle::KyrelBattleFormation::SetFormationSize(2, 2, 4.0f);
  AddOneCommandTimelines("Cam_Left");
  BootBattle();
  bear_->transform()->SetLocalScale({2, 2, 2});
  KyrelBattleEngine::PlayerForce = 2;
  RegisterTheTown();
  json battleTree = camera_test::BattleSceneTree();
  battleTree["children"].push_back({{"name", "Node3_SelfRangeAttack"}, {"position", {0, 2, -4}}});
  engine::SceneManager::RegisterScene("Battle", [battleTree] {
    engine::Object::Instantiate(engine::Template(battleTree))->SetName("BattleCamera");
  });
  for (const char* name : {"Cam_LeftFocus", "Cam_LeftNear", "Cam_LeftTurn", "Cam_LeftAnim"}) {
    if (!engine::GameObject::Find("BattleCamera")) {
      engine::SceneManager::LoadScene("Battle");
      Frames(2);
      ASSERT_NE(KyrelBattleEngine::GetBattleCameraRoot(), nullptr) << name;
      ASSERT_TRUE(Module().GetCamera()->GetComponent<camera::BattleCamera>()) << name;
    }
    KyrelCmtTimeLineCtrl* t = Play(name);
    ASSERT_NE(t, nullptr) << name;
    auto* cmd = Cmd<battle::KyrelCmtCameraBase>(t, "Cmd");
    ASSERT_NE(cmd, nullptr) << name;
    Until(cmd, 1.0f);
    ASSERT_TRUE(cmd->IsPlaying()) << name;
    engine::SceneManager::LoadScene("Town");
    Frames(2);
    engine::Camera* townCam = Module().GetCamera();
    ASSERT_NE(townCam, nullptr) << name;
    ASSERT_EQ(townCam->gameObject()->name(), "Camera") << name;
    ASSERT_EQ(townCam->GetComponent<camera::BattleCamera>(), nullptr) << name;
    RunOut(t);
    Frames(1);
    EXPECT_TRUE(Module().Enable) << name;
    EXPECT_EQ(Module().CameraAnimId(), 0) << name;
    engine::Transform* rig = townCam->transform()->parent();
    ASSERT_NE(rig, nullptr) << name;
    EXPECT_TRUE(Near(rig->position(), {40, 3, 40}, 1e-5f)) << name;
    EXPECT_TRUE(Near(rig->localScale(), {1, 1, 1})) << name;
    EXPECT_TRUE(Near(rig->localRotation(), engine::kIdentity, 1e-6f)) << name;
    EXPECT_TRUE(Near(townCam->transform()->localPosition(), {0, 2, -6}, 1e-4f)) << name;
    EXPECT_TRUE(Near(townCam->transform()->localRotation(), engine::kIdentity, 1e-5f)) << name;
    // The module composes the town's camera again: a pose it is given shows.
    Module().SetPos({41, 6, 30});
    Frames(1);
    EXPECT_TRUE(Near(townCam->transform()->position(), {41, 6, 30}, 1e-4f)) << name;
    Module().SetPos(rig->position() + Vector3(0, 2, -6));
    Frames(1);
  }
}

// A battle left for the next battle while a camera command still steers:
// a pause and a resume in the rest of its span hand nothing over on the next
// battle's camera, whose battle camera goes on steering after the stop.
TEST_F(CameraCommandsTest, APauseOfACameraCommandLeftByItsSceneLeavesTheNextBattlesCameraSteering) {
  AddOneCommandTimelines("Cam_Next");
  BootBattle();
  json battleTree = camera_test::BattleSceneTree();
  battleTree["children"].push_back({{"name", "Node3_SelfRangeAttack"}, {"position", {0, 2, -4}}});
  engine::SceneManager::RegisterScene("Battle", [battleTree] {
    engine::Object::Instantiate(engine::Template(battleTree))->SetName("BattleCamera");
  });
  for (const char* name : {"Cam_NextFocus", "Cam_NextNear", "Cam_NextTurn", "Cam_NextAnim"}) {
    KyrelCmtTimeLineCtrl* t = Play(name);
    ASSERT_NE(t, nullptr) << name;
    auto* cmd = Cmd<battle::KyrelCmtCameraBase>(t, "Cmd");
    ASSERT_NE(cmd, nullptr) << name;
    Until(cmd, 0.7f);
    ASSERT_TRUE(cmd->IsPlaying()) << name;
    engine::SceneManager::LoadScene("Battle");
    Frames(2);
    engine::Camera* next = Module().GetCamera();
    ASSERT_NE(next, nullptr) << name;
    auto* nextBattleCam = next->GetComponent<camera::BattleCamera>();
    ASSERT_NE(nextBattleCam, nullptr) << name;
    ASSERT_TRUE(nextBattleCam->enabled()) << name;
    KyrelBattleEngine::Pause(true);
    Frames(2);
    KyrelBattleEngine::Pause(false);
    EXPECT_TRUE(nextBattleCam->enabled()) << name;
    RunOut(t);
    EXPECT_TRUE(nextBattleCam->enabled()) << name;
    EXPECT_TRUE(Module().Enable) << name;
  }
}

// A camera clip with keyframed curves really moves the camera: within the
// rig that the command placed at the owner's formation centre, the camera
// node stands each frame at the clip's pose for the clip's time (linear
// between position keys, spherical between rotation keys), holds the last
// key once the clip has run out, and is given back at the stop.
TEST_F(CameraCommandsTest, ACameraClipsCurvesMoveTheCameraWithinThePlacedRig) {
  battle::KyrelBattleFormation::SetFormationSize(2, 2, 4.0f);
  battle::KyrelBattleFormation::SetFormationPos(1, 1, -4, 0, -2);
  battle::KyrelBattleFormation::SetFormationPos(1, 2, -4, 0, 2);
  json clip = {{"name", "Cam_Pan"},
               {"length", 1.0},
               {"wrapMode", 8},
               {"curves",
                {{{"path", ""},
                  {"position", {{{"time", 0}, {"value", {0, 3, -6}}}, {{"time", 1}, {"value", {2, 6, -12}}}}},
                  {"rotation", {{{"time", 0}, {"value", {10, 0, 0}}}, {{"time", 1}, {"value", {30, 40, 0}}}}}}}}};
  templates_["Cam_Clip"] = CommandTimeline(
      "Cam_Clip", 60,
      {{"Anim", {{"type", "KyrelCmtCameraAnim"}, {"Start", 0}, {"End", 1.5}, {"StartPos", 2}, {"m_kAnimClip", clip}}}});
  BootBattle();
  const Vector3 camLocal = cam_->transform()->localPosition();
  const Quaternion camRot = cam_->transform()->localRotation();
  KyrelCmtTimeLineCtrl* t = Play("Cam_Clip");
  auto* anim = Cmd<KyrelCmtCameraAnim>(t, "Anim");
  ASSERT_NE(anim, nullptr);
  ASSERT_NE(anim->CameraAnimation(), nullptr);
  const engine::AnimationState* state = anim->CameraAnimation()->GetState("CameraAnim");
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->clip->curves.size(), 1u);
  const Vector3 centre(-4, 0, 0);
  for (int i = 0; i < 80; ++i) {
    Frames(1);
    const float s = std::min(state->time, 1.0f);
    SCOPED_TRACE("clip time " + std::to_string(s));
    const Vector3 local = engine::LerpUnclamped(Vector3(0, 3, -6), Vector3(2, 6, -12), s);
    EXPECT_TRUE(Near(cam_->transform()->localPosition(), local, 1e-4f));
    EXPECT_TRUE(Near(cam_->transform()->localRotation(),
                     engine::Slerp(engine::Euler(10, 0, 0), engine::Euler(30, 40, 0), s), 1e-5f));
    // The rig stands at the formation centre: the clip moves the camera in the world.
    EXPECT_TRUE(Near(rig_->transform()->position(), centre, 1e-5f));
    EXPECT_TRUE(Near(cam_->transform()->position(), rig_->transform()->TransformPoint(local), 1e-4f));
  }
  EXPECT_GE(state->time, 1.0f);
  EXPECT_TRUE(Near(cam_->transform()->localPosition(), {2, 6, -12}, 1e-5f));
  RunOut(t);
  EXPECT_TRUE(Near(cam_->transform()->localPosition(), camLocal, 1e-4f));
  EXPECT_TRUE(Near(cam_->transform()->localRotation(), camRot, 1e-5f));
}

TEST_F(CameraCommandsTest, UnderSkipTheCameraAnimationTouchesNothing) {
  templates_["Cam_Anim"] = CommandTimeline(
      "Cam_Anim", 45,
      {{"Anim", {{"type", "KyrelCmtCameraAnim"}, {"Start", 0}, {"End", 1}, {"StartPos", 1},
                 {"m_kAnimClip", {{"name", "Cam_Skill"}, {"length", 1}}}}}});
  BootBattle();
  const Vector3 rigPos = rig_->transform()->position();
  KyrelCmtTimeLineCtrl* t = KyrelBattleEngine::PlayTimeLine("Cam_Anim", bear_->gameObject(), wolf_->gameObject(),
                                                            PlayTimeLineMode::DEFAULT_MODE, false, CameraAnimMode::SKIP);
  auto* anim = Cmd<KyrelCmtCameraAnim>(t, "Anim");
  ASSERT_NE(anim, nullptr);
  for (int i = 0; i < 20; ++i) {
    Frames(1);
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_TRUE(Module().Enable);
    EXPECT_TRUE(battleCam_->enabled());
  }
  RunOut(t);
  EXPECT_TRUE(Near(rig_->transform()->position(), rigPos));
  EXPECT_EQ(Module().CameraAnimId(), 0);
}

// ---- faults ----------------------------------------------------------------------

TEST_F(CameraCommandsTest, AStopOfACommandThatNeverPlayedRestoresNothing) {
  // Start and End on the same frame: the timeline stops each of them on that
  // frame without ever playing it.
  auto zero = [](const char* type) { return json{{"type", type}, {"Start", 0.5}, {"End", 0.5}}; };
  json rotate = zero("KyrelCmtCameraRotate");
  rotate["m_kRotate"] = {0, 90, 0};
  templates_["Cam_Zero"] = CommandTimeline(
      "Cam_Zero", 30,
      {{"Focus", zero("KyrelCmtCameraFocus")}, {"Near", zero("KyrelCmtCameraNearFar")}, {"Turn", rotate},
       {"Follow", zero("KyrelCmtCameraFollow")},
       {"Anim", [&] {
          json a = zero("KyrelCmtCameraAnim");
          a["m_kAnimClip"] = {{"name", "Cam_Skill"}, {"length", 1}};
          return a;
        }()}});
  BootBattle();
  battleCam_->SetEnabled(false);  // another part of the battle holds the camera
  KyrelBattleEngine::CameraLookAtPos(1, true);
  engine::Transform* look = battleCam_->Target();
  const Vector3 rigPos = rig_->transform()->position();
  const Vector3 camPos = cam_->transform()->position();
  const Quaternion camRot = cam_->transform()->rotation();
  KyrelCmtTimeLineCtrl* t = Play("Cam_Zero");
  ASSERT_NE(t, nullptr);
  RunOut(t);
  EXPECT_TRUE(Near(rig_->transform()->position(), rigPos, 1e-6f));
  EXPECT_TRUE(Near(cam_->transform()->position(), camPos, 1e-6f));
  EXPECT_TRUE(Near(cam_->transform()->rotation(), camRot, 1e-6f));
  EXPECT_FALSE(battleCam_->enabled());
  EXPECT_EQ(battleCam_->Target(), look);
  EXPECT_TRUE(Module().Enable);
}

TEST_F(CameraCommandsTest, ALoopingRePlayStartsItsPhasesAgain) {
  // Frames 0 to 15 of a section looping 0..20: the focus plays on each pass.
  templates_["Cam_Loop"] = CommandTimeline(
      "Cam_Loop", 90,
      {{"Focus", {{"type", "KyrelCmtCameraFocus"}, {"Start", 0}, {"End", 0.5}, {"FirstTime", 0.2}, {"ThirdTime", 0.1},
                  {"TargetPos", 1}}}},
      {{"IsLoop", true}, {"LoopStart", 0}, {"LoopEnd", 20}});
  BootBattle();
  const Vector3 origin = rig_->transform()->position();
  KyrelCmtTimeLineCtrl* t = Play("Cam_Loop");
  auto* focus = Cmd<KyrelCmtCameraFocus>(t, "Focus");
  ASSERT_NE(focus, nullptr);
  // Through the first pass to its stop.
  for (int i = 0; i < 200 && !focus->IsPlaying(); ++i) Frames(1);
  for (int i = 0; i < 200 && focus->IsPlaying(); ++i) Frames(1);
  ASSERT_FALSE(focus->IsPlaying());
  EXPECT_TRUE(Near(Module().ParentPos(), origin, 1e-6f));
  // The second pass: its time counts from 0, so it approaches and holds again.
  for (int i = 0; i < 200 && !focus->IsPlaying(); ++i) Frames(1);
  ASSERT_TRUE(focus->IsPlaying());
  EXPECT_LT(focus->ElapsedTime(), 0.05f);
  Until(focus, 0.3f);
  EXPECT_TRUE(Near(rig_->transform()->position(), wolf_->transform()->position()));
  t->StopLoop();
  RunOut(t);
  EXPECT_TRUE(Near(rig_->transform()->position(), origin, 1e-6f));
}

}  // namespace
}  // namespace battle_test

namespace battle_test {
namespace {

TEST_F(CameraCommandsTest, APauseFreezesTheApproachHandsTheCameraOverAndAStopWhilePausedRestores) {
  templates_["Cam_Focus"] = CommandTimeline(
      "Cam_Focus", 100,
      {{"Focus", {{"type", "KyrelCmtCameraFocus"}, {"Start", 0}, {"End", 3}, {"FirstTime", 1}, {"ThirdTime", 0.5},
                  {"TargetPos", 1}}}});
  BootBattle();
  const Vector3 origin = rig_->transform()->position();
  KyrelCmtTimeLineCtrl* t = Play("Cam_Focus");
  auto* focus = Cmd<KyrelCmtCameraFocus>(t, "Focus");
  ASSERT_NE(focus, nullptr);
  Until(focus, 0.5f);
  Frames(1);
  KyrelBattleEngine::Pause(true);
  const float frozenAt = focus->ElapsedTime();
  const Vector3 frozen = rig_->transform()->position();
  EXPECT_TRUE(battleCam_->enabled());
  KyrelBattleEngine::Pause(true);  // a second pause changes nothing
  Frames(10);
  EXPECT_FLOAT_EQ(focus->ElapsedTime(), frozenAt);
  EXPECT_TRUE(Near(rig_->transform()->position(), frozen));
  EXPECT_TRUE(battleCam_->enabled());
  KyrelBattleEngine::Pause(false);
  EXPECT_FALSE(battleCam_->enabled());
  Frames(2);
  EXPECT_GT(focus->ElapsedTime(), frozenAt);
  // The approach goes on from where it stood, toward the target.
  const Vector3 dest = wolf_->transform()->position();
  EXPECT_LT(glm::length(rig_->transform()->position() - dest), glm::length(frozen - dest));
  // The battle stops while paused: the rig comes back, the battle camera steers.
  KyrelBattleEngine::Pause(true);
  KyrelBattleEngine::StopAllTimeLine();
  Frames(1);
  EXPECT_FALSE(t->IsPlaying());
  EXPECT_TRUE(Near(rig_->transform()->position(), origin, 1e-6f));
  EXPECT_TRUE(battleCam_->enabled());
  EXPECT_TRUE(focus->IsPause());
  KyrelBattleEngine::Pause(false);
}

TEST_F(CameraCommandsTest, ASecondCameraAnimationTakesTheCameraOverAndTheFirstsStopRestoresNothingMore) {
  templates_["Cam_Two"] = CommandTimeline(
      "Cam_Two", 60,
      {{"A", {{"type", "KyrelCmtCameraAnim"}, {"Start", 0}, {"End", 1.5}, {"StartPos", 1},
              {"m_kAnimClip", {{"name", "Cam_A"}, {"length", 1}}}}},
       {"B", {{"type", "KyrelCmtCameraAnim"}, {"Start", 0.5}, {"End", 1.0}, {"StartPos", 4},
              {"m_kAnimClip", {{"name", "Cam_B"}, {"length", 1}}}}}});
  BootBattle();
  const Vector3 rigPos = rig_->transform()->position();
  KyrelCmtTimeLineCtrl* t = Play("Cam_Two");
  auto* a = Cmd<KyrelCmtCameraAnim>(t, "A");
  auto* b = Cmd<KyrelCmtCameraAnim>(t, "B");
  ASSERT_TRUE(a && b);
  Until(a, 0.3f);
  EXPECT_TRUE(Near(rig_->transform()->position(), wolf_->transform()->position()));
  EXPECT_EQ(Module().CameraAnimId(), static_cast<int>(a->GetInstanceID()));
  for (int i = 0; i < 100 && !b->IsPlaying(); ++i) Frames(1);
  ASSERT_TRUE(b->IsPlaying());
  Frames(1);
  // A's hold ended inside B's Play; B stands at the owner and holds the camera.
  EXPECT_TRUE(a->IsPlaying());
  EXPECT_EQ(Module().CameraAnimId(), static_cast<int>(b->GetInstanceID()));
  EXPECT_TRUE(Near(rig_->transform()->position(), bear_->transform()->position()));
  for (int i = 0; i < 100 && b->IsPlaying(); ++i) Frames(1);
  Frames(1);
  EXPECT_EQ(Module().CameraAnimId(), 0);
  EXPECT_TRUE(Near(rig_->transform()->position(), rigPos, 1e-5f));
  EXPECT_TRUE(a->IsPlaying());
  // Moved meanwhile by someone else: A's own stop leaves it there.
  Module().SetParentPos({0, 7, 0});
  RunOut(t);
  EXPECT_TRUE(Near(rig_->transform()->position(), {0, 7, 0}, 1e-5f));
  EXPECT_TRUE(Module().Enable);
}

// A camera animation that lost the camera to a second one (which has ended
// since) gave its hold back already: a pause and a resume in the rest of its
// span leave the module and the battle camera as they are, and after its
// stop both steer the camera again.
TEST_F(CameraCommandsTest, APauseOfACameraAnimationThatLostTheCameraLeavesTheCameraSteering) {
  templates_["Cam_Two"] = CommandTimeline(
      "Cam_Two", 60,
      {{"A", {{"type", "KyrelCmtCameraAnim"}, {"Start", 0}, {"End", 1.5}, {"StartPos", 1},
              {"m_kAnimClip", {{"name", "Cam_A"}, {"length", 1}}}}},
       {"B", {{"type", "KyrelCmtCameraAnim"}, {"Start", 0.5}, {"End", 1.0}, {"StartPos", 4},
              {"m_kAnimClip", {{"name", "Cam_B"}, {"length", 1}}}}}});
  BootBattle();
  KyrelCmtTimeLineCtrl* t = Play("Cam_Two");
  auto* a = Cmd<KyrelCmtCameraAnim>(t, "A");
  auto* b = Cmd<KyrelCmtCameraAnim>(t, "B");
  ASSERT_TRUE(a && b);
  for (int i = 0; i < 100 && !b->IsPlaying(); ++i) Frames(1);
  for (int i = 0; i < 100 && b->IsPlaying(); ++i) Frames(1);
  Frames(1);
  ASSERT_TRUE(a->IsPlaying());
  ASSERT_EQ(Module().CameraAnimId(), 0);
  ASSERT_TRUE(Module().Enable);
  ASSERT_TRUE(battleCam_->enabled());
  KyrelBattleEngine::Pause(true);
  Frames(2);
  EXPECT_TRUE(Module().Enable);
  EXPECT_TRUE(battleCam_->enabled());
  KyrelBattleEngine::Pause(false);
  EXPECT_TRUE(Module().Enable);
  EXPECT_TRUE(battleCam_->enabled());
  RunOut(t);
  EXPECT_FALSE(a->IsPlaying());
  EXPECT_TRUE(Module().Enable);
  EXPECT_TRUE(battleCam_->enabled());
}

TEST_F(CameraCommandsTest, TheCameraAnimationPlacesTheRigByItsStartPosition) {
  battle::KyrelBattleFormation::SetFormationSize(2, 2, 4.0f);
  battle::KyrelBattleFormation::SetFormationPos(1, 1, -4, 0, 0);
  battle::KyrelBattleFormation::SetFormationPos(1, 2, -2, 0, 2);
  battle::KyrelBattleFormation::SetFormationPos(2, 1, 6, 0, 6);
  auto anim = [](float start, int pos) {
    // Held where it is placed for the first 0.3 s.
    return json{{"type", "KyrelCmtCameraAnim"}, {"Start", start}, {"End", start + 0.5}, {"StartPos", pos}, {"FirstTime", 0.3},
                {"m_kAnimClip", {{"name", "Cam"}, {"length", 0.5}}}};
  };
  templates_["Cam_Places"] = CommandTimeline(
      "Cam_Places", 80,
      {{"SelfCenter", anim(0, 2)}, {"TargetCenter", anim(0.5, 3)}, {"NoRotate", anim(1.0, 4)}, {"Self", anim(1.5, 0)}});
  BootBattle();
  KyrelBattleEngine::PlayerForce = 2;  // the bear's side would mirror, but not in a dungeon
  bear_->Show(false);                  // sunk 1000 below its height
  const Vector3 sunk = bear_->transform()->position();
  KyrelCmtTimeLineCtrl* t = KyrelBattleEngine::PlayTimeLine("Cam_Places", bear_->gameObject(), wolf_->gameObject(),
                                                            PlayTimeLineMode::DUNGEON_MODE, false, CameraAnimMode::PLAY);
  struct Row {
    const char* cmd;
    Vector3 parent;
  };
  for (const Row& r : {Row{"SelfCenter", {-3, 0, 1}}, Row{"TargetCenter", {6, 0, 6}}, Row{"NoRotate", sunk},
                       Row{"Self", sunk + Vector3(0, 1000, 0)}}) {
    auto* c = Cmd<KyrelCmtCameraAnim>(t, r.cmd);
    ASSERT_NE(c, nullptr) << r.cmd;
    for (int i = 0; i < 100 && !c->IsPlaying(); ++i) Frames(1);
    Frames(1);
    EXPECT_TRUE(Near(rig_->transform()->position(), r.parent)) << r.cmd;
    EXPECT_TRUE(Near(rig_->transform()->localScale(), {1, 1, 1})) << r.cmd;
    // Not mirrored: a quarter turn to the left about the owner's vertical.
    if (std::string(r.cmd) == "NoRotate") {
      EXPECT_TRUE(Near(rig_->transform()->localRotation(), bear_->transform()->rotation() * engine::Euler(0, -90, 0)));
    }
  }
  RunOut(t);
}

// A start position outside the five is taken from the template; it places
// nothing, and the clip plays and holds the camera all the same.
TEST_F(CameraCommandsTest, AStartPositionOutsideTheFivePlacesNothingAndTheClipStillPlays) {
  battle::KyrelBattleFormation::SetFormationSize(2, 2, 4.0f);
  auto anim = [](float start, int pos) {
    return json{{"type", "KyrelCmtCameraAnim"}, {"Start", start}, {"End", start + 0.5}, {"StartPos", pos},
                {"m_kAnimClip", {{"name", "Cam"}, {"length", 0.5}}}};
  };
  templates_["Cam_Nowhere"] = CommandTimeline("Cam_Nowhere", 40, {{"Seven", anim(0, 7)}, {"Minus", anim(0.6, -1)}});
  BootBattle();
  const Vector3 rigPos = rig_->transform()->position();
  const Quaternion rigRot = rig_->transform()->localRotation();
  KyrelCmtTimeLineCtrl* t = Play("Cam_Nowhere");
  ASSERT_NE(t, nullptr) << "the template is accepted";
  for (const char* name : {"Seven", "Minus"}) {
    auto* c = Cmd<KyrelCmtCameraAnim>(t, name);
    ASSERT_NE(c, nullptr) << name;
    for (int i = 0; i < 100 && !c->IsPlaying(); ++i) Frames(1);
    ASSERT_TRUE(c->IsPlaying()) << name;
    Frames(2);
    EXPECT_FALSE(Module().Enable) << name;
    ASSERT_NE(c->CameraAnimation(), nullptr);
    EXPECT_TRUE(c->CameraAnimation()->IsPlaying("CameraAnim")) << name;
    EXPECT_TRUE(Near(rig_->transform()->position(), rigPos, 1e-5f)) << name;
    EXPECT_TRUE(Near(rig_->transform()->localRotation(), rigRot, 1e-6f)) << name;
  }
  RunOut(t);
  EXPECT_TRUE(Module().Enable);
  EXPECT_TRUE(Near(rig_->transform()->position(), rigPos, 1e-5f));
}

TEST_F(CameraCommandsTest, ACommandWithoutTheActorItNeedsIsLoggedAndLeavesTheRigAlone) {
  templates_["Cam_Focus"] = CommandTimeline(
      "Cam_Focus", 30,
      {{"Focus", {{"type", "KyrelCmtCameraFocus"}, {"Start", 0}, {"End", 0.5}, {"TargetPos", 1}}}});
  BootBattle();
  const Vector3 origin = rig_->transform()->position();
  KyrelCmtTimeLineCtrl* t = Play("Cam_Focus", /*withTarget=*/false);
  ASSERT_NE(t, nullptr);
  RunOut(t);
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "no target actor"));
  EXPECT_TRUE(Near(rig_->transform()->position(), origin, 1e-6f));
  EXPECT_TRUE(battleCam_->enabled());
}

}  // namespace
}  // namespace battle_test

// ---- zoom and shake ------------------------------------------------------------------

namespace battle_test {
namespace {

using battle::KyrelCmtCameraScale;
using battle::KyrelCmtCameraShake;

// The camera at 60 degrees; the zoom and shake commands' timers step once a
// frame by the scaled frame time, the camera module writes what they set.
class ZoomShakeTest : public CameraCommandsTest {
 protected:
  void BootZoom() {
    BootBattle();
    Module().SetFov(60.0f);
    Frames(1);
    ASSERT_FLOAT_EQ(cam_->fieldOfView, 60.0f);
  }
  // Runs the timeline out frame by frame; `check` gets the scaled time the
  // command's timers had counted before each frame's step (stepped while
  // the timeline plays).
  template <class F>
  void Trace(KyrelCmtTimeLineCtrl* t, F check) {
    float counted = 0.0f;
    for (int i = 0; i < 1000 && t->IsPlaying(); ++i) {
      const float before = counted;
      counted += engine::Time::timeScale() / 60.0f;
      Frames(1);
      if (t->IsPlaying()) check(before);
    }
    ASSERT_FALSE(t->IsPlaying());
  }
};

// The zoom's field of view at scaled time t (before the step) of a zoom to
// `fov` from 60 over `first`, with its return to 60 over `last` from `backAt`,
// taking its start where the zoom stands.
float Zoomed(float t, float fov, float first, float last, float backAt) {
  auto zoom = [&](float at) { return at < first ? 60.0f + (fov - 60.0f) * at / first : fov; };
  if (t + 1e-4f < backAt) return zoom(t);
  const float from = zoom(backAt);
  return t - backAt >= last ? 60.0f : from + (60.0f - from) * (t - backAt) / last;
}

TEST_F(ZoomShakeTest, TheZoomGoesToItsFieldOfViewHoldsAndEasesBackPerScaledSecond) {
  // Span 0 to 2 s (frames 0 to 60): to 30 degrees over 0.5 s, back over 0.5 s.
  templates_["Cam_Zoom"] = CommandTimeline(
      "Cam_Zoom", 75,
      {{"Zoom", {{"type", "KyrelCmtCameraScale"}, {"Start", 0}, {"End", 2}, {"Fov", 30},
                 {"FirstMotionDuration", 0.5}, {"LastMotionDuration", 0.5}}}});
  BootZoom();
  for (float scale : {1.0f, 0.5f}) {
    engine::Time::SetTimeScale(scale);
    KyrelCmtTimeLineCtrl* t = Play("Cam_Zoom");
    ASSERT_NE(t, nullptr);
    auto* zoom = Cmd<KyrelCmtCameraScale>(t, "Zoom");
    ASSERT_NE(zoom, nullptr);
    float lowest = 60.0f, largestStep = 0.0f, last = 60.0f, atStop = 0.0f;
    Trace(t, [&](float at) {
      const float fov = Module().Fov();
      if (!zoom->IsPlaying()) {
        // Stopped on its end frame (the timeline's clock), a step or two
        // before its timers' end: the return's goal.
        if (atStop == 0.0f) atStop = at;
        EXPECT_FLOAT_EQ(fov, 60.0f) << "scale " << scale << " t=" << at;
        return;
      }
      EXPECT_NEAR(fov, Zoomed(at, 30.0f, 0.5f, 0.5f, 1.5f), 1e-3f) << "scale " << scale << " t=" << at;
      lowest = std::min(lowest, fov);
      largestStep = std::max(largestStep, std::abs(fov - last));
      last = fov;
    });
    EXPECT_FLOAT_EQ(lowest, 30.0f);
    // No cut: one frame moves at most 30 degrees x (1/60 s) / 0.5 s.
    EXPECT_LE(largestStep, 1.0f * scale + 1e-3f) << "scale " << scale;
    EXPECT_GT(atStop, 1.94f) << "scale " << scale;
    Frames(1);
    EXPECT_FLOAT_EQ(Module().Fov(), 60.0f);
    EXPECT_FLOAT_EQ(cam_->fieldOfView, 60.0f);
    EXPECT_EQ(Cmd<KyrelCmtCameraScale>(t, "Zoom")->GetTimers().Count(), 0u);
  }
  engine::Time::SetTimeScale(1.0f);
}

TEST_F(ZoomShakeTest, ThePhaseLengthsPlaceTheZoomAndTheReturnZeroLengthsIncluded) {
  struct Row {
    const char* what;
    float first, last;
    float backAt;  // when the return starts
    float zoomFirst, zoomLast;  // the lengths as they act
  };
  const Row rows[] = {
      {"both 0: half the span each", 0, 0, 1.0f, 1.0f, 1.0f},
      {"first 0.5, last 0: back at the end", 0.5f, 0, 2.0f, 0.5f, 0},
      {"first 0: at once", 0, 0.5f, 1.5f, 0, 0.5f},
      {"last beyond the span: back from the start", 0.5f, 3.0f, -1.0f, 0.5f, 3.0f},
  };
  int n = 0;
  for (const Row& r : rows) {
    const std::string name = "Cam_Zoom" + std::to_string(n++);
    templates_[name] = CommandTimeline(
        name, 75,
        {{"Zoom", {{"type", "KyrelCmtCameraScale"}, {"Start", 0}, {"End", 2}, {"Fov", 40},
                   {"FirstMotionDuration", r.first}, {"LastMotionDuration", r.last}}}});
  }
  BootZoom();
  n = 0;
  for (const Row& r : rows) {
    KyrelCmtTimeLineCtrl* t = Play("Cam_Zoom" + std::to_string(n++));
    ASSERT_NE(t, nullptr) << r.what;
    auto* zoom = Cmd<KyrelCmtCameraScale>(t, "Zoom");
    Trace(t, [&](float at) {
      float want;
      if (!zoom->IsPlaying()) {
        want = 60.0f;  // stopped at its end: back where it was
      } else if (r.backAt < 0.0f) {
        // Both from the first step; the return, added second, is what shows:
        // it starts where the zoom's first step left the view (60) and stays.
        want = 60.0f;
      } else if (r.zoomFirst == 0.0f && at + 1e-4f < r.backAt) {
        want = 40.0f;
      } else {
        want = Zoomed(at, 40.0f, r.zoomFirst, r.zoomLast, r.backAt);
      }
      EXPECT_NEAR(Module().Fov(), want, 1e-3f) << r.what << " t=" << at;
    });
    Frames(1);
    EXPECT_FLOAT_EQ(cam_->fieldOfView, 60.0f) << r.what;
  }
}

// A timeline's number past a float reads as an endless one: a zoom to an
// endless field of view, or over an endless or no-number length, wrote a
// field of view of no number (infinity times nothing) on every step while it
// played. The camera's field of view stays a number all through, and is the
// camera's own again once the command ends.
TEST_F(ZoomShakeTest, AZoomWithAnEndlessFieldOfViewOrLengthNeverWritesOneOfNoNumber) {
  struct Row {
    const char* what;
    json zoom;
  };
  const Row rows[] = {
      {"endless field of view",
       {{"Fov", 1e39}, {"FirstMotionDuration", 0.5}, {"LastMotionDuration", 0.5}, {"Start", 0}, {"End", 2}}},
      {"endless field of view and lengths",
       {{"Fov", 1e39}, {"FirstMotionDuration", 1e39}, {"LastMotionDuration", 1e39}, {"Start", 0}, {"End", 2}}},
      {"endless lengths", {{"Fov", 30}, {"FirstMotionDuration", 1e39}, {"LastMotionDuration", 1e39}, {"Start", 0}, {"End", 2}}},
  };
  int n = 0;
  for (const Row& r : rows) {
    json zoom = r.zoom;
    zoom["type"] = "KyrelCmtCameraScale";
    const std::string name = "Cam_Endless" + std::to_string(n++);
    templates_[name] = CommandTimeline(name, 75, {{"Zoom", zoom}});
  }
  BootZoom();
  n = 0;
  for (const Row& r : rows) {
    KyrelCmtTimeLineCtrl* t = Play("Cam_Endless" + std::to_string(n++));
    ASSERT_NE(t, nullptr) << r.what;
    Trace(t, [&](float at) {
      EXPECT_TRUE(std::isfinite(Module().Fov())) << r.what << " t=" << at;
      EXPECT_TRUE(std::isfinite(cam_->fieldOfView)) << r.what << " t=" << at;
    });
    Frames(1);
    EXPECT_FLOAT_EQ(Module().Fov(), 60.0f) << r.what;
    EXPECT_FLOAT_EQ(cam_->fieldOfView, 60.0f) << r.what;
  }
}

TEST_F(ZoomShakeTest, AZoomLeftWithoutAFieldOfViewKeepsTheCamerasOwn) {
  json zoom = {{"type", "KyrelCmtCameraScale"}, {"Start", 0}, {"End", 1}, {"FirstMotionDuration", 0.2}};
  json unset = zoom;
  unset["Fov"] = nullptr;
  templates_["Cam_Own"] = CommandTimeline("Cam_Own", 40, {{"Absent", zoom}, {"Null", unset}});
  BootZoom();
  KyrelCmtTimeLineCtrl* t = Play("Cam_Own");
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(Cmd<KyrelCmtCameraScale>(t, "Absent")->Fov.has_value());
  Trace(t, [&](float at) {
    EXPECT_FLOAT_EQ(Module().Fov(), 60.0f) << "t=" << at;
    EXPECT_FLOAT_EQ(cam_->fieldOfView, 60.0f) << "t=" << at;
  });
}

TEST_F(ZoomShakeTest, TheShakeFollowsItsSineAndItsDyingAmplitude) {
  struct Row {
    const char* what;
    int type;
    float amplitude, frequency, acceleration;
  };
  const Row rows[] = {
      {"up and down, dying in 0.5 s", 1, 0.5f, 2.0f, -1.0f},
      {"left and right, steady", 0, 0.2f, 3.0f, 0.0f},
      {"frequency 0: at rest", 1, 1.0f, 0.0f, 0.0f},
      {"zoom in and out", 2, 0.1f, 1.0f, 0.0f},
  };
  int n = 0;
  for (const Row& r : rows) {
    const std::string name = "Cam_Shake" + std::to_string(n++);
    templates_[name] = CommandTimeline(
        name, 40,
        {{"Shake", {{"type", "KyrelCmtCameraShake"}, {"Start", 0}, {"End", 1}, {"ShakeType", r.type},
                    {"Amplitude", r.amplitude}, {"Frequency", r.frequency}, {"Acceleration", r.acceleration}}}});
  }
  BootZoom();
  n = 0;
  for (const Row& r : rows) {
    KyrelCmtTimeLineCtrl* t = Play("Cam_Shake" + std::to_string(n++));
    ASSERT_NE(t, nullptr) << r.what;
    auto* cmd = Cmd<KyrelCmtCameraShake>(t, "Shake");
    float amp = r.amplitude;
    float lastFov = 60.0f;  // the camera's field of view the zoom shake reads
    Trace(t, [&](float at) {
      amp = std::max(0.0f, amp + r.acceleration / 60.0f);
      // Stopped at its end frame: at rest.
      const float a = cmd->IsPlaying() ? std::sin(at * r.frequency * 6.2831855f) * amp : 0.0f;
      if (r.type == 2) {
        EXPECT_NEAR(Module().FovOffset(), a * lastFov, 1e-3f) << r.what << " t=" << at;
        lastFov = cam_->fieldOfView;
      } else {
        engine::Transform* c = cam_->transform();
        const Vector3 axis = r.type == 0 ? c->right() : c->up();
        EXPECT_TRUE(Near(Module().ParentPosOffset(), axis * a, 1e-4f)) << r.what << " t=" << at;
      }
      if (r.acceleration < 0.0f && at > 0.51f) {
        EXPECT_TRUE(Near(Module().ParentPosOffset(), Vector3(0.0f))) << "at rest, t=" << at;
      }
    });
    Frames(1);
    EXPECT_TRUE(Near(Module().ParentPosOffset(), Vector3(0.0f))) << r.what;
    EXPECT_FLOAT_EQ(Module().FovOffset(), 0.0f) << r.what;
    EXPECT_FLOAT_EQ(cam_->fieldOfView, 60.0f) << r.what;
  }
}

// A timeline's number past a float reads as an endless one: a shake of an
// endless amplitude, frequency or growth has no offset to give (infinity
// times the sine of 0, the sine of infinity). While it plays the camera
// stands where it stands, its rig and its field of view each a number, and
// once it ends nothing of it is left.
TEST_F(ZoomShakeTest, AShakeOfAnEndlessAmplitudeFrequencyOrGrowthLeavesTheCameraWhereItStands) {
  struct Row {
    const char* what;
    int type;
    double amplitude, frequency, acceleration;
  };
  const Row rows[] = {
      {"left and right, endless amplitude", 0, 1e39, 2.0, 0.0},
      {"up and down, endless frequency", 1, 0.5, 1e39, 0.0},
      {"up and down, endless growth", 1, 0.5, 2.0, 1e39},
      {"zoom in and out, endless amplitude", 2, 1e39, 2.0, 0.0},
      {"zoom in and out, endless frequency", 2, 0.1, 1e39, 0.0},
      {"zoom in and out, endless growth", 2, 0.1, 2.0, 1e39},
      {"zoom in and out, endless amplitude falling off endlessly", 2, 1e39, 2.0, -1e39},
  };
  int n = 0;
  for (const Row& r : rows) {
    const std::string name = "Cam_EndlessShake" + std::to_string(n++);
    templates_[name] = CommandTimeline(
        name, 40,
        {{"Shake", {{"type", "KyrelCmtCameraShake"}, {"Start", 0}, {"End", 1}, {"ShakeType", r.type},
                    {"Amplitude", r.amplitude}, {"Frequency", r.frequency}, {"Acceleration", r.acceleration}}}});
  }
  BootZoom();
  const Vector3 rigPos = rig_->transform()->position();
  n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    KyrelCmtTimeLineCtrl* t = Play("Cam_EndlessShake" + std::to_string(n++));
    ASSERT_NE(t, nullptr);
    int frames = 0;
    Trace(t, [&](float at) {
      ++frames;
      EXPECT_TRUE(std::isfinite(Module().FovOffset())) << "t=" << at;
      EXPECT_TRUE(std::isfinite(cam_->fieldOfView)) << "t=" << at;
      const Vector3 rig = rig_->transform()->position();
      EXPECT_TRUE(std::isfinite(rig.x) && std::isfinite(rig.y) && std::isfinite(rig.z)) << "t=" << at;
      EXPECT_FLOAT_EQ(cam_->fieldOfView, 60.0f) << "t=" << at;
      EXPECT_TRUE(Near(rig, rigPos, 1e-5f)) << "t=" << at;
    });
    EXPECT_GT(frames, 50);
    Frames(1);
    EXPECT_TRUE(Near(Module().ParentPosOffset(), Vector3(0.0f)));
    EXPECT_FLOAT_EQ(Module().FovOffset(), 0.0f);
    EXPECT_FLOAT_EQ(cam_->fieldOfView, 60.0f);
    EXPECT_TRUE(Near(rig_->transform()->position(), rigPos, 1e-5f));
  }
}

TEST_F(ZoomShakeTest, StoppedMidwayOrDestroyedTheZoomAndTheShakesLeaveNothingBehind) {
  auto shake = [](int type) {
    return json{{"type", "KyrelCmtCameraShake"}, {"Start", 0}, {"End", 3}, {"ShakeType", type}, {"Amplitude", 0.3},
                {"Frequency", 1.3}};
  };
  templates_["Cam_All"] = CommandTimeline(
      "Cam_All", 100,
      {{"Zoom", {{"type", "KyrelCmtCameraScale"}, {"Start", 0}, {"End", 3}, {"Fov", 35}, {"FirstMotionDuration", 1},
                 {"LastMotionDuration", 1}}},
       {"Side", shake(0)},
       {"Pump", shake(2)}});
  BootZoom();
  const Vector3 rigPos = rig_->transform()->position();
  auto midway = [&] {
    KyrelCmtTimeLineCtrl* t = Play("Cam_All");
    Frames(40);
    EXPECT_LT(Module().Fov(), 55.0f);
    EXPECT_GT(glm::length(Module().ParentPosOffset()), 0.01f);
    EXPECT_GT(std::abs(Module().FovOffset()), 0.1f);
    return t;
  };
  auto nothingLeft = [&](const char* how) {
    EXPECT_FLOAT_EQ(Module().Fov(), 60.0f) << how;
    EXPECT_FLOAT_EQ(Module().FovOffset(), 0.0f) << how;
    EXPECT_TRUE(Near(Module().ParentPosOffset(), Vector3(0.0f))) << how;
    Frames(30);
    EXPECT_FLOAT_EQ(cam_->fieldOfView, 60.0f) << how;
    EXPECT_TRUE(Near(rig_->transform()->position(), rigPos, 1e-6f)) << how;
  };
  KyrelCmtTimeLineCtrl* t = midway();
  t->Stop(false);
  nothingLeft("Stop");
  for (const char* cmd : {"Zoom", "Side", "Pump"}) {
    auto* c = Cmd<battle::KyrelCmtCameraTimers>(t, cmd);
    ASSERT_NE(c, nullptr) << cmd;
    EXPECT_EQ(c->GetTimers().Count(), 0u) << cmd;
  }
  midway();
  KyrelBattleEngine::StopAllTimeLine();
  nothingLeft("StopAllTimeLine");
  midway();
  Pools().Clear(true);  // destroyed while playing
  nothingLeft("destroyed");
}

// Two skills' zooms may play at once, the second starting a second into
// the first: whichever ends first, after both the field of view is the
// camera's own from before the first, and stays so.
TEST_F(ZoomShakeTest, TwoOverlappingZoomsGiveTheFieldOfViewBackAsBeforeTheFirst) {
  auto zoom = [](float fov, float end) {
    return json{{"type", "KyrelCmtCameraScale"}, {"Start", 0}, {"End", end}, {"Fov", fov},
                {"FirstMotionDuration", 1}, {"LastMotionDuration", 1}};
  };
  templates_["Cam_Zoom30"] = CommandTimeline("Cam_Zoom30", 100, {{"Zoom", zoom(30, 3)}});
  templates_["Cam_Zoom40"] = CommandTimeline("Cam_Zoom40", 100, {{"Zoom", zoom(40, 3)}});
  templates_["Cam_Zoom30Long"] = CommandTimeline("Cam_Zoom30Long", 130, {{"Zoom", zoom(30, 4)}});
  templates_["Cam_Zoom40Short"] = CommandTimeline("Cam_Zoom40Short", 75, {{"Zoom", zoom(40, 2)}});
  BootZoom();
  struct Row {
    const char* what;
    const char* first;
    const char* second;  // null: the first alone
  };
  // The zoom alone comes last: a hold left behind would show there too.
  const Row rows[] = {
      {"to 40 over a zoom to 30", "Cam_Zoom30", "Cam_Zoom40"},
      {"to 30 over a zoom to 40", "Cam_Zoom40", "Cam_Zoom30"},
      {"a zoom ending inside another", "Cam_Zoom30Long", "Cam_Zoom40Short"},
      {"one zoom alone", "Cam_Zoom30", nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Module().SetFov(60.0f);
    Frames(1);
    ASSERT_FLOAT_EQ(cam_->fieldOfView, 60.0f);
    KyrelCmtTimeLineCtrl* a = Play(r.first);
    ASSERT_NE(a, nullptr);
    auto* za = Cmd<KyrelCmtCameraScale>(a, "Zoom");
    ASSERT_NE(za, nullptr);
    Frames(60);
    KyrelCmtTimeLineCtrl* b = r.second ? Play(r.second) : nullptr;
    if (r.second) {
      ASSERT_NE(b, nullptr);
      ASSERT_NE(a, b);
      Frames(1);
      ASSERT_TRUE(za->IsPlaying() && Cmd<KyrelCmtCameraScale>(b, "Zoom")->IsPlaying());
    }
    for (int i = 0; i < 400 && (a->IsPlaying() || (b && b->IsPlaying())); ++i) Frames(1);
    ASSERT_FALSE(a->IsPlaying() || (b && b->IsPlaying()));
    Frames(1);
    EXPECT_FLOAT_EQ(Module().Fov(), 60.0f);
    EXPECT_FLOAT_EQ(cam_->fieldOfView, 60.0f);
    Frames(30);
    EXPECT_FLOAT_EQ(cam_->fieldOfView, 60.0f);
  }
}

// The battle may leave for the town while a skill's zoom plays: the zoom
// steers the battle's camera only, and its end leaves the town's camera at
// its own field of view; a zoom played in the town then zooms that camera
// and gives its field of view back.
TEST_F(ZoomShakeTest, AZoomStillPlayingAtASceneSwitchLeavesTheNextScenesFieldOfViewAlone) {
  templates_["Cam_Zoom"] = CommandTimeline(
      "Cam_Zoom", 100,
      {{"Zoom", {{"type", "KyrelCmtCameraScale"}, {"Start", 0}, {"End", 3}, {"Fov", 30}, {"FirstMotionDuration", 1},
                 {"LastMotionDuration", 1}}}});
  RegisterTheTown();
  BootZoom();
  KyrelCmtTimeLineCtrl* t = Play("Cam_Zoom");
  ASSERT_NE(t, nullptr);
  Frames(60);
  ASSERT_LT(cam_->fieldOfView, 35.0f);
  engine::SceneManager::LoadScene("Town");
  Frames(2);
  engine::Camera* townCam = Module().GetCamera();
  ASSERT_NE(townCam, nullptr);
  ASSERT_EQ(townCam->gameObject()->name(), "Camera");
  ASSERT_TRUE(t->IsPlaying());
  for (int i = 0; i < 400 && t->IsPlaying(); ++i) {
    Frames(1);
    EXPECT_FLOAT_EQ(townCam->fieldOfView, 50.0f) << "frame " << i;
  }
  ASSERT_FALSE(t->IsPlaying());
  Frames(1);
  EXPECT_FLOAT_EQ(Module().Fov(), 50.0f);
  EXPECT_FLOAT_EQ(townCam->fieldOfView, 50.0f);
  // A zoom of the town's own.
  t = Play("Cam_Zoom");
  ASSERT_NE(t, nullptr);
  Frames(60);
  EXPECT_LT(townCam->fieldOfView, 35.0f);
  RunOut(t);
  EXPECT_FLOAT_EQ(townCam->fieldOfView, 50.0f);
}

// The battle may leave for the town while a skill's shake plays: the shake
// moved the battle's camera only, and the town's camera stands where its
// rig puts it, at its own field of view, for the rest of the shake's span
// and after it.
TEST_F(ZoomShakeTest, AShakeStillPlayingAtASceneSwitchLeavesTheNextScenesCameraStill) {
  RegisterTheTown();
  json battleTree = camera_test::BattleSceneTree();
  engine::SceneManager::RegisterScene("Battle", [battleTree] {
    engine::Object::Instantiate(engine::Template(battleTree))->SetName("BattleCamera");
  });
  const struct {
    const char* what;
    int type;
  } rows[] = {{"sideways", 0}, {"up and down", 1}, {"in and out", 2}};
  for (const auto& r : rows) {
    const std::string name = "Cam_Shake" + std::to_string(r.type);
    templates_[name] = CommandTimeline(
        name, 100,
        {{"Shake", {{"type", "KyrelCmtCameraShake"}, {"Start", 0}, {"End", 3}, {"ShakeType", r.type},
                    {"Amplitude", 0.5}, {"Frequency", 0.7}}}});
  }
  BootZoom();
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    if (!engine::GameObject::Find("BattleCamera")) {
      engine::SceneManager::LoadScene("Battle");
      Frames(2);
      ASSERT_NE(KyrelBattleEngine::GetBattleCameraRoot(), nullptr);
    }
    KyrelCmtTimeLineCtrl* t = Play("Cam_Shake" + std::to_string(r.type));
    ASSERT_NE(t, nullptr);
    Frames(20);
    ASSERT_TRUE(Cmd<KyrelCmtCameraShake>(t, "Shake")->IsPlaying());
    engine::SceneManager::LoadScene("Town");
    Frames(2);
    engine::Camera* townCam = Module().GetCamera();
    ASSERT_NE(townCam, nullptr);
    ASSERT_EQ(townCam->gameObject()->name(), "Camera");
    ASSERT_TRUE(t->IsPlaying());
    int moved = 0;
    for (int i = 0; i < 400 && t->IsPlaying(); ++i) {
      Frames(1);
      if (!Near(townCam->transform()->position(), {40, 5, 34}, 1e-4f) || townCam->fieldOfView != 50.0f) ++moved;
    }
    EXPECT_EQ(moved, 0) << "frames the town's camera stood off its place or its field of view";
    ASSERT_FALSE(t->IsPlaying());
    Frames(1);
    EXPECT_TRUE(Near(townCam->transform()->position(), {40, 5, 34}, 1e-4f));
    EXPECT_FLOAT_EQ(townCam->fieldOfView, 50.0f);
  }
}

// Two skills may shake the camera at once, the second ending after the
// first: once the first ends, the camera shakes on with the second, never
// a frame at rest while the second still plays, and rests after both.
// Whichever timeline came out of its pool first, the other's end is met.
TEST_F(ZoomShakeTest, TwoOverlappingShakesShakeOnWithTheLaterWhenTheFirstEnds) {
  auto shake = [](int type, float end, float amplitude, float frequency) {
    return json{{"type", "KyrelCmtCameraShake"}, {"Start", 0}, {"End", end}, {"ShakeType", type},
                {"Amplitude", amplitude}, {"Frequency", frequency}};
  };
  for (int type : {0, 1, 2}) {
    const std::string n = std::to_string(type);
    templates_["Cam_ShakeLong" + n] = CommandTimeline("Cam_ShakeLong" + n, 100, {{"Shake", shake(type, 2, 0.3f, 1.3f)}});
    templates_["Cam_ShakeShort" + n] = CommandTimeline("Cam_ShakeShort" + n, 50, {{"Shake", shake(type, 1, 0.2f, 2.1f)}});
  }
  BootZoom();
  for (int type : {0, 1, 2}) {
    for (bool longOlder : {true, false}) {
      const std::string n = std::to_string(type);
      SCOPED_TRACE("type " + n + (longOlder ? ", the long one's timeline made first" : ", the short one's made first"));
      // Each timeline's object made once, in the row's order.
      for (const std::string& name :
           longOlder ? std::vector<std::string>{"Cam_ShakeLong" + n, "Cam_ShakeShort" + n}
                     : std::vector<std::string>{"Cam_ShakeShort" + n, "Cam_ShakeLong" + n}) {
        KyrelCmtTimeLineCtrl* warm = Play(name);
        ASSERT_NE(warm, nullptr);
        warm->Stop(false);
        Frames(2);
      }
      KyrelCmtTimeLineCtrl* shortOne = Play("Cam_ShakeShort" + n);
      KyrelCmtTimeLineCtrl* longOne = Play("Cam_ShakeLong" + n);
      ASSERT_TRUE(shortOne && longOne);
      auto* longShake = Cmd<KyrelCmtCameraShake>(longOne, "Shake");
      auto* shortShake = Cmd<KyrelCmtCameraShake>(shortOne, "Shake");
      ASSERT_TRUE(longShake && shortShake);
      float counted = 0.0f;  // the long shake's time before each frame's step
      float lastFov = 60.0f;
      int alone = 0;  // frames the long one played on alone
      for (int i = 0; i < 400 && longShake->IsPlaying(); ++i) {
        const float before = counted;
        counted += 1.0f / 60.0f;
        Frames(1);
        if (!shortShake->IsPlaying() && longShake->IsPlaying()) {
          ++alone;
          const float a = std::sin(before * 1.3f * 6.2831855f) * 0.3f;
          if (type == 2) {
            EXPECT_NEAR(Module().FovOffset(), a * lastFov, 1e-3f) << "t=" << before;
          } else {
            engine::Transform* c = cam_->transform();
            const Vector3 axis = type == 0 ? c->right() : c->up();
            EXPECT_TRUE(Near(Module().ParentPosOffset(), axis * a, 1e-4f))
                << "t=" << before << " offset " << glm::length(Module().ParentPosOffset()) << " want " << a;
          }
        }
        lastFov = cam_->fieldOfView;
      }
      EXPECT_GT(alone, 20);
      RunOut(longOne);
      EXPECT_TRUE(Near(Module().ParentPosOffset(), Vector3(0.0f)));
      EXPECT_FLOAT_EQ(Module().FovOffset(), 0.0f);
      EXPECT_FLOAT_EQ(cam_->fieldOfView, 60.0f);
    }
  }
}

TEST_F(ZoomShakeTest, APauseFreezesTheZoomAndTheShakeWhereTheyStandAndTheResumeGoesOnInPhase) {
  templates_["Cam_Pause"] = CommandTimeline(
      "Cam_Pause", 100,
      {{"Zoom", {{"type", "KyrelCmtCameraScale"}, {"Start", 0}, {"End", 3}, {"Fov", 30}, {"FirstMotionDuration", 1},
                 {"LastMotionDuration", 1}}},
       {"Shake", {{"type", "KyrelCmtCameraShake"}, {"Start", 0}, {"End", 3}, {"ShakeType", 1}, {"Amplitude", 0.5},
                  {"Frequency", 0.7}}}});
  BootZoom();
  KyrelCmtTimeLineCtrl* t = Play("Cam_Pause");
  Frames(21);  // 20 steps of each timer: t = 20/60 s
  KyrelBattleEngine::Pause(true);
  const float fov = Module().Fov();
  const Vector3 offset = Module().ParentPosOffset();
  const int frame = t->GetCurrentFrame();
  for (int i = 0; i < 30; ++i) {
    Frames(1);
    EXPECT_FLOAT_EQ(Module().Fov(), fov);
    EXPECT_TRUE(Near(Module().ParentPosOffset(), offset));
  }
  EXPECT_EQ(t->GetCurrentFrame(), frame);
  KyrelBattleEngine::Pause(false);
  Frames(1);  // the 22nd step: t = 21/60 s
  EXPECT_NEAR(Module().Fov(), 60.0f - 30.0f * 21.0f / 60.0f, 1e-3f);
  const Vector3 want = cam_->transform()->up() * (std::sin(21.0f / 60.0f * 0.7f * 6.2831855f) * 0.5f);
  EXPECT_TRUE(Near(Module().ParentPosOffset(), want, 1e-4f));
  RunOut(t);
  EXPECT_FLOAT_EQ(cam_->fieldOfView, 60.0f);
}

}  // namespace
}  // namespace battle_test
