// The level's camera (camera-module and sub-camera modes, the reset, the
// sideways follow with the limit objects) and its touches (taps cast into
// the level, the click throttle, the touch pad's drag), on the packed level
// with injected touches; and the screen-switch hooks.
#include <cmath>
#include <string>

#include "camera/camera_module.h"
#include "camera/sub_camera.h"
#include "level_fixture.h"
#include "ui/transitions/ui_switch_screen_update.h"

namespace level_test {
namespace {

class LevelCameraTest : public LevelFixture {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    if (!HasFatalFailure()) Enter();
  }
  camera::CameraModule* Module() { return camera::FindCameraModule().get(); }
};

TEST_F(LevelCameraTest, AResetPlacesTheCameraBesideTheFocusAndTheFollowKeepsItsDepth) {
  // No mode yet: nothing moves, the offset is the focus itself.
  level_->ResetCameraPos({1, 2, 3});
  EXPECT_TRUE(Near(level_->m_CameraAndPlayerOffset, {1, 2, 3}));
  level_->InitLevel();
  ASSERT_NE(Module(), nullptr);
  level_->ResetCameraPos({0, 0, 0});
  EXPECT_TRUE(Near(Module()->Pos(), {2, 5.1f, -17.88f}));
  EXPECT_TRUE(Near(camera_->transform()->position(), {2, 5.1f, -17.88f}));
  EXPECT_TRUE(Near(engine::ToEuler(Module()->Rot()), {10, 0, 0}));
  EXPECT_TRUE(Near(level_->m_CameraAndPlayerOffset, {-2, -5.1f, 17.88f}));
  PlayerMoveController* own = Own();
  level_->SetOwnPlayerCustomPosRot({10, 1, 3}, engine::kIdentity, true);
  Frames(1);
  EXPECT_TRUE(Near(camera_->transform()->position(), {12, 6.1f, -17.88f}, 0.01f));
  level_->SetUpdateCameraPosState(false);
  level_->SetOwnPlayerCustomPosRot({0, 0, 0}, engine::kIdentity, true);
  Frames(1);
  EXPECT_TRUE(Near(camera_->transform()->position(), {12, 6.1f, -17.88f}, 0.01f));
  // The position limits are kept for the scripts; they move nothing.
  level_->SetCameraPosLimit({-5, 0, 0}, {5, 0, 0});
  EXPECT_TRUE(Near(level_->CameraPosLeftLimit(), {-5, 0, 0}));
  EXPECT_TRUE(Near(camera_->transform()->position(), {12, 6.1f, -17.88f}, 0.01f));
  (void)own;
}

// A level scene that gives the camera's vectors and the character objects
// itself: the values replace the defaults when the scene loads, and a
// script's camera reset puts the camera at the focus less the scene's
// offset, turned as the scene says.
class LevelSceneValuesTest : public LevelCameraTest {
 protected:
  void EditScene(nlohmann::json& scene) override {
    for (auto& root : scene["roots"]) {
      if (root["name"] != "AdventureLevel") continue;
      for (auto& c : root["components"]) {
        if (c["type"] != "AdventureLevelCtrl") continue;
        c["m_CameraPosOffset"] = {1, -4, 12};
        c["m_CameraRot"] = {20, 5, 0};
        c["m_CameraAndPlayerOffset"] = {0.5, -2, 6};
        c["m_MainCameraOrginPos"] = {7, 8, 9};
        c["m_CameraOriginPos"] = {0, 3, -11};
        c["PlayerMoveObj"] = "Anchors/Born";
        c["PlayerPetMoveObj"] = "Anchors/PetBorn";
        c["PlayerModelObj"] = "/AdventureLevel/Anchors/Npc_1";
        c["PlayerPetModelObj"] = "Anchors/Monster_1";
      }
    }
  }
};

TEST_F(LevelSceneValuesTest, TheScenesCameraVectorsAndObjectsReplaceTheDefaults) {
  ASSERT_NE(level_, nullptr);
  EXPECT_TRUE(Near(level_->m_CameraPosOffset, {1, -4, 12}));
  EXPECT_TRUE(Near(level_->m_CameraRot, {20, 5, 0}));
  EXPECT_TRUE(Near(level_->m_CameraAndPlayerOffset, {0.5f, -2, 6}));
  EXPECT_TRUE(Near(level_->m_MainCameraOrginPos, {7, 8, 9}));
  EXPECT_TRUE(Near(level_->m_CameraOriginPos, {0, 3, -11}));
  EXPECT_EQ(level_->PlayerMoveObj.get(), engine::GameObject::Find("AdventureLevel/Anchors/Born"));
  EXPECT_EQ(level_->PlayerPetMoveObj.get(), engine::GameObject::Find("AdventureLevel/Anchors/PetBorn"));
  EXPECT_EQ(level_->PlayerModelObj.get(), engine::GameObject::Find("AdventureLevel/Anchors/Npc_1"));
  EXPECT_EQ(level_->PlayerPetModelObj.get(), engine::GameObject::Find("AdventureLevel/Anchors/Monster_1"));
  EXPECT_NE(level_->PlayerMoveObj.get(), nullptr);
  Scripts();
  ASSERT_TRUE(Run(R"(
    local l = GameObject.Find("AdventureLevel"):GetComponent("AdventureLevelCtrl")
    SEEN = table.concat({l.m_CameraPosOffset.x, l.m_CameraPosOffset.y, l.m_CameraPosOffset.z, l.PlayerMoveObj.name}, " ")
    l:InitLevel()
    l:ResetCameraPos(Vector3.New(5, 1, 2))
  )"));
  EXPECT_EQ(Global("SEEN").AsString(), "1 -4 12 Born");
  ASSERT_NE(Module(), nullptr);
  EXPECT_TRUE(Near(Module()->Pos(), {4, 5, -10}));
  EXPECT_TRUE(Near(camera_->transform()->position(), {4, 5, -10}));
  EXPECT_TRUE(Near(engine::ToEuler(Module()->Rot()), {20, 5, 0}, 0.01f));
  EXPECT_TRUE(Near(level_->m_CameraOriginPos, {4, 5, -10}));
  EXPECT_TRUE(Near(level_->m_CameraAndPlayerOffset, {1, -4, 12}));
}

// The player walks right by joystick toward the right limit object (x 40):
// from the first frame it is in view the camera holds there; walking back
// far enough, the follow resumes.
TEST_F(LevelCameraTest, ALimitObjectInViewHoldsTheCameraWhereItCameIntoView) {
  level_->InitLevel();
  level_->ResetCameraPos({20, 0, 0});
  level_->SetCameraPosRightLimitObj(engine::GameObject::Find("AdventureLevel/Limits/RightLimit"));
  level_->SetCameraPosLeftLimitObj(engine::GameObject::Find("AdventureLevel/Limits/LeftLimit"));
  PlayerMoveController* own = Own();
  level_->SetOwnPlayerCustomPosRot({20, 0, 0}, engine::kIdentity, false);
  Frames(2);
  EXPECT_FALSE(level_->LeftHeld());
  ui::JoystickAxes::SetAxis("Horizontal", 1);
  ASSERT_TRUE(FramesUntil([&] { return level_->RightLastOkCameraPos() != Vector3(0.0f); }, 300));
  const Vector3 held = level_->RightLastOkCameraPos();
  EXPECT_LT(held.x, 38.0f);
  Frames(20);
  EXPECT_GT(own->transform()->position().x, held.x + level_->m_CameraAndPlayerOffset.x + 2.0f);  // walked on
  EXPECT_TRUE(Near(camera_->transform()->position(), held, 0.01f));
  ui::JoystickAxes::SetAxis("Horizontal", -1);
  ASSERT_TRUE(FramesUntil([&] { return own->transform()->position().x < 10.0f; }, 300));
  ui::JoystickAxes::Reset();
  Frames(1);
  EXPECT_TRUE(Near(level_->RightLastOkCameraPos(), Vector3(0.0f)));
  const Vector3 p = own->transform()->position();
  EXPECT_NEAR(camera_->transform()->position().x, p.x - level_->m_CameraAndPlayerOffset.x, 0.01f);
}

// A held position that is exactly the zero vector is held like any other
// (it is not taken for "none" and captured again at the next frame).
TEST_F(LevelCameraTest, AHeldCameraPositionOfExactlyZeroIsKept) {
  level_->InitLevel();
  PlayerMoveController* own = Own();
  level_->SetOwnPlayerCustomPosRot({4, 0, 0}, engine::kIdentity, true);
  // The candidate is the player's position less the offset, at depth 0: zero here.
  level_->m_CameraAndPlayerOffset = Vector3(4, 0, 0);
  level_->m_CameraOriginPos = Vector3(0.0f);
  engine::GameObject* near = engine::GameObject::Create("NearLimit");
  near->transform()->SetPosition({0, 0, 30});
  level_->SetCameraPosLeftLimitObj(near);
  Frames(1);
  ASSERT_TRUE(level_->LeftHeld());
  EXPECT_TRUE(Near(level_->LeftLastOkCameraPos(), Vector3(0.0f)));
  level_->SetOwnPlayerCustomPosRot({5, 0, 0}, engine::kIdentity, true);
  Frames(1);
  EXPECT_TRUE(Near(Module()->Pos(), Vector3(0.0f)));
  EXPECT_TRUE(Near(level_->LeftLastOkCameraPos(), Vector3(0.0f)));
  level_->ResetLastOkCameraPos();
  EXPECT_FALSE(level_->LeftHeld());
  Frames(1);
  EXPECT_TRUE(Near(level_->LeftLastOkCameraPos(), {1, 0, 0}));
  (void)own;
}

// A limit object straight above or below the candidate (no horizontal
// offset) is at 90 degrees to the view's centre: not in view, on either
// side, so nothing is held; moved out in front it is.
TEST_F(LevelCameraTest, ALimitObjectWithNoHorizontalOffsetFromTheCandidateIsNotInView) {
  level_->InitLevel();
  PlayerMoveController* own = Own();
  level_->SetOwnPlayerCustomPosRot({7, 0, 0}, engine::kIdentity, true);
  // The candidate: the player's position less the offset, at depth 5.
  level_->m_CameraAndPlayerOffset = Vector3(4, 0, 0);
  level_->m_CameraOriginPos = Vector3(0, 0, 5);
  engine::GameObject* above = engine::GameObject::Create("AboveLimit");
  above->transform()->SetPosition({3, 6, 5});
  for (bool left : {true, false}) {
    if (left) level_->SetCameraPosLeftLimitObj(above);
    else {
      level_->SetCameraPosLeftLimitObj(nullptr);
      level_->SetCameraPosRightLimitObj(above);
    }
    Frames(1);
    EXPECT_FALSE(level_->LeftHeld()) << left;
    EXPECT_TRUE(Near(level_->RightLastOkCameraPos(), Vector3(0.0f))) << left;
    EXPECT_TRUE(Near(Module()->Pos(), {3, 0, 5})) << "the follow goes on (" << left << ")";
  }
  above->transform()->SetPosition({3, 6, 40});
  Frames(1);
  EXPECT_TRUE(Near(level_->RightLastOkCameraPos(), {3, 0, 5})) << "in front it is in view";
  (void)own;
}

TEST_F(LevelCameraTest, LayerNamesCountOnceAndOnlyAtTheModulesFirstFetch) {
  const int character = engine::LayerMask::NameToLayer("Character");
  const int effect = engine::LayerMask::NameToLayer("EffectSkill");
  camera_->cullingMask = 0;
  level_->AddCameraLayerNames("Character");
  level_->AddCameraLayerNames("Character");
  level_->AddCameraLayerNames("NoSuchLayer");
  EXPECT_EQ(level_->CameraLayerNames().size(), 2u);
  level_->InitLevel();
  EXPECT_EQ(camera_->cullingMask, 1 << character);
  level_->AddCameraLayerNames("EffectSkill");
  level_->InitLevel();
  EXPECT_EQ(camera_->cullingMask & (1 << effect), 0);
  EXPECT_EQ(level_->GetSubCamera(), camera_);
}

TEST_F(LevelCameraTest, TheSubCameraIsMadeOnceShownAndStaysWhenTheModuleTakesOver) {
  level_->SetUseSubCamera(true);
  level_->SetUseSubCamera(true);
  camera::SubCamera* sub = level_->SubCameraOf();
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(sub->IsShown());
  EXPECT_EQ(sub->Sub_Camera()->clearFlags, engine::CameraClearFlags::Depth);
  EXPECT_TRUE(Near(level_->m_MainCameraOrginPos, {2, 5.1f, -17.88f}));
  EXPECT_EQ(level_->GetSubCamera(), sub->Sub_Camera());
  level_->ResetCameraPos({0, 0, 10});
  EXPECT_TRUE(Near(camera_->transform()->position(), {2, 5.1f, -7.88f}));
  level_->InitLevel();
  const auto cams = ui::UI_SwitchScreen_Update::Instance()->Cameras();
  ASSERT_EQ(cams.size(), 3u);  // the UI's, the sub camera, the main camera
  EXPECT_EQ(cams[1], sub->Sub_Camera());
  EXPECT_EQ(cams[2], camera_);
  level_->SetUseSubCamera(false);
  EXPECT_EQ(level_->SubCameraOf(), sub);
  EXPECT_TRUE(sub->IsShown());
  EXPECT_EQ(level_->GetSubCamera(), camera_);
}

// A script's camera reset to a focus of no number or an endless one, in the
// camera-module mode and the sub-camera mode, is refused with an error: the
// main camera stays where it was, at numbers, and the follow goes on from
// the reset before.
TEST_F(LevelCameraTest, AResetToAFocusOfNoNumberLeavesTheCameraAndTheFollowAsTheyWere) {
  level_->InitLevel();
  ASSERT_NE(Module(), nullptr);
  PlayerMoveController* own = Own();
  ASSERT_NE(own, nullptr);
  Scripts();
  ASSERT_TRUE(Run(R"(L = GameObject.Find("AdventureLevel"):GetComponent("AdventureLevelCtrl"))"));
  struct Row {
    const char* sub;
    const char* focus;
  };
  const Row rows[] = {{"false", "0 / 0, 0, 0"}, {"false", "1 / 0, 0, 0"}, {"true", "0, 0 / 0, 0"},
                      {"true", "0, 0, -1 / 0"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.sub) + ": " + r.focus);
    level_->SetOwnPlayerCustomPosRot({0, 0, 0}, engine::kIdentity, true);
    ASSERT_TRUE(Run(std::string("L:SetUseSubCamera(") + r.sub + ") L:ResetCameraPos(Vector3.New(0, 0, 0))"));
    ASSERT_TRUE(Near(camera_->transform()->position(), {2, 5.1f, -17.88f}));
    {
      engine::LogCapture log;
      ASSERT_TRUE(Run(std::string("L:ResetCameraPos(Vector3.New(") + r.focus + "))"));
      EXPECT_TRUE(log.Contains(engine::LogType::Error, "ResetCameraPos: a focus of no number"));
    }
    EXPECT_TRUE(Near(camera_->transform()->position(), {2, 5.1f, -17.88f}));
    EXPECT_TRUE(Near(Module()->Pos(), {2, 5.1f, -17.88f}));
    Frames(1);
    EXPECT_TRUE(Near(camera_->transform()->position(), {2, 5.1f, -17.88f}, 0.01f));
    level_->SetOwnPlayerCustomPosRot({10, 1, 3}, engine::kIdentity, true);
    Frames(1);
    EXPECT_TRUE(Near(camera_->transform()->position(), {12, 6.1f, -17.88f}, 0.01f));
  }
}

// A camera offset of no number that a script wrote into the level leads
// to no place: a reset then leaves the camera where it stood, turned as it
// was, with the follow going on, in either camera mode.
TEST_F(LevelCameraTest, AResetWithAnOffsetOfNoNumberLeavesTheCameraAndTheFollowAsTheyWere) {
  level_->InitLevel();
  ASSERT_NE(Module(), nullptr);
  PlayerMoveController* own = Own();
  ASSERT_NE(own, nullptr);
  Scripts();
  ASSERT_TRUE(Run(R"(L = GameObject.Find("AdventureLevel"):GetComponent("AdventureLevelCtrl"))"));
  struct Row {
    const char* sub;
    const char* field;
    const char* value;
  };
  const Row rows[] = {{"false", "m_CameraPosOffset", "0 / 0, 0, 0"},
                      {"true", "m_CameraPosOffset", "0, 1 / 0, 0"},
                      {"false", "m_CameraPosOffset", "1, 4, -1 / 0"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.sub) + ": " + r.field + " " + r.value);
    level_->SetOwnPlayerCustomPosRot({0, 0, 0}, engine::kIdentity, true);
    ASSERT_TRUE(Run(std::string("L:SetUseSubCamera(") + r.sub + ") L:ResetCameraPos(Vector3.New(0, 0, 0))"));
    ASSERT_TRUE(Near(camera_->transform()->position(), {2, 5.1f, -17.88f}));
    const engine::Quaternion turned = camera_->transform()->rotation();
    ASSERT_TRUE(Run(std::string("saved = L.") + r.field + " L." + r.field + " = Vector3.New(" + r.value + ")"));
    {
      engine::LogCapture log;
      ASSERT_TRUE(Run("L:ResetCameraPos(Vector3.New(3, 0, 0))"));
      EXPECT_TRUE(log.Contains(engine::LogType::Error, "ResetCameraPos"));
    }
    EXPECT_TRUE(Near(camera_->transform()->position(), {2, 5.1f, -17.88f}));
    EXPECT_TRUE(engine::Finite(Module()->Pos()));
    EXPECT_TRUE(Near(level_->m_CameraOriginPos, {2, 5.1f, -17.88f}));
    EXPECT_GT(std::abs(glm::dot(camera_->transform()->rotation(), turned)), 0.9999f) << "the camera lost its turn";
    EXPECT_GT(std::abs(glm::dot(Module()->Rot(), turned)), 0.9999f) << "the camera module lost its turn";
    level_->SetOwnPlayerCustomPosRot({10, 1, 3}, engine::kIdentity, true);
    Frames(1);
    EXPECT_TRUE(Near(camera_->transform()->position(), {12, 6.1f, -17.88f}, 0.01f)) << "the follow stopped";
    ASSERT_TRUE(Run(std::string("L.") + r.field + " = saved"));
  }
}

