// The home scene on a fixture scene: the own player's doll with its movement
// behaviour, its model and projected shadow, the hideable objects, and taps
// injected through the engine's input reported by name to a real script
// function, nearest first.
#include <cmath>

#include "characters/doll_control.h"
#include "core/game_manager.h"
#include "gestures/gesture_kit.h"
#include "gestures/gk_tap_recognizer.h"
#include "home_guild_fixture.h"
#include "scenes/adventure/player_move_controller.h"
#include "scenes/social/core_layer.h"
#include "scenes/social/game_home_scene_control.h"
#include "ui/interaction/bubble_info.h"

namespace {

using scenes::GameHomeSceneControl;
using homeguild_test::Box;
using homeguild_test::Log;

// The home: the own player's anchor 2 units right of the origin, turned a
// quarter to the right; the tappable objects (a chest 8 units from the
// camera, a wall at 12 and a tower beyond 1000) under the first child of the
// scene objects' root, a lamp under the second.
nlohmann::json HomeSceneJson() {
  nlohmann::json tappables = {
      {"name", "Tappables"},
      {"children",
       {Box("Chest", {0, 1, -1.5}, {1, 1, 1}), Box("Wall", {0, 1, 2.1}, {12, 10, 0.2}),
        Box("Tower", {800, 1, 1000}, {20, 40, 20})}}};
  nlohmann::json decor = {{"name", "Decor"}, {"children", {Box("Lamp", {-3, 1, -4}, {1, 1, 1})}}};
  nlohmann::json home = {
      {"name", "HomeScene"},
      {"components",
       {{{"type", "GameHomeSceneControl"}, {"m_OwnHeroRoot", "OwnHeroRoot"}, {"m_SceneObjsRoot", "SceneObjs"}}}},
      {"children",
       {{{"name", "OwnHeroRoot"}, {"position", {2, 0, 0}}, {"rotation", {0, 90, 0}}},
        {{"name", "SceneObjs"}, {"children", {tappables, decor}}}}}};
  return homeguild_test::SceneJson("Scenes_HomeFixture", home);
}

class HomeScene : public homeguild_test::HomeGuildFixture {
 protected:
  void SetUp() override {
    HomeGuildFixture::SetUp();
    Scripts();
    LoadScene(HomeSceneJson());
    ASSERT_TRUE(Run("home = GameHomeSceneControl.GetInst() "
                    "clicks = {} "
                    "home.GetClickObjFun = function(name) clicks[#clicks + 1] = name end"));
  }
  static GameHomeSceneControl& Home() { return *GameHomeSceneControl::GetInst(); }
  static engine::GameObject* Find(const std::string& name) { return engine::GameObject::Find(name); }
  void CreatePlayer(int scale = 150, int id = 7) {
    ASSERT_TRUE(Run("home:CreateHomePlayer('Role_Hero', " + std::to_string(scale) + ", " + std::to_string(id) +
                    ", 'Ann', Vector3.New(9, 9, 9))"));
  }
  static engine::Vector2 Centre() { return {960, 540}; }
};

TEST_F(HomeScene, TheOwnPlayerStandsAtItsAnchorWithATriggerBodyAndCastsAShadowOnceItsModelHasCome) {
  CreatePlayer();
  engine::GameObject* doll = Find("OwnPlayer_doll");
  ASSERT_NE(doll, nullptr);
  EXPECT_EQ(doll->transform()->parent(), Find("OwnHeroRoot")->transform());
  EXPECT_TRUE(engine::Approximately(doll->transform()->localPosition(), engine::Vector3(0.0f)));
  EXPECT_NEAR(doll->transform()->localScale().x, 1.5f, 1e-5f);
  EXPECT_NEAR(doll->transform()->localEulerAngles().y, 90.0f, 1e-3f);
  auto* move = Home().MoveCtrl();
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->gameObject(), doll);
  EXPECT_EQ(move->PlayerID, 7);
  EXPECT_TRUE(move->IsOwePlayer());
  auto* capsule = doll->GetComponent<engine::CapsuleCollider>();
  ASSERT_NE(capsule, nullptr);
  EXPECT_TRUE(capsule->isTrigger());
  EXPECT_FLOAT_EQ(capsule->radius(), 0.5f);
  EXPECT_FLOAT_EQ(capsule->height(), 1.7f);
  EXPECT_TRUE(Casters().empty());  // nothing to cast yet

