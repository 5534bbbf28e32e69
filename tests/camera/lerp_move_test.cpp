// The lerp-move camera: moves of the camera module's pose to a target, their
// arrival, and the pans it reports, with touches injected as a device gives them.
#include "camera/lerp_move_camera.h"
#include "camera_fixture.h"
#include "engine/ui/ui.h"
#include "gestures/gesture_kit.h"

namespace camera_test {
namespace {

using camera::LerpMoveCamera;
using engine::TouchPhase;
using engine::Vector3;

class LerpMoveTest : public CameraFixture {
 protected:
  void SetUp() override {
    CameraFixture::SetUp();
    engine::Screen::SetResolution(1920, 1080);
    engine::Screen::SetDpi(254.0f);  // 100 pixels a centimetre
    cam_ = MakeMainCamera();
    MakeGameManager();
    lerp_ = engine::GameObject::Create("Adventure")->AddComponent<LerpMoveCamera>();
    lerp_->OnMoveFinished = [this] { ++finished_; };
  }
  // Frames until the move ends (bounded); the game time it took.
  float RunMove(float dt, int maxFrames = 100000) {
    float t = 0.0f;
    for (int i = 0; i < maxFrames && lerp_->IsMoving(); ++i) {
      Frames(1, dt);
      t += dt;
    }
    return t;
  }
  engine::Camera* cam_ = nullptr;
  LerpMoveCamera* lerp_ = nullptr;
  int finished_ = 0;
};

TEST_F(LerpMoveTest, AMoveToWhereTheCameraIsArrivesAtOnce) {
  lerp_->MoveTo(Module().Pos(), Module().Rot());
  Frames(1);
  EXPECT_EQ(finished_, 1);
  EXPECT_FALSE(lerp_->IsMoving());
}

TEST_F(LerpMoveTest, EachFrameCoversTheFractionOfTheRestAndItGrowsNearTheTarget) {
  lerp_->MoveTo({0, 0, 10}, engine::Euler(0, 90, 0));
  EXPECT_FLOAT_EQ(lerp_->CurSpeed(), 0.01f);
  Frames(1);
  EXPECT_TRUE(Near(Module().Pos(), {0, 0, 0.1f}));
  Frames(99);
  EXPECT_NEAR(Module().Pos().z, 10.0f - 10.0f * std::pow(0.99f, 100.0f), 1e-3f);
  EXPECT_FLOAT_EQ(lerp_->CurSpeed(), 0.01f);  // still farther than 0.1
  RunMove(1.0f / 60.0f);
  EXPECT_EQ(finished_, 1);
  EXPECT_GT(lerp_->CurSpeed(), 0.01f);
  EXPECT_TRUE(LerpMoveCamera::IsWithinEpsilon(Module().Pos(), {0, 0, 10}, 0.005f));
  // Arrival does not snap: the last interpolated pose stays.
  const Vector3 held = Module().Pos();
  Frames(3);
  EXPECT_TRUE(Near(Module().Pos(), held));
}

TEST_F(LerpMoveTest, TheCameraTravelsAStraightLineInTheSameTimeAtAnyFrameRate) {
  // From (10, 0, 0) to (0, 0, 10): a straight line keeps x + z at 10 (an arc
  // about the origin would bulge out to a length of 10).
  struct Run {
    float dt;
    float arrival;
    float zAfterOneSecond;
  };
  std::vector<Run> runs = {{1.0f / 30.0f, 0, 0}, {1.0f / 60.0f, 0, 0}, {1.0f / 144.0f, 0, 0}};
  for (Run& r : runs) {
    Module().SetPos({10, 0, 0});
    lerp_->MoveTo({0, 0, 10}, engine::kIdentity);
    float t = 0.0f;
    bool straight = true;
    while (lerp_->IsMoving() && t < 100.0f) {
      Frames(1, r.dt);
      t += r.dt;
      const Vector3 p = Module().Pos();
      straight = straight && std::abs(p.x + p.z - 10.0f) < 1e-3f && std::abs(p.y) < 1e-6f;
      if (std::abs(t - 1.0f) < r.dt * 0.5f) r.zAfterOneSecond = p.z;
    }
    r.arrival = t;
    EXPECT_TRUE(straight) << "dt " << r.dt;
  }
  for (const Run& r : runs) {
    EXPECT_NEAR(r.zAfterOneSecond, runs[1].zAfterOneSecond, 0.02f) << "dt " << r.dt;
    EXPECT_NEAR(r.arrival, runs[1].arrival, 0.05f * runs[1].arrival) << "dt " << r.dt;
  }
  EXPECT_EQ(finished_, 3);
}

TEST_F(LerpMoveTest, ASecondMoveReplacesTheFirstAndOneStartedFromTheCallbackRuns) {
  lerp_->MoveTo({0, 0, 5}, engine::kIdentity);
  Frames(10);
  lerp_->MoveTo({0, 3, 0}, engine::kIdentity);
  EXPECT_FLOAT_EQ(lerp_->CurSpeed(), 0.01f);
  RunMove(1.0f / 60.0f);
  EXPECT_EQ(finished_, 1);
  EXPECT_TRUE(LerpMoveCamera::IsWithinEpsilon(Module().Pos(), {0, 3, 0}, 0.005f));
  // The finished callback chains the next move.
  int chained = 0;
  lerp_->OnMoveFinished = [&] {
    if (++chained == 1) lerp_->MoveTo({2, 3, 0}, engine::kIdentity);
  };
  lerp_->MoveTo({1, 3, 0}, engine::kIdentity);
  RunMove(1.0f / 60.0f);
  EXPECT_EQ(chained, 2);
  EXPECT_TRUE(LerpMoveCamera::IsWithinEpsilon(Module().Pos(), {2, 3, 0}, 0.005f));
}

TEST_F(LerpMoveTest, StoppingOrJumpingEndsAMoveWithoutItsCallback) {
  engine::GameObject* anchor = engine::GameObject::Create("BossAnchor");
  anchor->transform()->SetPositionAndRotation({4, 5, 6}, engine::Euler(10, 20, 0));
  lerp_->MoveTo(anchor->transform());
  anchor->transform()->SetPosition({40, 50, 60});  // not followed
  Frames(5);
  lerp_->StopMove();
  const Vector3 held = Module().Pos();
  Frames(5);
  EXPECT_TRUE(Near(Module().Pos(), held));
  lerp_->MoveTo({9, 9, 9}, engine::kIdentity);
  lerp_->SetTarget(anchor->transform());
  EXPECT_FALSE(lerp_->IsMoving());
  EXPECT_TRUE(Near(Module().Pos(), {40, 50, 60}));
  EXPECT_TRUE(Near(Module().Rot(), engine::Euler(10, 20, 0)));
  Frames(2);
  EXPECT_EQ(finished_, 0);
  lerp_->MoveTo(nullptr);
  EXPECT_FALSE(lerp_->IsMoving());
}

TEST_F(LerpMoveTest, AZeroRotationKeepsTheCamerasOwnAndTheModuleCanBeSwitchedOff) {
  Module().SetRot(engine::Euler(0, 30, 0));
  lerp_->MoveTo({0, 0, 0.001f}, engine::Quaternion(0, 0, 0, 0));
  Frames(2);
  EXPECT_EQ(finished_, 1);
  EXPECT_TRUE(Near(Module().Rot(), engine::Euler(0, 30, 0)));
  // With the module switched off the moves change its pose but not the camera.
  lerp_->SetEnableCameraModule(false);
  lerp_->MoveTo({0, 0, 0.002f}, engine::kIdentity);
  const Vector3 shown = cam_->transform()->position();
  Frames(2);
  EXPECT_FALSE(Module().Enable);
  EXPECT_TRUE(Near(cam_->transform()->position(), shown));
  lerp_->SetEnableCameraModule(true);
  Frames(1);
  EXPECT_TRUE(Near(cam_->transform()->position(), Module().Pos()));
}

// A script puts the camera module where no number is, or at an infinity,
// for one frame while a move is under way: the camera holds where it stood
// and the move carries on to its target.
TEST_F(LerpMoveTest, AModulePositionOfNoNumberForAFrameLeavesTheMoveToArrive) {
  Scripts();
  for (const char* lost : {"Vector3.New(0/0, 0, 0)", "Vector3.New(0, 1/0, 0)", "Vector3.New(0, 0, -1/0)"}) {
    SCOPED_TRACE(lost);
    finished_ = 0;
    Module().SetPos({0, 0, 0});
    lerp_->MoveTo({0, 0, 10}, engine::kIdentity);
    Frames(30);
    const Vector3 held = Module().Pos();
    ASSERT_TRUE(Run(std::string("ClientFramework.LuaHelper.GetGameManager():GetGameModule('CameraModule').Pos = ") +
                    lost));
    EXPECT_TRUE(Near(Module().Pos(), held));
    Frames(1);
    EXPECT_TRUE(engine::Finite(cam_->transform()->position()));
    RunMove(1.0f / 60.0f, 5000);
    EXPECT_EQ(finished_, 1);
    EXPECT_TRUE(LerpMoveCamera::IsWithinEpsilon(Module().Pos(), {0, 0, 10}, 0.005f)) << Module().Pos().z;
  }
}

// A script asks for a move to where no number is, or to an infinity, or to
// a transform standing there: there is no place to go, so the move ends
// where the camera stands and its caller hears of it, the camera untouched.
TEST_F(LerpMoveTest, AMoveToNoNumberEndsWhereTheCameraStandsWithItsCallback) {
  Scripts();
  script::LuaManager::Find()->state()->SetGlobal("lerp", lerp_);
  engine::GameObject::Create("Anchor");
  ASSERT_TRUE(Run("arrived = 0; lerp.OnMoveFinished = function() arrived = arrived + 1 end"));
  for (const char* call :
       {"lerp:MoveTo(Vector3.New(0/0, 0, 0), Quaternion.Euler(0, 45, 0))",
        "lerp:MoveTo(Vector3.New(0, 1/0, 0), Quaternion.Euler(0, 45, 0))",
        "lerp:MoveTo(Vector3.New(0, 0, -1/0), Quaternion.Euler(0, 45, 0))",
        "local t = GameObject.Find('Anchor').transform; t.position = Vector3.New(0/0, 0, 0); lerp:MoveTo(t)"}) {
    SCOPED_TRACE(call);
    ASSERT_TRUE(Run("arrived = 0"));
    Module().SetPos({1, 2, 3});
    Module().SetRot(engine::kIdentity);
    ASSERT_TRUE(Run(call));
    Frames(3);
    EXPECT_EQ(Global("arrived").AsNumber(), 1);
    EXPECT_FALSE(lerp_->IsMoving());
    EXPECT_TRUE(Near(Module().Pos(), {1, 2, 3}));
    EXPECT_TRUE(Near(Module().Rot(), engine::kIdentity));
    EXPECT_TRUE(Near(cam_->transform()->position(), {1, 2, 3}));
    // The next move runs as ever.
    ASSERT_TRUE(Run("lerp:MoveTo(Vector3.New(1, 2, 3.001), Quaternion.Euler(0, 0, 0))"));
    Frames(2);
    EXPECT_EQ(Global("arrived").AsNumber(), 2);
  }
}

TEST_F(LerpMoveTest, AFinishedPanIsReportedWithItsTravelUnlessItBeganOverTheUi) {
  std::vector<Vector3> pans;
  lerp_->OnPanFinished = [&](const Vector3& v) { pans.push_back(v); };
  auto drag = [](engine::Vector2 from, engine::Vector2 to) {
    engine::Input::InjectTouch(0, TouchPhase::Began, from);
    Frames(1);
    engine::Input::InjectTouch(0, TouchPhase::Moved, (from + to) * 0.5f);
    Frames(1);
    engine::Input::InjectTouch(0, TouchPhase::Moved, to);
    Frames(1);
    engine::Input::InjectTouch(0, TouchPhase::Ended, to);
    Frames(2);
  };
  drag({800, 500}, {1000, 440});
  ASSERT_EQ(pans.size(), 1u);
  EXPECT_TRUE(Near(pans[0], {200, -60, 0}));
  drag({800, 500}, {820, 500});  // 0.2 cm: no pan
  EXPECT_EQ(pans.size(), 1u);
  // A pan that begins on a UI element is the UI's.
  engine::GameObject* canvas = engine::GameObject::Create("Canvas", true);
  canvas->AddComponent<engine::Canvas>();
  canvas->AddComponent<engine::GraphicRaycaster>();
  engine::GameObject* panel = engine::GameObject::Create("Panel", true);
  panel->transform()->SetParent(canvas->transform(), false);
  panel->rectTransform()->SetSizeDelta({400, 400});
  panel->AddComponent<engine::Image>();
  engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  drag({960, 540}, {1200, 540});
  EXPECT_EQ(pans.size(), 1u);
  // Disabled, the component reports nothing.
  lerp_->SetEnabled(false);
  drag({100, 100}, {400, 100});
  EXPECT_EQ(pans.size(), 1u);
  lerp_->SetEnabled(true);
  drag({100, 100}, {400, 100});
  EXPECT_EQ(pans.size(), 2u);
}

TEST_F(LerpMoveTest, ScriptsMoveTheCameraAndHearOfArrivalsAndPans) {
  Scripts();
  script::LuaManager::Find()->state()->SetGlobal("lerp", lerp_);
  ASSERT_TRUE(Run(R"(
    arrived = 0
    lerp.OnMoveFinished = function() arrived = arrived + 1 end
    lerp.OnPanFinished = function(v) panned = v.x .. "," .. v.y .. "," .. v.z end
    lerp:MoveTo(Vector3.New(0, 0, 0.001), Quaternion.Euler(0, 45, 0))
  )"));
  Frames(2);
  EXPECT_EQ(Global("arrived").AsNumber(), 1);
  lerp_->OnPanFinished(Vector3(3, 4, 0));
  EXPECT_EQ(Global("panned").AsString(), "3,4,0");
  ASSERT_TRUE(Run("lerp.EnableCameraModule = false; lerp:StopMove()"));
  EXPECT_FALSE(Module().Enable);
}

}  // namespace
}  // namespace camera_test
