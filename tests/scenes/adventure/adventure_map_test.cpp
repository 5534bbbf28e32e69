// The adventure map's curve camera and the challenge control on the booted
// client: the curve's pose table, the easing, pans and taps from injected
// touches (taps cast real rays and run into the shared input lock), the
// tap recognizer's registration, the camera module following the curve,
// and the challenge's focus, back, reset, presentation and layer-17 taps,
// from native code and from scripts.
#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "camera/lerp_move_camera.h"
#include "gestures/gk_pan_recognizer.h"
#include "gestures/gk_tap_recognizer.h"
#include "map_fixture.h"
#include "scenes/adventure/adv_challenge_ctrl.h"
#include "scenes/adventure/adventure_map_ctrl.h"
#include "engine/core/resets.h"
#include "script/delay_lua_fun.h"
#include "script/lua_helper.h"
#include "ui/tween/bezier_curve.h"

namespace adventure_test {
namespace {

using scenes::AdvChallengeCtrl;
using scenes::AdventureMapCtrl;

int Registered(const std::shared_ptr<gestures::GkAbstractGestureRecognizer>& r) {
  const auto& all = gestures::GestureKit::instance().recognizers();
  return static_cast<int>(std::count(all.begin(), all.end(), r));
}

bool SamePose(const Vector3& a, const Vector3& b, float eps = 1e-3f) { return glm::length(a - b) <= eps; }
bool SameRot(const Quaternion& a, const Quaternion& b) { return std::abs(glm::dot(a, b)) > 0.99999f; }

class AdventureMapTest : public MapFixture {
 protected:
  void SetUp() override {
    MapFixture::SetUp();
    if (HasFatalFailure()) return;
    // Three points joined by straight segments of 20 units, each point
    // with its direction angles.
    engine::GameObject* go = engine::GameObject::Create("MapCurve");
    curve_ = go->AddComponent<ui::BezierCurve>();
    const Vector3 at[] = {{0, 10, -20}, {20, 10, -20}, {20, 10, 0}};
    const Vector3 dir[] = {{30, 0, 0}, {30, 90, 0}, {30, 180, 0}};
    for (int i = 0; i < 3; ++i) {
      ui::BezierPoint* p = curve_->AddPointAt(at[i], false);
      p->handleStyle = ui::BezierPoint::HandleStyle::None;
      p->set_direction(dir[i]);
    }
    module_ = camera::FindCameraModule();
    ASSERT_TRUE(module_);
  }
  AdventureMapCtrl* Map(const std::string& name = "AdventureMap") {
    return engine::GameObject::Create(name)->AddComponent<AdventureMapCtrl>();
  }
  // The fraction jumps to the target when the last frame was 0.2 s or more.
  static void Settle() { engine::Engine::Get().Step(0.25f); }
  static void PastTheLock() { Step(8); }