  Settle();
  characters::DollControl* d = doll->GetComponent<characters::DollControl>();
  ASSERT_NE(d->ModelObj(), nullptr);
  // The body box measured the capsule and went off; the model casts.
  EXPECT_FLOAT_EQ(capsule->height(), 2.0f);
  EXPECT_TRUE(engine::Approximately(capsule->center(), engine::Vector3(0, 1, 0)));
  EXPECT_FALSE(d->ModelObj()->transform()->Find("Body")->gameObject()->activeSelf());
  EXPECT_EQ(Casters(), (Log{d->ModelObj()->name() + " hide"}));
}

TEST_F(HomeScene, CreatingAgainReleasesTheFirstPlayerBeforeTheSecondTakesTheSameKey) {
  CreatePlayer();
  Settle();
  engine::Ref<engine::GameObject> first(Find("OwnPlayer_doll"));
  ASSERT_EQ(Casters().size(), 1u);
  CreatePlayer(100, 8);
  ASSERT_EQ(Home().DollDic().size(), 1u);
  EXPECT_EQ(Home().DollDic()[0].first, "OwnPlayer_doll");
  EXPECT_NE(Home().DollDic()[0].second.get()->gameObject(), first.get());
  Settle();
  EXPECT_FALSE(first);
  EXPECT_EQ(Home().MoveCtrl()->PlayerID, 8);
  // The new model casts (its pool was warm: it came at once) and fits the
  // body; the first model's shadow was cleared before the second doll was
  // made, so the new model is the only caster.
  EXPECT_EQ(Casters(), (Log{Home().MoveCtrl()->PlayerDoll()->ModelObj()->name() + " hide"}));
  EXPECT_FLOAT_EQ(Home().MoveCtrl()->gameObject()->GetComponent<engine::CapsuleCollider>()->height(), 2.0f);
}

// A doll replaced before its model arrived never casts nor fits the new
// player's body: only the current player's model does.
TEST_F(HomeScene, AModelThatArrivesForAReplacedDollIsLeftAlone) {
  CreatePlayer();
  CreatePlayer(100, 8);
  Settle();
  ASSERT_NE(Home().MoveCtrl(), nullptr);
  characters::DollControl* current = Home().MoveCtrl()->PlayerDoll();
  ASSERT_NE(current, nullptr);
  ASSERT_NE(current->ModelObj(), nullptr);
  // The clearing of the second creation, then the current model alone.
  EXPECT_EQ(Casters(), (Log{current->ModelObj()->name() + " hide"}));
  EXPECT_EQ(Home().ReleaseDollList().size(), 0u);
  EXPECT_FLOAT_EQ(current->gameObject()->GetComponent<engine::CapsuleCollider>()->height(), 2.0f);
}

TEST_F(HomeScene, ReleasingClearsTheShadowsAndTakesTheDoll) {
  CreatePlayer();
  Settle();
  ASSERT_EQ(Casters().size(), 1u);
  ASSERT_TRUE(Run("home:ReleaseObj()"));
  EXPECT_TRUE(Casters().empty());
  EXPECT_TRUE(Home().DollDic().empty());
  Frames(1);
  EXPECT_EQ(Find("OwnPlayer_doll"), nullptr);
  // Nothing left to release: a second call does nothing.
  ASSERT_TRUE(Run("home:ReleaseObj()"));
  EXPECT_TRUE(Casters().empty());
}

// The scene may take the own player's object before the scripts release
// it: release, reset and hiding then leave it alone.
TEST_F(HomeScene, AnOwnPlayerWhoseObjectIsGoneIsNeverTouched) {
  CreatePlayer();
  Settle();
  engine::Object::DestroyImmediate(Find("OwnPlayer_doll"));
  ASSERT_EQ(Casters().size(), 1u);
  ASSERT_TRUE(Run("home:ReleaseObj() home:SetCanHideObjShowState(false, true) home:ResetModelShadowCaster()"));
  EXPECT_TRUE(Casters().empty());  // the reset's own clearing
  EXPECT_EQ(SceneErrors(), 0u);
}