TEST_F(LevelCameraTest, TheScreenSwitchHooksReachTheTransitionAndItsCompletionComes) {
  Scripts();
  ASSERT_TRUE(Run(R"(
    L = GameObject.Find("AdventureLevel"):GetComponent("AdventureLevelCtrl")
    DONE = 0
    L:SetSwitchScreenPrefabName("UI_Switch_A", "UI_Switch_B")
    L:SetSwitchScreenParam(3, 720)
    L:SetSwitchScreenBlackBGShow(true)
    L:DoSwitchScreen(0.2, 0.3, true, function() DONE = DONE + 1 end)
  )"));
  auto* sw = ui::UI_SwitchScreen_Update::Instance();
  EXPECT_EQ(ui::UI_SwitchScreen_Update::FirstPrefabName(), "UI_Switch_A");
  EXPECT_EQ(sw->Depth(), 3);
  EXPECT_EQ(sw->Height(), 720);
  EXPECT_TRUE(sw->BlackBGShown());
  EXPECT_TRUE(sw->Playing());
  Frames(10);
  EXPECT_EQ(Global("DONE").AsNumber(), 0);
  Frames(8);
  EXPECT_EQ(Global("DONE").AsNumber(), 1);
  Frames(20);
  EXPECT_EQ(Global("DONE").AsNumber(), 1);
  ASSERT_TRUE(Run("L:ReleaseSwitchScreen()"));
  Frames(1);
  EXPECT_EQ(engine::GameObject::Find(ui::UI_SwitchScreen_Update::kObjectName), nullptr);
}

// ---- touches ----

class LevelTouchTest : public LevelCameraTest {
 protected:
  void SetUp() override {
    LevelCameraTest::SetUp();
    if (HasFatalFailure()) return;
    level_->InitLevel();
    level_->ResetCameraPos({6, 0, 0});
    Frames(1);
    Scripts();
    ASSERT_TRUE(Run(R"(
      L = GameObject.Find("AdventureLevel"):GetComponent("AdventureLevelCtrl")
      T = {}
      L:SetTapCallbackFunc(function(go) T[#T + 1] = go.name end)
      P = {}
      -- One argument: the start point as a Vector2.
      L:SetPanLeftCallbackFunc(function(...)
        local p = ...
        ARGS, KIND = select("#", ...), type(p)
        P[#P + 1] = p.x .. "," .. p.y
      end)
      function Taps() local t = table.concat(T, ",") T = {} return t end
      function Pans() local p = table.concat(P, ";") P = {} return p end
    )"));
  }
  // Where the crate (6, 1, -4) shows; the ground lies behind it.
  engine::Vector2 Crate() {
    const Vector3 s = ScreenOf({6, 1, -4});
    return {s.x, s.y};
  }
  std::string Taps() {
    Run("OUT = Taps()");
    return Global("OUT").AsString();
  }
  // The first finger at a point in a phase, and the frame that sees it.
  void Finger(engine::TouchPhase phase, const engine::Vector2& p) {
    engine::Input::InjectTouch(0, phase, p);
    Frames(1);
  }
  std::string Pans() {
    Run("OUT = Pans()");
    return Global("OUT").AsString();
  }
};

TEST_F(LevelTouchTest, ATapReportsEveryObjectOnItsRayNearestFirstAndTheThrottleDropsAQuickSecond) {
  TapAt(Crate());
  EXPECT_EQ(Taps(), "Crate,Ground");
  EXPECT_EQ(level_->LastTapHits().size(), 2u);
  EXPECT_GT(glm::dot(level_->LastTapRay().direction, level_->LastTapRay().direction), 0.99f);
  TapAt(Crate());  // 2 frames later: inside the 0.2 s interval
  EXPECT_EQ(Taps(), "");
  PassThrottle();
  TapAt({5, 700});  // the sky: nothing hit
  EXPECT_EQ(Taps(), "");
  EXPECT_TRUE(level_->LastTapHits().empty());
}

// A tap dropped while clicks are off leaves the throttle alone: the next
// tap, at once after clicks come back, goes through.
TEST_F(LevelTouchTest, ATapDroppedWhileClicksAreOffDoesNotHoldBackTheNext) {
  PassThrottle();
  ASSERT_TRUE(Run("L.CanClick = false"));
  TapAt(Crate());
  EXPECT_EQ(Taps(), "");
  ASSERT_TRUE(Run("L.CanClick = true"));
  TapAt(Crate());
  EXPECT_EQ(Taps(), "Crate,Ground");
}

TEST_F(LevelTouchTest, AMovedTouchReportsWhereItBeganAndKeepsTapsOutUntilItEnds) {
  PassThrottle();
  Finger(engine::TouchPhase::Began, {400, 300});
  Finger(engine::TouchPhase::Moved, {403, 300});
  EXPECT_TRUE(level_->IsPanMoved());
  EXPECT_EQ(Pans().substr(0, 7), "400,300");
  EXPECT_EQ(Global("ARGS").AsNumber(), 1.0) << "the start point comes as one position";
  EXPECT_EQ(Global("KIND").AsString(), "userdata");
  ASSERT_TRUE(Run("L:SetPanLeftCallbackFunc(function(p) START = p end)"));
  Finger(engine::TouchPhase::Moved, {405, 300});
  ASSERT_TRUE(Run("SX, SY = START.x, START.y"));
  EXPECT_EQ(Global("SX").AsNumber(), 400.0);
  EXPECT_EQ(Global("SY").AsNumber(), 300.0);
  ASSERT_TRUE(Run(R"(L:SetPanLeftCallbackFunc(function(p) P[#P + 1] = p.x .. "," .. p.y end))"));
  // A second finger's tap while the drag lasts is dropped.
  TapAt(Crate(), 1);
  EXPECT_EQ(Taps(), "");
  engine::Input::InjectTouch(0, engine::TouchPhase::Ended, {403, 300});
  Frames(2);
  EXPECT_FALSE(level_->IsPanMoved());
  PassThrottle();
  TapAt(Crate());
  EXPECT_EQ(Taps(), "Crate,Ground");

  // A larger threshold: 3 pixels are not enough any more; the pan recognizer takes its own.
  ASSERT_TRUE(Run("L:SetPanCheckMoveValue(20, 1.0)"));
  EXPECT_FLOAT_EQ(level_->PanRecognizer()->minDistanceToPanCm(), 1.0f);
  PassThrottle();
  Finger(engine::TouchPhase::Began, {400, 300});
  Finger(engine::TouchPhase::Moved, {403, 300});
  EXPECT_FALSE(level_->IsPanMoved());
  Finger(engine::TouchPhase::Moved, {425, 300});
  EXPECT_TRUE(level_->IsPanMoved());
  engine::Input::InjectTouch(0, engine::TouchPhase::Ended, {425, 300});
  Frames(2);
  EXPECT_EQ(Pans().substr(0, 7), "400,300");
}

// A reset in the middle of a drag ends the drag with the touches: the
// finger's lift reaches no recognizer, and the next tap goes through.
TEST_F(LevelTouchTest, AResetInTheMiddleOfADragEndsItAndTheNextTapGoesThrough) {
  PassThrottle();
  Finger(engine::TouchPhase::Began, {400, 300});
  Finger(engine::TouchPhase::Moved, {403, 300});
  ASSERT_TRUE(level_->IsPanMoved());
  ASSERT_TRUE(Run("L:ResetAll()"));
  EXPECT_FALSE(level_->IsPanMoved());
  engine::Input::InjectTouch(0, engine::TouchPhase::Ended, {403, 300});
  Frames(2);
  PassThrottle();
  TapAt(Crate());
  EXPECT_EQ(Taps(), "Crate,Ground");
}

// A reset while a finger is down starts the touches afresh: that finger's
// lift is no tap, the next tap goes through, and the pan recognizer has
// its own distance again. A reset from a tap's own script (its recognizer
// is reporting) leaves the next taps and drags working too.
TEST_F(LevelTouchTest, AResetWithAFingerDownStartsTheTouchesAfreshAndTapsGoOn) {
  ASSERT_TRUE(Run("L:SetPanCheckMoveValue(20, 1.0)"));
  PassThrottle();
  Finger(engine::TouchPhase::Began, Crate());
  ASSERT_TRUE(Run("L:ResetAll()"));
  ASSERT_TRUE(level_->HasGestures());
  EXPECT_FLOAT_EQ(level_->PanRecognizer()->minDistanceToPanCm(), scenes::AdventureLevelCtrl::kPanMinCm);
  engine::Input::InjectTouch(0, engine::TouchPhase::Ended, Crate());
  Frames(2);
  EXPECT_EQ(Taps(), "");
  PassThrottle();
  TapAt(Crate());
  EXPECT_EQ(Taps(), "Crate,Ground");

  ASSERT_TRUE(Run("L:SetTapCallbackFunc(function(go) T[#T + 1] = go.name L:ResetAll() end)"));
  PassThrottle();
  TapAt(Crate());
  EXPECT_EQ(Taps(), "Crate,Ground");
  PassThrottle();
  TapAt(Crate());
  EXPECT_EQ(Taps(), "Crate,Ground");
  // Back to a plain tap callback: taps and drags go on as before.
  ASSERT_TRUE(Run("L:SetTapCallbackFunc(function(go) T[#T + 1] = go.name end)"));
  PassThrottle();
  TapAt(Crate());
  EXPECT_EQ(Taps(), "Crate,Ground");
  PassThrottle();
  ASSERT_TRUE(Run("L:SetPanCheckMoveValue(2, 1.0)"));
  Finger(engine::TouchPhase::Began, {400, 300});
  Finger(engine::TouchPhase::Moved, {403, 300});
  EXPECT_TRUE(level_->IsPanMoved());
  EXPECT_EQ(Pans().substr(0, 7), "400,300");
}

}  // namespace
}  // namespace level_test
