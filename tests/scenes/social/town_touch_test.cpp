// The town's taps through injected touches: every accepted hit reported to
// the scripts nearest first with its kind and id, blocking tags, walk hits
// on characters, the UI pass-through of the joystick area, the shared
// debounce, drags that keep taps out and zoom on the right, the delayed
// click action of configured objects, and the recognizers' registration.
#include "engine/ui/ui.h"
#include "gestures/gk_pan_recognizer.h"
#include "gestures/gk_tap_recognizer.h"
#include "gestures/gk_touch_pad_recognizer.h"
#include "scenes/social/town_fixture.h"

namespace town_test {
namespace {

using gestures::GestureKit;
using camera::HeadLookCameraConfigObj;
using camera::HeadLookCameraType;

class TownTouch : public TownFixture {
 protected:
  void SetUp() override {
    TownFixture::SetUp();
    // The follow camera stays put so that screen points keep their places.
    head_->SetEnabled(false);
    Scripts();
    ASSERT_TRUE(Run(R"(
      hits = {}; ends = 0; actions = {}
      town = {}
      function onClick(self, kind, point, obj, id) hits[#hits + 1] = kind .. ":" .. id .. ":" .. obj.name end
      function onEnd(self) ends = ends + 1 end
      function onAction(self, kind, obj, id) actions[#actions + 1] = kind .. ":" .. id end
    )"));
    Town()->SetClickObjCallbackLuaFunc(Global("town").AsTable(), Global("onClick").AsFunction(),
                                       Global("onEnd").AsFunction(), {}, {}, Global("onAction").AsFunction());
    // The game clock starts inside the shared debounce window.
    PassDebounce();
  }
  std::string Hits() {
    EXPECT_TRUE(Run("out = table.concat(hits, ',')"));
    return Global("out").AsString();
  }
  void ClearHits() { ASSERT_TRUE(Run("hits = {}; ends = 0; actions = {}")); }
  // The first finger down at (200, 200) and moved right 20 pixels a frame
  // for `steps` frames; it stays down.
  void DragRight(int steps) {
    engine::Input::InjectTouch(0, engine::TouchPhase::Began, {200, 200});
    Frames(1);
    for (int i = 1; i <= steps; ++i) {
      engine::Input::InjectTouch(0, engine::TouchPhase::Moved, {200.0f + 20.0f * i, 200});
      Frames(1);
    }
  }
  double Ends() { return Global("ends").AsNumber(); }
  // A box on the ray from the camera to the ground at (x, z), its top at `top`.
  engine::GameObject* Box(const std::string& name, float x, float z, float top, int layer = 0) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->SetPosition({x, top - 0.5f, z});
    go->AddComponent<engine::BoxCollider>()->set_size({1, 1, 1});
    go->SetLayer(layer);
    return go;
  }
};

TEST_F(TownTouch, AllHitsAreReportedNearestFirstWithTheirKindsAndIds) {
  GameTownSceneControl* t = town_;
  Own(7, {-6, 0, 0});
  Other(12, {6, 0, 0});
  t->CreatePet("cat", 100, 7, {0, 0, 0}, false);
  Settle();
  // The pet's doll object carries a collider of its own (scene content).
  engine::GameObject* pet = t->FindPet(7)->gameObject();
  pet->AddComponent<engine::CapsuleCollider>();
  DollOf(t->FindPet(7))->SetBornPos({3, 0, 3}, 0.0f);
  Frames(1);
  TapWorld({3, 0, 3});
  EXPECT_EQ(Hits(), "5:7:Pet_7_doll,1:-3:Ground");
  EXPECT_EQ(Ends(), 1.0);
  PassDebounce();
  ClearHits();
  // Another player's capsule (the doll's collider) and the own trigger capsule.
  TapWorld(t->FindPlayer(12)->transform()->position() + Vector3(0, 1, 0));
  EXPECT_EQ(Hits(), "6:12:OtherPlayer_12_doll,1:-3:Ground");
  PassDebounce();
  ClearHits();
  TapWorld(t->OwnMoveCtrl()->transform()->position() + Vector3(0, 1, 0));
  EXPECT_EQ(Hits(), "4:-2:OwnPlayer_doll,1:-3:Ground");
}

// A player the server takes away, or sends again elsewhere, before its model
// came: its old doll waits in the town for the load to end, and a tap where
// it stood reaches no player the town holds.
TEST_F(TownTouch, APlayerRemovedOrMadeAnewWhileItsModelLoadsIsNotTappedWhereItStood) {
  GameTownSceneControl* t = town_;
  const struct {
    const char* how;
    bool comesBack;
  } rows[] = {{"removed", false}, {"made anew elsewhere", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.how);
    PassDebounce();
    ClearHits();
    const Vector3 at = ScreenOf(Vector3(3, 1, 3));
    engine::Input::InjectTouch(0, engine::TouchPhase::Began, {at.x, at.y});
    Frames(1);
    // The server's word comes while the finger is down.
    Other(13, {3, 0, 3});
    const engine::Ref<engine::GameObject> old(DollOf(t->FindPlayer(13))->gameObject());
    ASSERT_FALSE(DollOf(t->FindPlayer(13))->ModelObj());  // still loading
    if (row.comesBack)
      t->CreateOtherPlayer("hero", 100, 13, "P13", {-3, 0, -3}, true, false, 180);
    else
      t->RemoveOnePlayer(13, true);
    engine::Input::InjectTouch(0, engine::TouchPhase::Ended, {at.x, at.y});
    Frames(1);
    ASSERT_TRUE(old);  // the tap met the old doll while it waited
    EXPECT_EQ(Hits(), "1:-3:Ground");
    Settle();
    t->RemoveOnePlayer(13, true);
    Settle();
  }
}

TEST_F(TownTouch, BlockTagsAreSkippedAndWalkHitsOnCharactersToo) {
  engine::GameObject* wall = Box("Wall", 2, 2, 6);
  wall->SetTag("SceneBlock");
  Box("Crate", 2, 2, 3, engine::LayerMask::NameToLayer("Character"));
  Box("Stall", 2, 2, 1.5f);
  TapWorld({2, 0, 2});
  // The wall (nearest) and the crate on the character layer are not
  // reported, and hide nothing behind them.
  EXPECT_EQ(Hits(), "1:-3:Stall,1:-3:Ground");
  EXPECT_EQ(Ends(), 1.0);
  // A later town keeps its characters on another layer: the crate's layer
  // is an ordinary one there, and the new character layer is skipped.
  engine::LayerMask::SetLayerName(8, "");
  engine::LayerMask::SetLayerName(20, "Character");
  Box("Cart", 2, 2, 2.5f, 20);
  PassDebounce();
  ClearHits();
  TapWorld({2, 0, 2});
  EXPECT_EQ(Hits(), "1:-3:Crate,1:-3:Stall,1:-3:Ground");
}

TEST_F(TownTouch, ConfiguredObjectsReportTheirKindAndRunTheClickActionAfterTheirDelay) {
  engine::GameObject* arena = objsRoot_->Find("PF_root/PF_Arena")->gameObject();
  arena->transform()->SetPosition({-4, 1, -4});
  arena->AddComponent<engine::BoxCollider>();
  auto* cfg = arena->AddComponent<HeadLookCameraConfigObj>();
  cfg->m_Config->m_HeadLookCameraType = HeadLookCameraType::Point;
  cfg->m_Config->m_ActionTimeDelay = 0.0f;
  engine::GameObject* area = Box("AreaThing", 4, -4, 2);
  auto* acfg = area->AddComponent<HeadLookCameraConfigObj>();
  acfg->m_Config->m_HeadLookCameraType = HeadLookCameraType::Area;
  acfg->m_Config->m_ActionTimeDelay = -1.0f;
  Frames(1);
  TapWorld({-4, 0, -4});
  EXPECT_EQ(Hits(), "2:4:PF_Arena,1:-3:Ground");
  ASSERT_TRUE(Run("na = #actions"));
  EXPECT_EQ(Global("na").AsNumber(), 0.0);  // not yet in the frame of the tap
  Frames(2);
  ASSERT_TRUE(Run("na = #actions; a1 = actions[1]"));
  EXPECT_EQ(Global("na").AsNumber(), 1.0);  // 0.001 s later
  EXPECT_EQ(Global("a1").AsString(), "2:4");
  PassDebounce();
  ClearHits();
  TapWorld({4, 0, -4});
  EXPECT_EQ(Hits(), "3:-1:AreaThing,1:-3:Ground");
  Frames(30);
  ASSERT_TRUE(Run("na = #actions"));
  EXPECT_EQ(Global("na").AsNumber(), 0.0);  // a negative delay: no action
}

TEST_F(TownTouch, ATapWithoutHitsReportsNothingNotEvenTheEnd) {
  TapAt({5, 5});  // the corner of the screen looks past the ground
  EXPECT_EQ(Hits(), "");
  EXPECT_EQ(Ends(), 0.0);
}

TEST_F(TownTouch, DebounceWindowAndCanClickDropTaps) {
  TapWorld({1, 0, 1});
  EXPECT_EQ(Ends(), 1.0);
  // Within the window (stamped by the first tap) the next tap is dropped
  // and does not renew the window.
  TapWorld({1, 0, 1});
  EXPECT_EQ(Ends(), 1.0);
  PassDebounce();
  TapWorld({1, 0, 1});
  EXPECT_EQ(Ends(), 2.0);
  // A script click stamps the same window.
  PassDebounce();
  script::DelayLuaFun::SetNow();
  TapWorld({1, 0, 1});
  EXPECT_EQ(Ends(), 2.0);
  PassDebounce();
  town_->SetOwnPlayerCanClick(false);
  TapWorld({1, 0, 1});
  EXPECT_EQ(Ends(), 2.0);
  town_->CanClick = true;
  PassDebounce();
  TapWorld({1, 0, 1});
  EXPECT_EQ(Ends(), 3.0);
}

// A UI element over the whole screen: taps on it count only in the
// joystick area, and only when the UI records no object there.
TEST_F(TownTouch, TapsOverTheUiPassOnlyInTheJoystickAreaWithoutARecordedObject) {
  engine::GameObject* canvasObj = engine::GameObject::Create("JoyCanvas", true);
  canvasObj->AddComponent<engine::Canvas>();
  canvasObj->AddComponent<engine::GraphicRaycaster>();
  engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  engine::GameObject* img = engine::GameObject::Create("Pad", true);
  img->transform()->SetParent(canvasObj->transform(), false);
  img->rectTransform()->SetAnchoredPosition({0, 0});
  img->rectTransform()->SetSizeDelta({1280, 720});
  img->AddComponent<engine::Image>();
  Frames(1);
  // Over the UI, its object recorded: dropped everywhere.
  TapAt({1280 * 0.3f, 720 * 0.5f});
  EXPECT_EQ(Ends(), 0.0);
  // Its module excluded: the object is not recorded, and the joystick area lets taps through.
  town_->AddExcludeOnUIModuleList("JoyCanvas");
  PassDebounce();
  TapAt({1280 * 0.3f, 720 * 0.5f});
  EXPECT_EQ(Ends(), 1.0);
  PassDebounce();
  TapAt({1280 * 0.5f, 720 * 0.5f});  // right of 40 % of the width
  EXPECT_EQ(Ends(), 1.0);
}

TEST_F(TownTouch, ADragKeepsTapsOutAndReportsItsStartUntilTheFingerLifts) {
  std::vector<engine::Vector2> starts;
  town_->SetPanLeftCallbackFunc([&](const engine::Vector2& p) { starts.push_back(p); });
  DragRight(5);
  EXPECT_TRUE(town_->IsPanMoved());
  ASSERT_FALSE(starts.empty());
  for (const auto& p : starts) EXPECT_EQ(p, engine::Vector2(200, 200));
  // A second finger's tap while the drag has moved is dropped.
  PassDebounce();
  TapAt({700, 400}, 1);
  EXPECT_EQ(Ends(), 0.0);
  engine::Input::InjectTouch(0, engine::TouchPhase::Ended, {300, 200});
  Frames(1);
  EXPECT_FALSE(town_->IsPanMoved());
  EXPECT_FALSE(town_->IsPanning());
  PassDebounce();
  TapAt({700, 400});
  EXPECT_EQ(Ends(), 1.0);
}

// The town switched off in the middle of a drag (its recognizers leave the
// hub and the drag's end never reaches it) and on again: the next tap is
// taken, and the next drag reports where it began.
TEST_F(TownTouch, ATownSwitchedOffMidDragTakesTheNextTapAndTheNextDragsStart) {
  std::vector<engine::Vector2> starts;
  town_->SetPanLeftCallbackFunc([&](const engine::Vector2& p) { starts.push_back(p); });
  DragRight(5);
  ASSERT_TRUE(town_->IsPanMoved());
  town_->SetEnabled(false);
  engine::Input::InjectTouch(0, engine::TouchPhase::Ended, {300, 200});
  Frames(2);
  town_->SetEnabled(true);
  EXPECT_FALSE(town_->IsPanMoved());
  EXPECT_FALSE(town_->IsPanning());
  PassDebounce();
  TapWorld({1, 0, 1});
  EXPECT_EQ(Ends(), 1.0);
  starts.clear();
  PassDebounce();
  engine::Input::InjectTouch(0, engine::TouchPhase::Began, {600, 500});
  Frames(1);
  for (int i = 1; i <= 5; ++i) {
    engine::Input::InjectTouch(0, engine::TouchPhase::Moved, {600.0f + 20.0f * i, 500});
    Frames(1);
  }
  ASSERT_FALSE(starts.empty());
  for (const auto& p : starts) EXPECT_EQ(p, engine::Vector2(600, 500));
}

// Through the script binding the start point arrives as one Vector2.
TEST_F(TownTouch, TheScriptsPanLeftCallbackReceivesTheStartAsOneVector2) {
  ASSERT_TRUE(Run("starts = {} "
                  "GameTownSceneControl.GetInst():SetPanLeftCallbackFunc(function(p, extra) "
                  "  starts[#starts + 1] = p.x .. ',' .. p.y .. (extra == nil and '' or ' and more') end)"));
  DragRight(3);
  engine::Input::InjectTouch(0, engine::TouchPhase::Ended, {260, 200});
  Frames(1);
  ASSERT_TRUE(Run("n = #starts same = true "
                  "for _, s in ipairs(starts) do if s ~= '200,200' then same = false end end"));
  EXPECT_GE(Global("n").AsNumber(), 1.0);
  EXPECT_TRUE(Global("same").AsBool());
}

TEST_F(TownTouch, AVerticalDragOnTheRightZoomsAndOnTheLeftDoesNot) {
  const float before = camera::HeadLookCamera::Patch_DistancePect;
  auto drag = [&](float x) {
    engine::Input::InjectTouch(0, engine::TouchPhase::Began, {x, 200});
    Frames(1);
    for (int i = 1; i <= 8; ++i) {
      engine::Input::InjectTouch(0, engine::TouchPhase::Moved, {x, 200.0f + 30.0f * i});
      Frames(1);
    }
    engine::Input::InjectTouch(0, engine::TouchPhase::Ended, {x, 440});
    Frames(1);
  };
  Own(7);  // the camera is known once the own player stands
  drag(1280 * 0.3f);
  EXPECT_FLOAT_EQ(camera::HeadLookCamera::Patch_DistancePect, before);
  PassDebounce();
  drag(1280 * 0.7f);
  EXPECT_LT(camera::HeadLookCamera::Patch_DistancePect, before);  // moving up brings the camera in
}

TEST_F(TownTouch, EnablingAgainRegistersEachRecognizerOnceAndDeliversEachTapOnce) {
  town_->OnEnable();  // a second enable without a disable in between
  auto count = [](const auto& r) {
    const gestures::GkAbstractGestureRecognizer* mine = r.get();
    const auto& list = GestureKit::instance().recognizers();
    return std::count_if(list.begin(), list.end(), [mine](const auto& e) { return e.get() == mine; });
  };
  EXPECT_EQ(count(town_->TapRecognizer()), 1);
  EXPECT_EQ(count(town_->PanRecognizer()), 1);
  EXPECT_EQ(count(town_->TouchPadRecognizer()), 1);
  TapWorld({1, 0, 1});
  EXPECT_EQ(Ends(), 1.0);
  // Disabling detaches them; enabling makes fresh ones.
  auto old = town_->TapRecognizer();
  town_->SetEnabled(false);
  EXPECT_EQ(town_->TapRecognizer(), nullptr);
  EXPECT_EQ(count(old), 0);
  town_->SetEnabled(true);
  EXPECT_NE(town_->TapRecognizer(), old);
  EXPECT_EQ(count(town_->TapRecognizer()), 1);
  PassDebounce();
  TapWorld({1, 0, 1});
  EXPECT_EQ(Ends(), 2.0);
}

TEST_F(TownTouch, ATownWithoutACameraModuleLogsAClearErrorAndCastsFromTheMainCamera) {
  // The game manager of a client without a camera layer holds an idle
  // module under "CameraModule".
  gm_->AddGameModule("CameraModule", std::make_shared<core::GameModule>());
  TapWorld({1, 0, 1});
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "GameTownSceneControl: the game module \"CameraModule\" is not the camera module"));
  EXPECT_EQ(Ends(), 1.0);
}

}  // namespace
}  // namespace town_test