TEST_F(HomeScene, ResettingTheShadowBeforeTheModelCameOnlyClears) {
  CreatePlayer();
  ASSERT_TRUE(Run("home:ResetModelShadowCaster()"));
  EXPECT_TRUE(Casters().empty());
  Settle();
  ASSERT_EQ(Casters().size(), 1u);  // the model cast as it came
  ASSERT_TRUE(Run("home:ResetModelShadowCaster()"));
  // Cleared, then the model again: one registration, not two.
  EXPECT_EQ(Casters(), (Log{Home().MoveCtrl()->PlayerDoll()->ModelObj()->name() + " hide"}));
}

TEST_F(HomeScene, HidingStopsTheFirstChildsCollidersAndTheCanvasAndOnlyWithTheFlagTheModel) {
  CreatePlayer();
  Settle();
  engine::GameObject* model = Home().MoveCtrl()->PlayerDoll()->ModelObj();
  auto enabled = [](const char* name) { return engine::GameObject::Find(name)->GetComponent<engine::BoxCollider>()->enabled(); };
  struct Row {
    const char* call;
    bool chest, lamp, canvas, model;
  };
  const Row rows[] = {
      {"home:SetCanHideObjShowState(false, false)", false, true, false, true},
      {"home:SetCanHideObjShowState(false, true)", false, true, false, false},
      {"home:SetCanHideObjShowState(true, true)", true, true, true, true},
      {"home:SetCanHideObjShowState(false, true)", false, true, false, false},
  };
  for (const Row& r : rows) {
    ASSERT_TRUE(Run(r.call));
    EXPECT_EQ(enabled("Chest"), r.chest) << r.call;
    EXPECT_EQ(enabled("Wall"), r.chest) << r.call;
    EXPECT_EQ(enabled("Lamp"), r.lamp) << r.call;
    EXPECT_TRUE(Find("Chest")->activeSelf()) << r.call;  // still seen
    EXPECT_EQ(ui::BubbleInfo::UICanvas3DObjShow(), r.canvas) << r.call;
    EXPECT_EQ(model->activeSelf(), r.model) << r.call;
  }
  // Disabling shows the canvas again and leaves the rest as it was.
  Home().SetEnabled(false);
  EXPECT_TRUE(ui::BubbleInfo::UICanvas3DObjShow());
  EXPECT_FALSE(enabled("Chest"));
  EXPECT_FALSE(model->activeSelf());
}

TEST_F(HomeScene, ATapReportsTheNearestObjectByNameAndNothingBeyondTheCastsReach) {
  TapAt(Centre().x, Centre().y);  // the chest at 8 before the wall at 12
  EXPECT_EQ(Texts("clicks"), (Log{"Chest"}));
  Frames(3);
  const engine::Vector2 tower = ScreenOf({800, 1, 990});
  ASSERT_GT(tower.x, 0.0f);
  ASSERT_LT(tower.x, 1920.0f);
  TapAt(tower.x, tower.y);  // 1000 units away and more: no hit, no call
  EXPECT_EQ(Texts("clicks"), (Log{"Chest"}));
  ASSERT_TRUE(Run("last = home.ClickObjParam"));
  EXPECT_EQ(Global("last").AsString(), "Chest");
  // Without a callback the name is still recorded.
  ASSERT_TRUE(Run("home.GetClickObjFun = nil"));
  Frames(3);
  const engine::Vector2 wall = ScreenOf({5, 1, 2});
  TapAt(wall.x, wall.y);
  ASSERT_TRUE(Run("last = home.ClickObjParam"));
  EXPECT_EQ(Global("last").AsString(), "Wall");
}

TEST_F(HomeScene, TheScriptsHitListReportsItsFirstAndAnEmptyListTheLastName) {
  ASSERT_TRUE(Run("local hits = Physics.RaycastAll(0, 1, -10, 0, 0, 1, 100) "
                  "home:OnClickObjFunc(hits) "
                  "home.ClickObjParam = 'Door' home:OnClickObjFunc({})"));
  EXPECT_EQ(Texts("clicks"), (Log{"Chest", "Door"}));
}