  ui::BezierCurve* curve_ = nullptr;
  std::shared_ptr<camera::CameraModule> module_;
};

TEST_F(AdventureMapTest, ThePoseIsTheCurvesPointAndDirectionAtTheFraction) {
  AdventureMapCtrl* map = Map();
  map->IsCanMoveCamera = true;
  struct Row {
    float pect;
    Vector3 pos, angles;
  };
  const Row rows[] = {
      {0.0f, {0, 10, -20}, {30, 0, 0}},      {-0.5f, {0, 10, -20}, {30, 0, 0}},
      {0.25f, {10, 10, -20}, {30, 45, 0}},   {0.5f, {20, 10, -20}, {30, 90, 0}},
      {0.75f, {20, 10, -10}, {30, 135, 0}},  {1.0f, {20, 10, 0}, {30, 180, 0}},
      {1.5f, {20, 10, 0}, {30, 180, 0}},
  };
  for (const Row& r : rows) {
    map->SetCurvePect(r.pect);
    Settle();
    Vector3 pos(0), angles(0);
    map->GetCurrentCamPosAndRot(pos, angles);
    EXPECT_TRUE(SamePose(pos, r.pos)) << r.pect << ": " << pos.x << ", " << pos.y << ", " << pos.z;
    EXPECT_TRUE(SamePose(angles, r.angles)) << r.pect;
    EXPECT_FLOAT_EQ(map->CurvePect(), r.pect) << "the target is never clamped";
    Quaternion rot = engine::kIdentity;
    map->GetCurrentCamPosAndRot(pos, rot);
    EXPECT_TRUE(SameRot(rot, engine::Euler(r.angles)));
  }
}

// On a closed track the straight way back from the last point to the first
// ends on the first point: a fraction at or past the track's end holds the
// camera there, as a curved way back does, and never carries it on along
// the way back's line off the track.
TEST_F(AdventureMapTest, PastTheEndOfAClosedTrackTheCameraHoldsOnItsFirstPoint) {
  curve_->set_close(true);
  AdventureMapCtrl* map = Map();
  map->IsCanMoveCamera = true;
  // 20 + 20 + the way back's 28.28: the way back holds t from 40 / 68.28 on.
  const float back = 40.0f / (40.0f + std::sqrt(800.0f));
  struct Row {
    float pect;
    Vector3 pos, angles;
  };
  const Row rows[] = {
      {0.5f * (back + 1.0f), {10, 10, -10}, {30, 90, 0}},  // half way back
      {1.0f, {0, 10, -20}, {30, 0, 0}},
      {1.5f, {0, 10, -20}, {30, 0, 0}},
      {7.0f, {0, 10, -20}, {30, 0, 0}},
      {1e30f, {0, 10, -20}, {30, 0, 0}},
  };
  for (const Row& r : rows) {
    map->SetCurvePect(r.pect);
    Settle();
    Vector3 pos(0), angles(0);
    map->GetCurrentCamPosAndRot(pos, angles);
    EXPECT_TRUE(SamePose(pos, r.pos, 1e-2f)) << r.pect << ": " << pos.x << ", " << pos.y << ", " << pos.z;
    EXPECT_TRUE(SamePose(angles, r.angles, 1e-2f)) << r.pect << ": " << angles.x << ", " << angles.y;
    EXPECT_TRUE(SamePose(camera_->transform()->position(), r.pos, 1e-2f)) << r.pect << ": the camera is placed";
  }
}

// A point a script destroys leaves the track: the camera goes on along the
// points that remain, measured afresh, and never to the world's origin or
// to the end of the track.
TEST_F(AdventureMapTest, APointDestroyedByAScriptLeavesTheTrackToThePointsThatRemain) {
  struct Row {
    const char* point;
    float pect;
    Vector3 pos, angles;
  };
  const Row rows[] = {
      {"Point_02", 0.75f, {15, 10, -20}, {30, 67.5f, 0}},  // the last: the track ends on the middle
      {"Point_02", 1.0f, {20, 10, -20}, {30, 90, 0}},
      {"Point_01", 0.5f, {10, 10, -10}, {30, 90, 0}},  // the middle: straight from first to last
      {"Point_01", 0.25f, {5, 10, -15}, {30, 45, 0}},
  };
  for (const Row& r : rows) {
    curve_->ClearPoint();
    const Vector3 at[] = {{0, 10, -20}, {20, 10, -20}, {20, 10, 0}};
    const Vector3 dir[] = {{30, 0, 0}, {30, 90, 0}, {30, 180, 0}};
    for (int i = 0; i < 3; ++i) {
      ui::BezierPoint* p = curve_->AddPointAt(at[i], false);
      p->handleStyle = ui::BezierPoint::HandleStyle::None;
      p->set_direction(dir[i]);
    }
    Step(1);  // the cleared points go
    AdventureMapCtrl* map = Map();
    map->IsCanMoveCamera = true;
    map->SetCurvePect(r.pect);
    Settle();
    ASSERT_TRUE(Lua(std::string("GameObject.Destroy(GameObject.Find('MapCurve').transform:Find('") + r.point +
                    "').gameObject)"));
    Step(1);
    Settle();
    Vector3 pos(0), angles(0);
    map->GetCurrentCamPosAndRot(pos, angles);
    EXPECT_TRUE(SamePose(pos, r.pos, 1e-2f)) << r.point << " " << r.pect << ": " << pos.x << ", " << pos.y << ", "
                                             << pos.z;
    EXPECT_TRUE(SamePose(angles, r.angles, 1e-2f)) << r.point << " " << r.pect << ": " << angles.x << ", "
                                                   << angles.y;
    EXPECT_TRUE(SamePose(camera_->transform()->position(), r.pos, 1e-2f)) << r.point << " " << r.pect;
    engine::Object::DestroyImmediate(map->gameObject());
  }
}

TEST_F(AdventureMapTest, TheFractionEasesOneSixthOfTheGapAFrameAtThirtyFrames) {
  AdventureMapCtrl* map = Map();
  map->IsCanMoveCamera = true;
  map->SetCurvePect(1.0f);
  Step();  // the frame's step: 5 per second x 1/30 s of the gap
  Vector3 a(0), b(0), angles(0);
  map->GetCurrentCamPosAndRot(a, angles);
  EXPECT_NEAR(map->CurrentPect(), 1.0f / 6.0f, 1e-5f);
  map->GetCurrentCamPosAndRot(b, angles);  // a script's query in the same frame moves nothing
  EXPECT_NEAR(map->CurrentPect(), 1.0f / 6.0f, 1e-5f);
  EXPECT_TRUE(SamePose(a, b, 0.0f));
  EXPECT_TRUE(SamePose(module_->Pos(), a)) << "the camera shows the pose the query reads";
  Step();  // a sixth of what is left: 1/6 + 5/6 x 1/6
  EXPECT_NEAR(map->CurrentPect(), 11.0f / 36.0f, 1e-5f);
  // With moving off the queries still only read.
  map->IsCanMoveCamera = false;
  Step();
  map->GetCurrentCamPosAndRot(a, angles);
  EXPECT_NEAR(map->CurrentPect(), 11.0f / 36.0f, 1e-5f);
  map->IsCanMoveCamera = true;
  Settle();
  map->GetCurrentCamPosAndRot(a, angles);
  map->GetCurrentCamPosAndRot(b, angles);
  EXPECT_TRUE(SamePose(a, b, 0.0f)) << "at the target the pose stays";
}

TEST_F(AdventureMapTest, TheCameraModuleFollowsTheCurveWhileMovingIsOn) {
  AdventureMapCtrl* map = Map();
  map->SetCurvePect(0.75f);
  Step(30);
  EXPECT_FLOAT_EQ(map->CurrentPect(), 0.0f) << "moving is off: the shown fraction waits";
  map->IsCanMoveCamera = true;
  Step(60);
  EXPECT_NEAR(map->CurrentPect(), 0.75f, 1e-4f);
  EXPECT_TRUE(SamePose(module_->Pos(), Vector3(20, 10, -10), 1e-2f));
  EXPECT_TRUE(SameRot(module_->Rot(), engine::Euler(30, 135, 0)));
  EXPECT_TRUE(SamePose(camera_->transform()->position(), Vector3(20, 10, -10), 1e-2f)) << "placed in the same frame";
}

TEST_F(AdventureMapTest, HorizontalPansMoveTheTargetAndClampItToTheCurve) {
  AdventureMapCtrl* map = Map();
  map->SetCurvePect(0.5f);
  Drag({600, 400}, {-100, 0}, 2);  // left: toward the last point
  EXPECT_NEAR(map->CurvePect(), 0.7f, 1e-5f);
  Drag({600, 400}, {0, 100}, 3);  // vertical movement is ignored
  EXPECT_NEAR(map->CurvePect(), 0.7f, 1e-5f);
  Drag({600, 400}, {150, 0}, 6);
  EXPECT_FLOAT_EQ(map->CurvePect(), 0.0f) << "held at exactly 0";
  map->SetCurvePect(1.5f);
  Drag({600, 400}, {-100, 0}, 1);
  EXPECT_FLOAT_EQ(map->CurvePect(), 1.0f) << "1.5 less 0.1, clamped to 1";
}

// A script's slip (0/0, or a number past any float) written into the
// fraction is no place on the track: the camera keeps its place, and the
// next good value and the pans move it on as before. So do two values
// near the float's limit, one each way, the second written once the
// camera has eased to the first.
TEST_F(AdventureMapTest, AFractionOfNoNumberFromAScriptLeavesTheCameraFreeToMove) {
  AdventureMapCtrl* map = Map("FileMap");
  map->IsCanMoveCamera = true;
  map->SetCurvePect(0.25f);
  Settle();
  ASSERT_NEAR(map->CurrentPect(), 0.25f, 1e-5f);
  const std::vector<std::vector<const char*>> slips = {
      {"0/0"}, {"math.huge"}, {"-math.huge"}, {"1e300"}, {"3e38", "-3e38"}};
  for (const std::vector<const char*>& row : slips) {
    SCOPED_TRACE(row.back());
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) Settle();
      ASSERT_TRUE(Lua(std::string("local m = GameObject.Find('FileMap'):GetComponent('AdventureMapCtrl')\n"
                                  "m.CurvePect = ") +
                      row[i]));
    }
    Step(3);
    EXPECT_TRUE(std::isfinite(map->CurvePect()));
    EXPECT_TRUE(std::isfinite(map->CurrentPect()));
    EXPECT_TRUE(engine::Finite(module_->Pos()));
    ASSERT_TRUE(Lua("GameObject.Find('FileMap'):GetComponent('AdventureMapCtrl').CurvePect = 0.5"));
    Settle();
    EXPECT_NEAR(map->CurrentPect(), 0.5f, 1e-5f) << "a good value moves the camera again";
    EXPECT_TRUE(SamePose(module_->Pos(), Vector3(20, 10, -20), 1e-2f));
    Drag({600, 400}, {-100, 0}, 2);
    EXPECT_NEAR(map->CurvePect(), 0.7f, 1e-5f) << "pans move the target again";
    map->SetCurvePect(0.25f);
    Settle();
  }
}

