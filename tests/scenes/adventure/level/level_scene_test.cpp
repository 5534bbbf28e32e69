// The level's lifecycle on its packed scene, driven by real scripts: the
// scene's roots and mesh, the defaults and fields scripts see, the delayed
// calls, the reset (scripted and by disabling), and the range reports of
// the own player walking by joystick through the level's range.
#include <algorithm>
#include <cmath>
#include <string>

#include "gestures/gk_pan_recognizer.h"
#include "level_fixture.h"

namespace level_test {
namespace {

class LevelSceneTest : public LevelFixture {
 protected:
  // The own player made at the birth anchor (x -20) through the scripts'
  // `L`, the level's control, and its move control once its model is in
  // (null when it does not come).
  PlayerMoveController* MakeOwnPlayer() {
    if (!Run(R"(L:CreateOwnPlayer("hero", 100, 7, "Me", Vector3.New(-20, 0, 0), 0, false, false))")) return nullptr;
    if (!FramesUntil([&] { return level_->PlayerModelObj.get() != nullptr; }, 60)) return nullptr;
    return level_->OwnPlayerMoveCtrl();
  }
  // The level entered with its scripts and the own player five frames into
  // a walk to x -10, ordered by the scripts, whose arrival counts FIRST up
  // and writes where it came in AT (null when the player does not come).
  PlayerMoveController* OwnPlayerWalkingWest() {
    Enter();
    Scripts();
    if (!Run(R"(
      L = GameObject.Find("AdventureLevel"):GetComponent("AdventureLevelCtrl")
      FIRST = 0
    )"))
      return nullptr;
    PlayerMoveController* own = MakeOwnPlayer();
    if (!own ||
        !Run(R"(L:LetOwnPlayerAutoGoTo(Vector3.New(-10, 0, 0), function(c, p) FIRST = FIRST + 1 AT = p.x end))"))
      return nullptr;
    Frames(5);
    return own;
  }
};

TEST_F(LevelSceneTest, TheLevelLoadsFromItsBundleWithItsRootsMeshAndTouches) {
  ASSERT_NE(Enter(), nullptr);
  EXPECT_TRUE(engine::NavMesh::hasMesh());
  ASSERT_TRUE(level_->PlayerRoot);
  EXPECT_EQ(level_->PlayerRoot->name(), "PlayerRoot");
  ASSERT_TRUE(level_->EventRoot);
  EXPECT_EQ(level_->EventRoot->name(), "EventRoot");
  ASSERT_TRUE(level_->SceneObj);
  EXPECT_EQ(level_->SceneObj->name(), "Scene");
  EXPECT_TRUE(level_->HasGestures());
  engine::NavMeshHit hit;
  EXPECT_TRUE(engine::NavMesh::SamplePosition(At("AdventureLevel/Anchors/Born"), hit, 0.5f));
  EXPECT_TRUE(engine::NavMesh::SamplePosition(At("AdventureLevel/Anchors/Monster_1"), hit, 0.5f));
}

TEST_F(LevelSceneTest, ScriptsSeeTheDefaultsAndWriteTheFields) {
  Enter();
  Scripts();
  ASSERT_TRUE(Run(R"(
    local l = GameObject.Find("AdventureLevel"):GetComponent("AdventureLevelCtrl")
    OUT = table.concat({l.PlayerMoveSpeed, l.PetMoveSpeed, l.OffsetOfPetAndMaster, l.NpcForwardHalfAngle,
                        l.m_CameraPosOffset.x, l.m_CameraPosOffset.z, l.m_CameraRot.x, l.m_CameraAndPlayerOffset.x,
                        tostring(l.CanClick), tostring(l.IsCanJoyStickUntilAutoGoto), tostring(l.PanLeftCallback)}, " ")
    CALLED = 0
    l.PanLeftCallback = function() CALLED = CALLED + 1 end
    BACK = type(l.PanLeftCallback)
    l.PlayerMoveSpeed = 5
    l.m_CameraRot = Vector3.New(20, 0, 0)
  )"));
  EXPECT_EQ(Global("OUT").AsString(), "8 8.5 3 60 -2 17.879999160767 10 3.2000000476837 true true nil");
  EXPECT_EQ(Global("BACK").AsString(), "function");
  EXPECT_FLOAT_EQ(level_->PlayerMoveSpeed, 5.0f);
  EXPECT_FLOAT_EQ(level_->m_CameraRot.x, 20.0f);
  // The slot is never called: a moved touch reports through its own callback.
  engine::Input::InjectTouch(0, engine::TouchPhase::Began, {300, 300});
  Frames(1);
  engine::Input::InjectTouch(0, engine::TouchPhase::Moved, {340, 300});
  Frames(1);
  engine::Input::InjectTouch(0, engine::TouchPhase::Ended, {340, 300});
  Frames(2);
  EXPECT_EQ(Global("CALLED").AsNumber(), 0);
}

TEST_F(LevelSceneTest, DelayedCallsRunOnceInTheOrderTheyFallDueAndAResetDropsThem) {
  Enter();
  Scripts();
  ASSERT_TRUE(Run(R"(
    L = GameObject.Find("AdventureLevel"):GetComponent("AdventureLevelCtrl")
    T = {}
    L:DelayCallLuaFunction(0.5, function() T[#T + 1] = "half" end)
    L:DelayCallLuaFunction(0.2, function() T[#T + 1] = "fifth" end)
    L:DelayCallLuaFunction(0, function() T[#T + 1] = "now" end)
    L:DelayCallLuaFunction(0.3, nil)
    function Trace() return table.concat(T, ",") end
  )"));
  Frames(1);
  ASSERT_TRUE(Run("OUT = Trace()"));
  EXPECT_EQ(Global("OUT").AsString(), "now");
  Frames(30);
  ASSERT_TRUE(Run("OUT = Trace()"));
  EXPECT_EQ(Global("OUT").AsString(), "now,fifth,half");
  ASSERT_TRUE(Run(R"(L:DelayCallLuaFunction(0.2, function() T[#T + 1] = "late" end) L:ResetAll())"));
  Frames(30);
  ASSERT_TRUE(Run("OUT = Trace()"));
  EXPECT_EQ(Global("OUT").AsString(), "now,fifth,half");
}

TEST_F(LevelSceneTest, AScriptedResetKeepsTheTouchesWhileDisablingDropsThemAndTheCharacters) {
  Enter();
  Own();
  level_->CreatePet("cat", 100, 3, At("AdventureLevel/Anchors/PetBorn"), false);
  level_->LoadNode("imp", 100, Node("AdventureLevel/Anchors/Npc_1"), 1, false, true, {});
  Frames(5);
  auto tap = level_->PanRecognizer();
  ASSERT_TRUE(tap);
  Scripts();
  ASSERT_TRUE(Run(R"(GameObject.Find("AdventureLevel"):GetComponent("AdventureLevelCtrl"):ResetAll())"));
  EXPECT_EQ(level_->OwnPlayerMoveCtrl(), nullptr);
  EXPECT_EQ(level_->OwnPetMoveCtrl(), nullptr);
  EXPECT_EQ(level_->NodeCount(), 0u);
  EXPECT_TRUE(level_->DollDic().empty());
  // Recognizers started afresh (kept objects, restarted in place): the
  // level goes on taking touches, each registered once, with only the
  // level's own handlers.
  EXPECT_TRUE(level_->HasGestures());
  const auto& pan = level_->PanRecognizer();
  EXPECT_EQ(pan->state(), gestures::GkGestureRecognizerState::Possible);
  EXPECT_TRUE(pan->trackedTouches.empty());
  EXPECT_EQ(pan->gestureRecognizedEvent.size(), 1u);
  EXPECT_EQ(pan->gestureCompleteEvent.size(), 1u);
  const auto& list = gestures::GestureKit::instance().recognizers();
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(std::count_if(list.begin(), list.end(), [&](const auto& r) { return r.get() == pan.get(); }), 1);

  Own();
  ASSERT_NE(level_->OwnPlayerMoveCtrl(), nullptr);
  level_->SetEnabled(false);
  EXPECT_EQ(level_->OwnPlayerMoveCtrl(), nullptr);
  EXPECT_FALSE(level_->HasGestures());
  level_->SetEnabled(true);
  EXPECT_TRUE(level_->HasGestures());
  EXPECT_EQ(level_->OwnPlayerMoveCtrl(), nullptr);
  EXPECT_TRUE(level_->DollDic().empty());
}

// The own player walks right by joystick from the birth anchor (x -20)
// through the range at x -10 (2 wide) and on; the script notes each report.
TEST_F(LevelSceneTest, TheOwnPlayerWalkingThroughARangeReportsEnterStayAndExitInOrder) {
  Enter();
  Scripts();
  ASSERT_TRUE(Run(R"(
    L = GameObject.Find("AdventureLevel"):GetComponent("AdventureLevelCtrl")
    T = {}
    L:SetEventRangeFunc(function(go) T[#T + 1] = "enter " .. go.name end,
                        function(go) T[#T + 1] = "exit " .. go.name end,
                        function(go, front) T[#T + 1] = "stay " .. go.name .. " " .. tostring(front) end)
    function Trace() return table.concat(T, ",") end
  )"));
  PlayerMoveController* own = MakeOwnPlayer();
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(Run(R"(JoystickAxes.SetAxis("Horizontal", 1))"));
  // A timeline of moves: where the player stands and what the script heard.
  std::vector<std::pair<float, std::string>> timeline;
  std::string last;
  for (int i = 0; i < 300 && own->transform()->position().x < -6.0f; ++i) {
    Frames(1);
    ASSERT_TRUE(Run("OUT = Trace()"));
    if (Global("OUT").AsString() != last) {
      last = Global("OUT").AsString();
      timeline.emplace_back(own->transform()->position().x, last);
    }
  }
  ASSERT_GE(own->transform()->position().x, -6.0f);
  ASSERT_EQ(timeline.size(), 3u) << last;
  EXPECT_EQ(timeline[0].second, "enter Range_Gate");
  EXPECT_EQ(timeline[1].second, "enter Range_Gate,stay Range_Gate false");
  EXPECT_EQ(timeline[2].second, "enter Range_Gate,stay Range_Gate false,exit Range_Gate");
  // Entered at the range's left face (x -11 less the body's radius), left at its right one.
  EXPECT_NEAR(timeline[0].first, -11.5f, 0.5f);
  EXPECT_NEAR(timeline[2].first, -8.5f, 0.5f);

  // Only an enter callback: the way back reports the entry alone.
  ASSERT_TRUE(Run(R"(T = {} L:SetEventRangeFunc(function(go) T[#T + 1] = "enter " .. go.name end, nil, nil)
                     JoystickAxes.SetAxis("Horizontal", -1))"));
  ASSERT_TRUE(FramesUntil([&] { return own->transform()->position().x < -14.0f; }, 300));
  ASSERT_TRUE(Run("OUT = Trace()"));
  EXPECT_EQ(Global("OUT").AsString(), "enter Range_Gate");
}

// A range met while the stick steers sends the player somewhere by script:
// the walk takes over from the stick, which waits until the walk arrives,
// rather than the two pulling the player each their own way for as long as
// the stick is held.
TEST_F(LevelSceneTest, AWalkARangeOrdersWhileTheStickSteersTakesOverUntilItArrives) {
  Enter();
  Scripts();
  ASSERT_TRUE(Run(R"(
    L = GameObject.Find("AdventureLevel"):GetComponent("AdventureLevelCtrl")
    ARRIVED = 0
    L:SetEventRangeFunc(function(go)
        if ORDERED then return end
        ORDERED = true
        L:LetOwnPlayerAutoGoTo(Vector3.New(-18, 0, 0), function(c, p) ARRIVED = ARRIVED + 1 AT = p.x end)
      end, nil, nil)
  )"));
  PlayerMoveController* own = MakeOwnPlayer();
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(Run(R"(JoystickAxes.SetAxis("Horizontal", 1))"));
  ASSERT_TRUE(FramesUntil([&] { return Global("ORDERED").AsBool(); }, 150));
  EXPECT_TRUE(own->IsAutoMoving()) << "the stick waits from the frame the walk starts";
  // The walk back covers 6.5 at 8 a second: well within 90 frames.
  ASSERT_TRUE(FramesUntil([&] { return Global("ARRIVED").AsNumber() > 0; }, 90))
      << "held at x " << own->transform()->position().x;
  EXPECT_EQ(Global("ARRIVED").AsNumber(), 1);
  EXPECT_LT(std::abs(Global("AT").AsNumber() + 18.0), 1.5) << "the arrival is at the walk's target";
  EXPECT_FALSE(own->IsAutoMoving());
  // Arrived, the held stick steers again.
  const float x = own->transform()->position().x;
  Frames(10);
  EXPECT_GT(own->transform()->position().x, x + 1.0f);
  EXPECT_EQ(Global("ARRIVED").AsNumber(), 1);
}

// A walk ordered by the arrival callback of the walk before it (a scripted
// round of several legs) goes on as that walk did while the stick is held:
// the stick waits until the last leg arrives, and each leg is told it
// arrived at its own target, not where the stick has taken the player.
TEST_F(LevelSceneTest, AWalkTheLastWalksArrivalOrdersGoesOnWhileTheStickIsHeld) {
  Enter();
  Scripts();
  ASSERT_TRUE(Run(R"(
    L = GameObject.Find("AdventureLevel"):GetComponent("AdventureLevelCtrl")
    FIRST = 0
    SECOND = 0
  )"));
  PlayerMoveController* own = MakeOwnPlayer();
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(Run(R"(
    L:LetOwnPlayerAutoGoTo(Vector3.New(0, 0, 0), function(c, p)
        FIRST = FIRST + 1
        AT1 = p.x
        L:LetOwnPlayerAutoGoTo(Vector3.New(20, 0, 0), function(c2, p2) SECOND = SECOND + 1 AT2 = p2.x end)
      end)
  )"));
  Frames(3);
  ASSERT_TRUE(own->IsAutoMoving());
  ASSERT_TRUE(Run(R"(JoystickAxes.SetAxis("Horizontal", -1))"));
  ASSERT_TRUE(FramesUntil([&] { return Global("FIRST").AsNumber() > 0; }, 150))
      << "held at x " << own->transform()->position().x;
  EXPECT_LT(std::abs(Global("AT1").AsNumber()), 1.5) << "the first leg arrives at its target";
  const float x = own->transform()->position().x;
  Frames(10);
  EXPECT_TRUE(own->IsAutoMoving()) << "the stick took the player off the second leg";
  EXPECT_GT(own->transform()->position().x, x + 1.0f) << "the second leg does not go on";
  // The second leg covers 20 at 8 a second: well within 150 frames.
  ASSERT_TRUE(FramesUntil([&] { return Global("SECOND").AsNumber() > 0; }, 150))
      << "held at x " << own->transform()->position().x;
  EXPECT_LT(std::abs(Global("AT2").AsNumber() - 20.0), 1.5) << "the second leg arrives at its target";
  EXPECT_FALSE(own->IsAutoMoving());
  // Arrived, the held stick steers again.
  const float end = own->transform()->position().x;
  Frames(10);
  EXPECT_LT(own->transform()->position().x, end - 1.0f);
  EXPECT_EQ(Global("FIRST").AsNumber(), 1);
  EXPECT_EQ(Global("SECOND").AsNumber(), 1);
}

// The stick switched off while it steers (a scene takes the player over)
// ends its steering there: a walk the scene then orders is not cancelled
// when the stick is switched on again before the walk arrives.
TEST_F(LevelSceneTest, TheStickSwitchedOffWhileItSteersLeavesALaterWalkToArrive) {
  Enter();
  Scripts();
  ASSERT_TRUE(Run(R"(
    L = GameObject.Find("AdventureLevel"):GetComponent("AdventureLevelCtrl")
    ARRIVED = 0
  )"));
  PlayerMoveController* own = MakeOwnPlayer();
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(Run(R"(JoystickAxes.SetAxis("Horizontal", 1))"));
  Frames(5);
  ASSERT_TRUE(own->IsJoyStickMoving());
  ASSERT_TRUE(Run(R"(L:SetCanUseJoyStick(false) JoystickAxes.SetAxis("Horizontal", 0))"));
  EXPECT_FALSE(own->IsJoyStickMoving());
  Frames(2);
  ASSERT_TRUE(Run(R"(L:LetOwnPlayerAutoGoTo(Vector3.New(10, 0, 0), function(c, p) ARRIVED = ARRIVED + 1 AT = p.x end))"));
  Frames(10);
  ASSERT_TRUE(Run(R"(L:SetCanUseJoyStick(true))"));
  ASSERT_TRUE(FramesUntil([&] { return Global("ARRIVED").AsNumber() > 0; }, 200));
  EXPECT_LT(std::abs(Global("AT").AsNumber() - 10.0), 1.5) << "the arrival is at the walk's target";
  EXPECT_LT(std::abs(own->transform()->position().x - 10.0f), 1.5f);
  Frames(10);
  EXPECT_EQ(Global("ARRIVED").AsNumber(), 1);
}

// A walk ordered while another walks and refused (its target far off the
// mesh) starts nothing: the walk under way arrives with its own callback,
// and the refused one is never told it arrived where it never went.
TEST_F(LevelSceneTest, ARefusedWalkLeavesTheWalkUnderWayToArriveWithItsOwnCallback) {
  PlayerMoveController* own = OwnPlayerWalkingWest();
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(own->IsAutoMoving());
  ASSERT_TRUE(Run(R"(
    REFUSED = 0
    L:LetOwnPlayerAutoGoTo(Vector3.New(-10, 0, 500), function() REFUSED = REFUSED + 1 end)
  )"));
  ASSERT_TRUE(FramesUntil([&] { return Global("FIRST").AsNumber() + Global("REFUSED").AsNumber() > 0; }, 200))
      << "held at x " << own->transform()->position().x;
  EXPECT_EQ(Global("REFUSED").AsNumber(), 0) << "the refused walk was told it arrived";
  EXPECT_EQ(Global("FIRST").AsNumber(), 1);
  EXPECT_LT(std::abs(Global("AT").AsNumber() + 10.0), 1.5) << "the arrival is at the first walk's target";
}

// A walk ordered while another walks to where the player already stands is
// done at once, and told so once: the walk under way goes on and arrives
// with its own callback, not with a second report of the one done already.
TEST_F(LevelSceneTest, AWalkDoneAtOnceLeavesTheWalkUnderWayToArriveWithItsOwnCallback) {
  PlayerMoveController* own = OwnPlayerWalkingWest();
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(own->IsAutoMoving());
  ASSERT_TRUE(Run(R"(
    HERE = 0
    local p = L.PlayerMoveObj.transform.position
    L:LetOwnPlayerAutoGoTo(Vector3.New(p.x, p.y, p.z), function() HERE = HERE + 1 end)
  )"));
  EXPECT_EQ(Global("HERE").AsNumber(), 1) << "a walk to where the player stands is done at once";
  ASSERT_TRUE(FramesUntil([&] { return Global("FIRST").AsNumber() > 0 || Global("HERE").AsNumber() > 1; }, 200))
      << "held at x " << own->transform()->position().x;
  EXPECT_EQ(Global("HERE").AsNumber(), 1) << "the walk done at once was told a second time, at the other's end";
  EXPECT_EQ(Global("FIRST").AsNumber(), 1);
  EXPECT_LT(std::abs(Global("AT").AsNumber() + 10.0), 1.5) << "the arrival is at the first walk's target";
}

// A walk ordered with the player's creation, in a long frame (the one a
// level's characters come in), may end before the player's model is in:
// the walk still reports its arrival once the player is complete.
TEST_F(LevelSceneTest, AWalkThatEndsBeforeThePlayersModelIsInStillReportsItsArrival) {
  Enter();
  Scripts();
  ASSERT_TRUE(Run(R"(
    L = GameObject.Find("AdventureLevel"):GetComponent("AdventureLevelCtrl")
    N = 0
    L:CreateOwnPlayer("hero", 100, 7, "Me", Vector3.New(-20, 0, 0), 0, false, false)
    L:LetOwnPlayerAutoGoTo(Vector3.New(-17, 0, 0), function(c, p) N = N + 1 AT = p.x end)
  )"));
  Frames(1, 0.5f);
  ASSERT_TRUE(FramesUntil([&] { return Global("N").AsNumber() > 0; }, 120))
      << "no arrival; the player stands at x " << level_->OwnPlayerMoveCtrl()->transform()->position().x;
  Frames(30);
  EXPECT_EQ(Global("N").AsNumber(), 1);
  EXPECT_LT(std::abs(Global("AT").AsNumber() + 17.0), 1.5) << "the arrival is at the walk's target";
}

TEST_F(LevelSceneTest, ARangeReportForACollidersObjectThatIsGoneCallsNothing) {
  Enter();
  Scripts();
  ASSERT_TRUE(Run(R"(
    L = GameObject.Find("AdventureLevel"):GetComponent("AdventureLevelCtrl")
    N = 0
    L:SetEventRangeFunc(function() N = N + 1 end, function() N = N + 1 end, function() N = N + 1 end)
    C = GameObject.Find("AdventureLevel/EventRootNode/Range_Gate"):GetComponent("BoxCollider")
    L:OnEnterRange(C)
    GameObject.Destroy(C.gameObject)
  )"));
  EXPECT_EQ(Global("N").AsNumber(), 1);
  Frames(1);
  ASSERT_TRUE(Run("L:OnEnterRange(C) L:OnExitRange(C) L:OnStayRange(C, true)"));
  EXPECT_EQ(Global("N").AsNumber(), 1);
}

}  // namespace
}  // namespace level_test