// Taps 0.1 s apart fall into one debounce window (0.2 s) and the dropped
// one does not renew it; 0.25 s after the first a tap is taken again.
TEST_F(HomeScene, TapsInsideTheDebounceWindowAreDropped) {
  auto tap = [&] {
    engine::Input::InjectPointerDown(0, Centre());
    Frames(1, 0.05f);
    engine::Input::InjectPointerUp(0, Centre());
    Frames(1, 0.05f);
  };
  tap();
  tap();  // recognized 0.1 s after the first
  Frames(1, 0.05f);
  tap();  // 0.25 s after the first
  EXPECT_EQ(Texts("clicks"), (Log{"Chest", "Chest"}));
}

TEST_F(HomeScene, ATapThatBeginsOnTheUiOpensTheWindowAndReachesNoObject) {
  AddUi();
  ASSERT_TRUE(Run("home:AddExcludeOnUIModuleList('Canvas')"));
  TapAt(Centre().x, Centre().y, 0, 0.05f);  // on the button
  EXPECT_TRUE(Texts("clicks").empty());
  const engine::Vector2 wall = ScreenOf({5, 1, 2});
  TapAt(wall.x, wall.y, 0, 0.05f);  // 0.1 s later: inside the window the button's tap opened
  EXPECT_TRUE(Texts("clicks").empty());
  Frames(2);
  TapAt(wall.x, wall.y);
  EXPECT_EQ(Texts("clicks"), (Log{"Wall"}));
}

TEST_F(HomeScene, TheTapsLimitsAreFiveCentimetresAndHalfASecond) {
  auto drag = [&](float dx) {
    engine::Input::InjectPointerDown(0, Centre());
    Frames(1);
    engine::Input::InjectPointerMove(0, {Centre().x + dx, Centre().y});
    Frames(1);
    engine::Input::InjectPointerUp(0, {Centre().x + dx, Centre().y});
    Frames(3);
  };
  drag(400.0f);  // 4 cm: a tap, where the finger left (the wall)
  drag(600.0f);  // 6 cm: none
  engine::Input::InjectPointerDown(0, Centre());
  Frames(6);  // 0.6 s
  engine::Input::InjectPointerUp(0, Centre());
  Frames(3);
  EXPECT_EQ(Texts("clicks"), (Log{"Wall"}));
}

TEST_F(HomeScene, EnablingTwiceRegistersOneRecognizerAndATapIsReportedOnce) {
  auto& kit = gestures::GestureKit::instance();
  const std::size_t before = kit.recognizers().size();
  Home().OnEnable();
  EXPECT_EQ(kit.recognizers().size(), before);
  TapAt(Centre().x, Centre().y);
  EXPECT_EQ(Texts("clicks"), (Log{"Chest"}));
  // Disabled: no recognizer; enabled again: a fresh one.
  Home().SetEnabled(false);
  EXPECT_EQ(Home().TapRecognizer(), nullptr);
  EXPECT_EQ(kit.recognizers().size(), before - 1);
  ASSERT_TRUE(Run("home:AddExcludeOnUIModuleList('NotAdded')"));
  EXPECT_TRUE(std::find(gestures::GkAbstractGestureRecognizer::excludedUIModules().begin(),
                        gestures::GkAbstractGestureRecognizer::excludedUIModules().end(),
                        "NotAdded") == gestures::GkAbstractGestureRecognizer::excludedUIModules().end());
  Frames(3);
  TapAt(Centre().x, Centre().y);
  EXPECT_EQ(Texts("clicks"), (Log{"Chest"}));
  Home().SetEnabled(true);
  EXPECT_NE(Home().TapRecognizer(), nullptr);
  EXPECT_EQ(kit.recognizers().size(), before);
  Frames(3);
  TapAt(Centre().x, Centre().y);
  EXPECT_EQ(Texts("clicks"), (Log{"Chest", "Chest"}));
}