TEST_F(AdventureMapTest, TapsReportTheHitNameAndStartTheInputLock) {
  AdventureMapCtrl* map = Map();
  Box("Gate_North", Vector3(0, 1, 10), Vector3(2, 2, 2), 0);
  Box("Hidden", Vector3(6, 1, 10), Vector3(2, 2, 2), 2);  // the ignore-raycast layer
  Step();
  std::vector<std::string> names;
  map->SetTapCallback([&](const std::string& n) { names.push_back(n); });
  TapOn(Vector3(0, 1, 10));
  TapOn(Vector3(0, 1, 10));  // 0.07 s later: inside the lock
  PastTheLock();
  TapOn(Vector3(6, 1, 10));  // through the hidden box onto the ground
  PastTheLock();
  EXPECT_EQ(names, (std::vector<std::string>{"Gate_North", "Ground"}));
  // A tap on the UI starts the lock too: a map tap right after it is ignored.
  engine::GameObject* button = ShowDemoIcon();
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(engine::Input::InjectTapOn(button));
  Step();
  engine::GameObject::Find("UI_Demo_Panel")->SetActive(false);
  TapOn(Vector3(0, 1, 10));
  PastTheLock();
  EXPECT_EQ(names, (std::vector<std::string>{"Gate_North", "Ground"}));
  TapOn(Vector3(0, 1, 10));
  PastTheLock();
  EXPECT_EQ(names, (std::vector<std::string>{"Gate_North", "Ground", "Gate_North"}));
  // A pan inside the lock after a tap is ignored entirely.
  map->SetCurvePect(0.5f);
  TapOn(Vector3(0, 1, 10));
  Drag({600, 400}, {-100, 0}, 1);
  EXPECT_FLOAT_EQ(map->CurvePect(), 0.5f);
}

TEST_F(AdventureMapTest, TheTapRecognizerIsRegisteredOnceWhileTheMapIsOn) {
  AdventureMapCtrl* map = Map();
  EXPECT_TRUE(map->TapAdded());
  EXPECT_EQ(Registered(map->TapRecognizer()), 1);
  EXPECT_EQ(Registered(map->PanRecognizer()), 1);
  map->EnableTap(true);
  EXPECT_EQ(Registered(map->TapRecognizer()), 1);
  map->EnableTap(false);
  map->EnableTap(false);
  EXPECT_EQ(Registered(map->TapRecognizer()), 0);
  EXPECT_EQ(Registered(map->PanRecognizer()), 1);
  map->SetEnabled(false);
  EXPECT_EQ(Registered(map->PanRecognizer()), 0);
  map->EnableTap(true);
  EXPECT_FALSE(map->TapAdded()) << "never registered while the map is off";
  map->SetEnabled(true);
  map->SetEnabled(false);
  map->SetEnabled(true);
  EXPECT_EQ(Registered(map->TapRecognizer()), 1);
  EXPECT_EQ(Registered(map->PanRecognizer()), 1);
  const auto tap = map->TapRecognizer();
  const auto pan = map->PanRecognizer();
  engine::Object::DestroyImmediate(map->gameObject());
  EXPECT_EQ(Registered(tap), 0);
  EXPECT_EQ(Registered(pan), 0);
  TapAt({600, 400});  // nothing of the map is left to run
  Drag({600, 400}, {-100, 0}, 2);
}