TEST_F(HomeScene, TheSceneCameraIsKeptWhileItLivesAndLookedUpAgainOnceDestroyed) {
  TapAt(Centre().x, Centre().y);
  EXPECT_EQ(Home().Picker().GetSceneCamera(), engine::Camera::main());
  // Another camera becomes the main one: the cached camera stays in use.
  engine::GameObject* other = engine::GameObject::Create("OtherCamera");
  other->SetTag("MainCamera");
  other->transform()->SetPosition({0, 1, -100});
  other->AddComponent<engine::Camera>()->depth = 5;
  engine::Camera* first = Home().Picker().GetSceneCamera();
  EXPECT_EQ(first->gameObject()->name(), "SceneCamera");
  engine::Object::DestroyImmediate(Find("SceneCamera"));
  EXPECT_EQ(Home().Picker().GetSceneCamera(), other->GetComponent<engine::Camera>());
}

TEST_F(HomeScene, TheScriptsFlagSurvivesUntilTheGameResetSetsItBack) {
  ASSERT_TRUE(Run("GameHomeSceneControl.isFirstEnterHome = false"));
  EXPECT_FALSE(GameHomeSceneControl::isFirstEnterHome);
  core::GetLayers().scenes = &scenes::CoreLayer();
  gm_->StartRoutine(gm_->Reset());
  Frames(10);
  EXPECT_TRUE(GameHomeSceneControl::isFirstEnterHome);
  core::GetLayers().scenes = nullptr;
}

TEST_F(HomeScene, TheScriptsReachTheControllerThroughTheHelperToo) {
  ASSERT_TRUE(Run("same = ClientFramework.LuaHelper.GetHomeSceneControl() == home "
                  "noGuild = ClientFramework.LuaHelper.GetGuildSceneControl() == nil "
                  "text = tostring(home)"));
  EXPECT_TRUE(Global("same").AsBool());
  EXPECT_TRUE(Global("noGuild").AsBool());
  EXPECT_FALSE(Global("text").AsString().empty());
}

TEST_F(HomeScene, TheControllerIsGoneWithItsScene) {
  CreatePlayer();
  Settle();
  ASSERT_TRUE(Run("inst = GameHomeSceneControl.GetInst() ~= nil"));
  EXPECT_TRUE(Global("inst").AsBool());
  engine::SceneManager::RegisterScene("Scenes_Other", [] { engine::GameObject::Create("Nothing"); });
  engine::SceneManager::LoadScene("Scenes_Other");
  Frames(2);
  ASSERT_TRUE(Run("inst = GameHomeSceneControl.GetInst() == nil"));
  EXPECT_TRUE(Global("inst").AsBool());
  EXPECT_EQ(Find("OwnPlayer_doll"), nullptr);
}

// ---- without the camera module ----------------------------------------------

class HomeWithoutCameraModule : public homeguild_test::HomeGuildFixture {
 protected:
  void SetUp() override {}
  void Open() {
    Scripts();
    LoadScene(HomeSceneJson());
    ASSERT_TRUE(Run("home = GameHomeSceneControl.GetInst() clicks = {} "
                    "home.GetClickObjFun = function(name) clicks[#clicks + 1] = name end"));
  }
};

// A game manager whose "CameraModule" is not the camera layer's (no camera
// layer registered): the look-up is a clear error and the main camera serves.
TEST_F(HomeWithoutCameraModule, TheLookUpIsAClearErrorAndTheMainCameraServes) {
  cameraLayer_ = false;
  Build();
  Open();
  TapAt(960, 540);
  EXPECT_EQ(Texts("clicks"), (Log{"Chest"}));
  EXPECT_TRUE(log_.Contains(engine::LogType::Error,
                            "GameHomeSceneControl: the game module \"CameraModule\" is not the camera module"));
}

TEST_F(HomeWithoutCameraModule, WithoutAGameManagerTheMainCameraServesAfterAClearError) {
  gameManager_ = false;
  Build();
  Open();
  TapAt(960, 540);
  EXPECT_EQ(Texts("clicks"), (Log{"Chest"}));
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "GameHomeSceneControl: no game manager"));
}

}  // namespace