TEST_F(AdventureMapTest, ScriptsQueryBothFormsAndInstallTheTapCallback) {
  AdventureMapCtrl* map = Map("FileMap");
  Box("Gate_East", Vector3(0, 1, 10), Vector3(2, 2, 2), 0);
  Step();
  ASSERT_TRUE(Lua(R"(
    MAP = GameObject.Find("FileMap"):GetComponent("AdventureMapCtrl")
    MAP.IsCanMoveCamera = false
    MAP.CurvePect = 0.25
    OWNER = {tag = "owner"}
    MAP:InitCallback(function(self, name) TAPPED = self.tag .. ":" .. name end, OWNER)
  )"));
  Settle();
  TapOn(Vector3(0, 1, 10));
  EXPECT_EQ(Global("TAPPED").AsString(), "owner:Gate_East");
  ASSERT_TRUE(Lua("MAP:InitCallback(nil, nil); TAPPED = nil"));
  PastTheLock();
  TapOn(Vector3(0, 1, 10));
  EXPECT_TRUE(Global("TAPPED").IsNil());
  // Moving on, a long frame eases the shown fraction to the target; the
  // scripts read the pose there in both forms.
  ASSERT_TRUE(Lua("MAP.IsCanMoveCamera = true"));
  Settle();
  ASSERT_TRUE(Lua(R"(
    local p, e = MAP:GetCurrentCamPosAndRot(Vector3.New(0, 0, 0), Vector3.New(0, 0, 0))
    local q, r = MAP:GetCurrentCamPosAndRot(Vector3.New(0, 0, 0), Quaternion.identity)
    PX, EY, QX = p.x, e.y, q.x
    local back = Quaternion.Euler(30, 45, 0)
    DOT = r.x * back.x + r.y * back.y + r.z * back.z + r.w * back.w
    PECT = MAP.CurvePect
  )"));
  EXPECT_NEAR(Global("PX").AsNumber(), 10.0, 1e-3);
  EXPECT_NEAR(Global("EY").AsNumber(), 45.0, 1e-3);
  EXPECT_NEAR(Global("QX").AsNumber(), 10.0, 1e-3);
  EXPECT_NEAR(std::abs(Global("DOT").AsNumber()), 1.0, 1e-5);
  EXPECT_NEAR(Global("PECT").AsNumber(), 0.25, 1e-6);
  EXPECT_TRUE(map->isActiveAndEnabled());
}

// A map scene started on its own: no game manager, so the map moves the
// main camera itself, easing toward the curve's pose (a second easing).
TEST(AdventureMapAlone, WithoutAGameManagerTheMainCameraEasesTowardTheCurve) {
  if (auto* lm = script::LuaManager::Find()) lm->Close();
  engine::ResetWorld();
  ASSERT_EQ(script::LuaHelper::GetGameManager(), nullptr);
  engine::GameObject* camObj = engine::GameObject::Create("Main Camera");
  camObj->SetTag("MainCamera");
  engine::Camera* cam = camObj->AddComponent<engine::Camera>();
  ui::BezierCurve* curve = engine::GameObject::Create("MapCurve")->AddComponent<ui::BezierCurve>();
  for (const Vector3& at : {Vector3(0, 10, -20), Vector3(20, 10, -20)}) {
    ui::BezierPoint* p = curve->AddPointAt(at, false);
    p->handleStyle = ui::BezierPoint::HandleStyle::None;
    p->set_direction(Vector3(30, 0, 0));
  }
  AdventureMapCtrl* map = engine::GameObject::Create("AdventureMap")->AddComponent<AdventureMapCtrl>();
  map->IsCanMoveCamera = true;
  engine::Engine::Get().Step(1.0f / 30.0f);
  // The fraction stays at 0: the camera closes a sixth of its gap to the
  // first point each frame.
  EXPECT_TRUE(SamePose(cam->transform()->position(), Vector3(0, 10, -20) / 6.0f));
  for (int i = 0; i < 120; ++i) engine::Engine::Get().Step(1.0f / 30.0f);
  EXPECT_TRUE(SamePose(cam->transform()->position(), Vector3(0, 10, -20)));
  EXPECT_TRUE(SameRot(cam->transform()->rotation(), engine::Euler(30, 0, 0)));
  engine::ResetWorld();
}

// ---- the challenge control ---------------------------------------------------------

class ChallengeTest : public AdventureMapTest {
 protected:
  void SetUp() override {
    AdventureMapTest::SetUp();
    if (HasFatalFailure()) return;
    // The map's view first stands at the curve's start.
    engine::GameObject* root = Sleeping("ChallengeMap");
    map_ = root->AddComponent<AdventureMapCtrl>();
    map_->IsCanMoveCamera = true;
    ctrl_ = root->AddComponent<AdvChallengeCtrl>();
    engine::GameObject* anchors = engine::GameObject::Create("CameraAnchors");
    anchors->transform()->SetParent(root->transform(), false);
    Anchor(anchors, "boss_1", Vector3(0.5f, 10, -20), engine::Euler(40, 10, 0));
    Anchor(anchors, "boss_-2", Vector3(0, 10.5f, -20), engine::Euler(20, 0, 0));
    bosses_ = engine::GameObject::Create("BossAnchors");
    engine::GameObject::Create("boss_1")->transform()->SetParent(bosses_->transform(), false);
    engine::GameObject::Create("boss_2")->transform()->SetParent(bosses_->transform(), false);
    bosses_->SetActive(false);
    enter_ = engine::GameObject::Create("FuncEnter");
    engine::GameObject* mover = engine::GameObject::Create("CamLerp");
    lerp_ = mover->AddComponent<camera::LerpMoveCamera>();
    ctrl_->m_kMapCtrl = map_;
    ctrl_->m_kMapFuncEnter = enter_;
    ctrl_->m_kBossAnchors = bosses_->transform();
    ctrl_->m_kCamLerp = lerp_;
    root->SetActive(true);
    Step(30);
    ASSERT_TRUE(SamePose(module_->Pos(), Vector3(0, 10, -20), 1e-3f));
  }
  static void Anchor(engine::GameObject* parent, const std::string& name, Vector3 at, Quaternion rot) {
    engine::GameObject* a = engine::GameObject::Create(name);
    a->transform()->SetParent(parent->transform(), false);
    a->transform()->SetPositionAndRotation(at, rot);
  }
  bool Arrived(const Vector3& at) const { return SamePose(module_->Pos(), at, 0.006f); }

  AdventureMapCtrl* map_ = nullptr;
  AdvChallengeCtrl* ctrl_ = nullptr;
  engine::GameObject* bosses_ = nullptr;
  engine::GameObject* enter_ = nullptr;
  camera::LerpMoveCamera* lerp_ = nullptr;
};

TEST_F(ChallengeTest, FocusJumpsOrEasesToTheAnchorAndKeepsTheMapOff) {
  ctrl_->Focus(1, true);
  EXPECT_TRUE(SamePose(module_->Pos(), Vector3(0.5f, 10, -20)));
  EXPECT_TRUE(SameRot(module_->Rot(), engine::Euler(40, 10, 0)));
  EXPECT_FALSE(map_->enabled());
  EXPECT_TRUE(ctrl_->Focused());
  EXPECT_TRUE(SamePose(ctrl_->SavedCamPos(), Vector3(0, 10, -20)));
  Step(20);
  EXPECT_FALSE(map_->enabled());
  // Eased, from where the first focus left the camera.
  ctrl_->Focus(-2, false);
  EXPECT_TRUE(SamePose(ctrl_->SavedCamPos(), Vector3(0.5f, 10, -20))) << "the second focus saves its own pose";
  ASSERT_TRUE(StepUntil([this] { return Arrived(Vector3(0, 10.5f, -20)); }, 1500));
  Step(10);
  EXPECT_FALSE(map_->enabled()) << "an arrival at an anchor does not switch the map on";
  // A missing anchor changes nothing but the recorded one.
  ctrl_->Focus(9, true);
  EXPECT_EQ(ctrl_->FocusAnchor(), nullptr);
  EXPECT_TRUE(ctrl_->Focused());
  EXPECT_TRUE(SamePose(ctrl_->SavedCamPos(), Vector3(0.5f, 10, -20)));
}

TEST_F(ChallengeTest, BackReturnsToTheSavedPoseAndThenSwitchesTheMapOn) {
  ctrl_->Focus(1, true);
  Step();
  ctrl_->Back();
  EXPECT_FALSE(map_->enabled());
  EXPECT_FALSE(map_->TapAdded());
  ASSERT_TRUE(StepUntil([this] { return map_->enabled(); }, 1500));
  EXPECT_TRUE(Arrived(Vector3(0, 10, -20)));
  EXPECT_TRUE(map_->TapAdded()) << "the map's enable handling registers its tap";
  EXPECT_TRUE(ctrl_->Focused()) << "a further Back would move back again";
}

TEST_F(ChallengeTest, BackWithoutAFocusSwitchesTheMapOnAtOnceWithItsTapOff) {
  map_->SetEnabled(false);
  ctrl_->Back();
  EXPECT_TRUE(map_->enabled());
  EXPECT_FALSE(map_->TapAdded());
}

TEST_F(ChallengeTest, BackGoesToTheIslandMapsPoseWhenThereIsOne) {
  engine::GameObject* islandObj = Sleeping("FileIsland");
  AdventureMapCtrl* island = islandObj->AddComponent<AdventureMapCtrl>();
  island->SetCurvePect(0.25f);
  islandObj->SetActive(true);
  island->IsCanMoveCamera = true;
  Settle();  // the island map's easing step of a long frame reaches its target
  island->IsCanMoveCamera = false;
  Step();  // the challenge map takes the camera back to its own pose
  ctrl_->SetEnabled(false);
  ctrl_->SetEnabled(true);  // finds the island map
  ASSERT_EQ(ctrl_->IslandMapCtrl(), island);
  ctrl_->Focus(1, true);
  ctrl_->Back();
  ASSERT_TRUE(StepUntil([this] { return map_->enabled(); }, 1500));
  EXPECT_TRUE(Arrived(Vector3(10, 10, -20))) << "the island's curve pose at the call";
  EXPECT_TRUE(SamePose(ctrl_->SavedCamPos(), Vector3(0, 10, -20)));
  // Switched on, the challenge map's own curve takes the camera again; the
  // arrival was at the island's pose.
  EXPECT_NEAR(island->CurrentPect(), 0.25f, 1e-5f);
}

TEST_F(ChallengeTest, MovesAreRetargetedByFocusAndStoppedByDisabling) {
  ctrl_->Focus(1, true);
  ctrl_->Back();
  Step(3);
  ctrl_->Focus(-2, false);  // during the move back
  ASSERT_TRUE(StepUntil([this] { return Arrived(Vector3(0, 10.5f, -20)); }, 1500));
  Step(5);
  EXPECT_FALSE(map_->enabled()) << "the arrival no longer switches the map on";
  ctrl_->Back();
  Step(3);
  ctrl_->SetEnabled(false);
  const Vector3 stopped = module_->Pos();
  Step(30);
  EXPECT_TRUE(SamePose(module_->Pos(), stopped, 1e-6f));
  EXPECT_FALSE(map_->enabled());
}

// The camera mover outlives a challenge destroyed on its way back: a move
// that ends later (the scripts' own) is not the challenge's arrival.
TEST_F(ChallengeTest, AMoveEndingAfterTheChallengeWentLeavesTheMapAlone) {
  ctrl_->Focus(1, true);
  Step();
  ctrl_->Back();
  Step(3);
  engine::Object::Destroy(ctrl_);
  ctrl_ = nullptr;
  Step();
  ASSERT_FALSE(map_->enabled());
  lerp_->MoveTo(Vector3(0, 10, -20), engine::Euler(30, 0, 0));
  ASSERT_TRUE(StepUntil([this] { return Arrived(Vector3(0, 10, -20)); }, 1500));
  Step(5);
  EXPECT_FALSE(map_->enabled());
}

TEST_F(ChallengeTest, ThePresentationSwitchesEntriesAnchorsAndTheMapsTap) {
  ctrl_->EnableCtrl(true);
  EXPECT_FALSE(enter_->activeSelf());
  EXPECT_TRUE(bosses_->activeSelf());
  EXPECT_FALSE(map_->TapAdded());
  ctrl_->EnableCtrl(false);
  EXPECT_TRUE(enter_->activeSelf());
  EXPECT_FALSE(bosses_->activeSelf());
  EXPECT_TRUE(map_->TapAdded());
  EXPECT_TRUE(map_->enabled());
  EXPECT_EQ(ctrl_->GetBossAnchor(2)->gameObject()->name(), "boss_2");
  EXPECT_EQ(ctrl_->GetBossAnchor(3), nullptr);
  // Without the entry objects nothing changes at all.
  ctrl_->m_kMapFuncEnter = nullptr;
  ctrl_->EnableCtrl(true);
  EXPECT_FALSE(bosses_->activeSelf());
  EXPECT_TRUE(map_->TapAdded());
}

TEST_F(ChallengeTest, ScriptsFocusResetAndHearTapsOnLayer17) {
  Box("Boss_Statue", Vector3(0, 1, 12), Vector3(2, 2, 2), kLayerChallenge);
  Box("Fence", Vector3(0, 1, 8), Vector3(4, 4, 0.2f), 0);  // in front of the statue
  Box("Tree", Vector3(-6, 1, 8), Vector3(2, 2, 2), 0);
  Step();
  map_->EnableTap(false);  // the map's own taps would start the shared lock
  ASSERT_TRUE(Lua(R"(
    C = GameObject.Find("ChallengeMap"):GetComponent("AdvChallengeCtrl")
    C.LuaSelf = {who = "challenge"}
    C.TapAction = function(self, name) TAPS = (TAPS or "") .. (self and self.who or "nil") .. ":" .. name .. ";" end
    C.EnableCtrl = true
    ANCHOR = C:GetBossAnchor(1).name
    MISSING = C:GetBossAnchor(5)
    C:Focus(1, true)
  )"));
  EXPECT_EQ(Global("ANCHOR").AsString(), "boss_1");
  EXPECT_TRUE(Global("MISSING").IsNil());
  EXPECT_TRUE(bosses_->activeSelf());
  EXPECT_TRUE(SamePose(module_->Pos(), Vector3(0.5f, 10, -20)));
  Step();  // the camera module places the camera after the frame's updates
  TapOn(Vector3(0, 1, 12));   // behind the fence: still reported
  TapOn(Vector3(-6, 1, 8));   // not on layer 17: ignored
  EXPECT_EQ(Global("TAPS").AsString(), "challenge:Boss_Statue;");
  ASSERT_TRUE(Lua("C.LuaSelf = nil"));
  TapOn(Vector3(0, 1, 12));
  EXPECT_EQ(Global("TAPS").AsString(), "challenge:Boss_Statue;nil:Boss_Statue;");
  ASSERT_TRUE(Lua("C:Reset()"));
  EXPECT_FALSE(ctrl_->Focused());
  EXPECT_TRUE(enter_->activeSelf());
  EXPECT_FALSE(bosses_->activeSelf());
  TapOn(Vector3(0, 1, 12));
  EXPECT_EQ(Global("TAPS").AsString(), "challenge:Boss_Statue;nil:Boss_Statue;") << "taps wait for a new TapAction";
  ASSERT_TRUE(StepUntil([this] { return map_->enabled(); }, 1500));
  EXPECT_TRUE(map_->TapAdded());
}

}  // namespace
}  // namespace adventure_test
