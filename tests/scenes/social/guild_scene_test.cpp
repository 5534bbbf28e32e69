// The guild hall on a fixture scene with a real navigation mesh: members
// created, walked, labelled, wandering between registered scene objects and
// removed (also when the scene took their objects first), taps and pans
// injected through the engine's input and reported to real script
// functions, taps over the UI let through in the joystick's area.
#include <algorithm>
#include <cmath>

#include "characters/doll_control.h"
#include "characters/shadow_projector.h"
#include "engine/math/random.h"
#include "gestures/gesture_kit.h"
#include "gestures/gk_tap_recognizer.h"
#include "gestures/gk_touch_pad_recognizer.h"
#include "home_guild_fixture.h"
#include "scenes/adventure/player_move_controller.h"
#include "scenes/social/game_guild_scene_control.h"
#include "ui/interaction/bubble_info.h"

namespace {

using scenes::GameGuildSceneControl;
using scenes::PlayerMoveController;
using homeguild_test::Box;
using homeguild_test::Log;

// The hall: the members' root at the origin, two wandering targets (a
// fountain and a statue), and the chest at 8, the wall at 12 and the tower
// beyond 1000 units from the camera. The asset sets the walking speed.
nlohmann::json GuildSceneJson() {
  nlohmann::json guild = {
      {"name", "GuildScene"},
      {"components",
       {{{"type", "GameGuildSceneControl"}, {"m_OtherHeroRoot", "OtherHeroRoot"}, {"PlayerMoveSpeed", 6}}}},
      {"children",
       {{{"name", "OtherHeroRoot"}},
        {{"name", "Fountain"}, {"position", {0, 0, 6}}},
        {{"name", "Statue"}, {"position", {-6, 0, -4}}},
        Box("Chest", {0, 1, -1.5}, {1, 1, 1}), Box("Wall", {0, 1, 2.1}, {12, 10, 0.2}),
        Box("Tower", {800, 1, 1000}, {20, 40, 20})}}};
  return homeguild_test::SceneJson("Scenes_GuildFixture", guild);
}

class GuildScene : public homeguild_test::HomeGuildFixture {
 protected:
  void SetUp() override {
    HomeGuildFixture::SetUp();
    engine::Random::InitState(1234);
    Scripts();
    LoadScene(GuildSceneJson());
    ASSERT_TRUE(Run("guild = GameGuildSceneControl.GetInst() "
                    "clicks = {} pans = {} "
                    "guild.GetClickObjFun = function(name) clicks[#clicks + 1] = name end "
                    "guild:SetPanLeftCallbackFunc(function(p, extra) "
                    "  pans[#pans + 1] = p.x .. ',' .. p.y .. (extra == nil and '' or ' and more') end)"));
  }
  static GameGuildSceneControl& Guild() { return *GameGuildSceneControl::GetInst(); }
  static engine::GameObject* Find(const std::string& name) { return engine::GameObject::Find(name); }
  // A member through the scripts.
  void Create(int id, const std::string& pos, bool randomMove = false, bool own = false, int scale = 100) {
    ASSERT_TRUE(Run("guild:CreateOtherPlayer('Role_Guest', " + std::to_string(scale) + ", " + std::to_string(id) +
                    ", 'P" + std::to_string(id) + "', Vector3.New(" + pos + "), " + (randomMove ? "true" : "false") +
                    ", 180, " + (own ? "true" : "false") + ")"));
  }
  static engine::Vector2 Centre() { return {960, 540}; }
};

TEST_F(GuildScene, AMemberGetsItsDollKeyPlaceScaleNameAndSpeed) {
  Create(42, "3, 0, -2", false, false, 150);
  engine::GameObject* doll = Find("OtherPlayer_42_doll");
  ASSERT_NE(doll, nullptr);
  EXPECT_EQ(doll->transform()->parent(), Find("OtherHeroRoot")->transform());
  EXPECT_TRUE(homeguild_test::Near(doll->transform()->position(), engine::Vector3(3, 0, -2), 0.1f));
  EXPECT_NEAR(doll->transform()->localScale().y, 1.5f, 1e-5f);
  const float yaw = doll->transform()->eulerAngles().y;
  EXPECT_NEAR(yaw, std::round(yaw), 1e-3f);
  auto* d = doll->GetComponent<characters::DollControl>();
  EXPECT_EQ(d->HPOffsetY, 180);
  EXPECT_NE(d->NavAgent(), nullptr);
  PlayerMoveController* move = Guild().FindPlayer(42);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->gameObject(), doll);
  EXPECT_EQ(move->PlayerID, 42);
  EXPECT_FLOAT_EQ(move->MoveSpeed(), 6.0f);  // the scene asset's speed
  EXPECT_FLOAT_EQ(move->MoveAcceleration(), 100.0f);
  EXPECT_FALSE(move->IsOwePlayer());
  EXPECT_FALSE(move->IsJoyStickMode());
  EXPECT_NE(move->BubblePlayerName(), nullptr);
  EXPECT_FALSE(Guild().HasWanderTimer(42));
  Settle();
  EXPECT_NE(d->ModelObj(), nullptr);
}

TEST_F(GuildScene, TheOwnPlayerFacesAheadSteersByJoystickAndNeverWanders) {
  ASSERT_TRUE(Run("guild.IsCanJoyStickUntilAutoGoto = false guild.PlayerMoveSpeed = 5"));
  Create(1, "0, 0, 3", true, true);
  PlayerMoveController* move = Guild().FindPlayer(1);
  ASSERT_NE(move, nullptr);
  EXPECT_NEAR(move->transform()->eulerAngles().y, 0.0f, 1e-3f);
  EXPECT_TRUE(move->IsOwePlayer());
  EXPECT_TRUE(move->IsJoyStickMode());
  EXPECT_FALSE(move->IsCanJoyStickUntilAutoGoto());
  EXPECT_FLOAT_EQ(move->MoveSpeed(), 5.0f);
  EXPECT_FALSE(Guild().HasWanderTimer(1));
}

// A wandering member first walks between 1 and 10 s after it came, towards
// a mesh point near one of the registered objects; removing it stops its
// timer.
TEST_F(GuildScene, AWanderingMemberWalksTowardsTheRegisteredObjectsUntilItIsRemoved) {
  ASSERT_TRUE(Run("guild:SetSceneObjPos(1, GameObject.Find('Fountain').transform) "
                  "guild:SetSceneObjPos(2, GameObject.Find('Statue').transform)"));
  Create(5, "12, 0, 12", true);
  ASSERT_TRUE(Guild().HasWanderTimer(5));
  PlayerMoveController* move = Guild().FindPlayer(5);
  float t = 0.0f;
  while (!move->IsAutoMoving() && t < 11.0f) {
    Frames(1);
    t += kFrame;
  }
  EXPECT_GE(t, 1.0f - 1e-3f);
  EXPECT_LE(t, 10.0f + kFrame);
  ASSERT_TRUE(move->IsAutoMoving());
  const engine::Vector3 dest = move->NavAgent()->destination();
  const float toFountain = glm::distance(dest, engine::Vector3(0, 0, 6));
  const float toStatue = glm::distance(dest, engine::Vector3(-6, 0, -4));
  EXPECT_LE(std::min(toFountain, toStatue), 4.0f + 1e-3f);
  ASSERT_TRUE(Run("guild:RemoveOnePlayer(5)"));
  EXPECT_FALSE(Guild().HasWanderTimer(5));
  EXPECT_EQ(Guild().FindPlayer(5), nullptr);
  Frames(1);
  EXPECT_EQ(Guild().Timers().Count(), 0u);  // the stopped timer left the list
}

TEST_F(GuildScene, RemovingTwiceOrAnUnknownIdDoesNothing) {
  Create(3, "2, 0, 2");
  Settle();
  ASSERT_TRUE(Run("guild:RemoveOnePlayer(3) guild:RemoveOnePlayer(3) guild:RemoveOnePlayer(99)"));
  EXPECT_EQ(Guild().PlayerCount(), 0u);
  EXPECT_TRUE(Guild().DollDic().empty());
  Frames(1);
  EXPECT_EQ(Find("OtherPlayer_3_doll"), nullptr);
  EXPECT_EQ(SceneErrors(), 0u);
}

TEST_F(GuildScene, CreatingAPresentIdAgainReplacesTheMember) {
  Create(3, "2, 0, 2");
  engine::Ref<PlayerMoveController> first(Guild().FindPlayer(3));
  Create(3, "-2, 0, 2");
  ASSERT_EQ(Guild().PlayerCount(), 1u);
  EXPECT_NE(Guild().FindPlayer(3), first.get());
  // On the mesh at the place asked for (the agent stands on its surface).
  EXPECT_TRUE(homeguild_test::Near(Guild().FindPlayer(3)->transform()->position(), engine::Vector3(-2, 0, 2), 0.1f));
  Settle();
  EXPECT_FALSE(first);
}

TEST_F(GuildScene, RemovingEveryoneKeepsTheSceneObjectsForTheNextWanderers) {
  ASSERT_TRUE(Run("guild:SetSceneObjPos(1, GameObject.Find('Fountain').transform)"));
  Create(3, "2, 0, 2");
  Create(4, "-2, 0, 2", true);
  Settle();
  ASSERT_TRUE(Run("guild:RemoveAllPlayer()"));
  EXPECT_EQ(Guild().PlayerCount(), 0u);
  EXPECT_FALSE(Guild().HasWanderTimer(4));
  Create(6, "5, 0, -5", true);
  PlayerMoveController* move = Guild().FindPlayer(6);
  for (int i = 0; i < 110 && !move->IsAutoMoving(); ++i) Frames(1);
  ASSERT_TRUE(move->IsAutoMoving());
  EXPECT_LE(glm::distance(move->NavAgent()->destination(), engine::Vector3(0, 0, 6)), 4.0f + 1e-3f);
}

// The scene may destroy the members' objects before the controller:
// removing them, one or all, and the teardown then touch nothing of theirs.
TEST_F(GuildScene, MembersWhoseObjectsAreGoneAreOnlyForgotten) {
  Create(3, "2, 0, 2", true);
  Create(4, "-2, 0, 2");
  Settle();
  engine::Object::DestroyImmediate(Find("OtherPlayer_3_doll"));
  engine::Object::DestroyImmediate(Find("OtherPlayer_4_doll"));
  ASSERT_TRUE(Run("guild:RemoveOnePlayer(3)"));
  EXPECT_FALSE(Guild().HasWanderTimer(3));
  ASSERT_TRUE(Run("guild:RemoveAllPlayer()"));
  EXPECT_EQ(Guild().PlayerCount(), 0u);
  Create(4, "1, 0, 1");  // the id is free again: a new doll, not the dead one
  ASSERT_NE(Find("OtherPlayer_4_doll"), nullptr);
  engine::Object::DestroyImmediate(Find("OtherPlayer_4_doll"));
  engine::SceneManager::RegisterScene("Scenes_Other", [] { engine::GameObject::Create("Nothing"); });
  engine::SceneManager::LoadScene("Scenes_Other");
  Frames(2);
  EXPECT_EQ(GameGuildSceneControl::GetInst(), nullptr);
  EXPECT_EQ(SceneErrors(), 0u);
}

TEST_F(GuildScene, WalkingAMemberAndTheErrorsOfWalking) {
  Create(3, "4, 0, -4");
  Settle();
  ASSERT_TRUE(Run("ok1 = guild:OnePlayerGoto(3, Vector3.New(-4, 0, -4)) "
                  "ok2 = guild:OnePlayerGoto(99, Vector3.New(-4, 0, -4))"));
  EXPECT_TRUE(Global("ok1").AsBool());
  EXPECT_FALSE(Global("ok2").AsBool());
  EXPECT_EQ(SceneErrors(), 0u);
  Frames(20);
  EXPECT_LT(Guild().FindPlayer(3)->transform()->position().x, 3.0f);
  EXPECT_TRUE(Guild().OnePlayerGotoObj(3, Find("Fountain")));
  EXPECT_FALSE(Guild().OnePlayerGotoObj(3, nullptr));
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "OnePlayerGotoObj: no target object for player 3"));
  // The doll went with its object: a walk order for it is a logged error.
  engine::Object::DestroyImmediate(Find("OtherPlayer_3_doll"));
  ASSERT_TRUE(Run("ok3 = guild:OnePlayerGoto(3, Vector3.New(0, 0, 0))"));
  EXPECT_FALSE(Global("ok3").AsBool());
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "GameGuildSceneControl.OnePlayerGoto: player 3 has no doll any more"));
}

TEST_F(GuildScene, HeadWordsAndNamesGoToTheMembersBubbles) {
  Create(3, "2, 0, 2");
  ASSERT_TRUE(Run("guild:SetOnePlayerHeadWord(3, 'hello', 2, true) guild:ModifyPlayerNickName(3, 'Bo') "
                  "guild:SetOnePlayerHeadWord(99, 'x', 1, false) guild:ModifyPlayerNickName(99, 'y')"));
  PlayerMoveController* move = Guild().FindPlayer(3);
  ASSERT_NE(move->BubbleHeadWord(), nullptr);
  ASSERT_NE(move->BubblePlayerName(), nullptr);
  Frames(25);  // the word's 2 s have passed
  EXPECT_EQ(move->BubbleHeadWord(), nullptr);
  EXPECT_NE(move->BubblePlayerName(), nullptr);
}

TEST_F(GuildScene, TheScriptsReachTheControllerThroughTheHelperAndItsSettings) {
  ASSERT_TRUE(Run("same = ClientFramework.LuaHelper.GetGuildSceneControl() == guild "
                  "guild.PlayerMoveAniSpeed = 1.5 guild.PlayerMoveAcceleration = 50 "
                  "ani, acc, speed = guild.PlayerMoveAniSpeed, guild.PlayerMoveAcceleration, guild.PlayerMoveSpeed"));
  EXPECT_TRUE(Global("same").AsBool());
  EXPECT_EQ(Global("ani").AsNumber(), 1.5);
  EXPECT_EQ(Global("acc").AsNumber(), 50.0);
  EXPECT_EQ(Global("speed").AsNumber(), 6.0);
  EXPECT_FLOAT_EQ(Guild().PlayerMoveAcceleration, 50.0f);
}

TEST_F(GuildScene, SceneObjectsKeepTheirFirstRegistration) {
  ASSERT_TRUE(Run("guild:SetSceneObjPos(7, GameObject.Find('Fountain').transform) "
                  "guild:SetSceneObjPos(7, GameObject.Find('Statue').transform) "
                  "ok, p = guild:GetSceneObjPos(7) px, pz = p.x, p.z "
                  "none, q = guild:GetSceneObjPos(8) qx = q.x"));
  EXPECT_TRUE(Global("ok").AsBool());
  EXPECT_FLOAT_EQ(static_cast<float>(Global("px").AsNumber()), 0.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(Global("pz").AsNumber()), 6.0f);
  EXPECT_FALSE(Global("none").AsBool());
  EXPECT_EQ(Global("qx").AsNumber(), 0.0);
}

TEST_F(GuildScene, ARandomPointLiesOnTheMeshNearItsCentreOrIsTheCentre) {
  ASSERT_TRUE(Run("ok, p = GameGuildSceneControl.RandomPoint(Vector3.New(2, 0, 2)) px, py, pz = p.x, p.y, p.z "
                  "far_ok, f = GameGuildSceneControl.RandomPoint(Vector3.New(500, 50, 500), 2) fx, fz = f.x, f.z"));
  EXPECT_TRUE(Global("ok").AsBool());
  const engine::Vector3 p(Global("px").AsNumber(), Global("py").AsNumber(), Global("pz").AsNumber());
  EXPECT_LE(glm::distance(p, engine::Vector3(2, 0, 2)), 3.0f + 1.0f);
  engine::NavMeshHit hit;
  EXPECT_TRUE(engine::NavMesh::SamplePosition(p, hit, 0.01f));
  EXPECT_TRUE(Global("far_ok").AsBool());
  EXPECT_EQ(Global("fx").AsNumber(), 500.0);
  EXPECT_EQ(Global("fz").AsNumber(), 500.0);
}

// The hall reports the nearest object, as every scene does.
TEST_F(GuildScene, ATapReportsTheNearestObjectByName) {
  TapAt(Centre().x, Centre().y);  // the chest at 8 before the wall at 12
  EXPECT_EQ(Texts("clicks"), (Log{"Chest"}));
  Frames(3);
  const engine::Vector2 tower = ScreenOf({800, 1, 990});
  TapAt(tower.x, tower.y);
  EXPECT_EQ(Texts("clicks"), (Log{"Chest"}));
  ASSERT_TRUE(Run("local hits = Physics.RaycastAll(0, 1, -10, 0, 0, 1, 100) guild:OnClickObjFunc(hits) "
                  "guild:OnClickObjFunc({})"));
  EXPECT_EQ(Texts("clicks"), (Log{"Chest", "Chest", "Chest"}));
}

// A member the hall removed, or made anew elsewhere, while its model loaded
// is not the tapped object, though its doll waits before the chest for the
// load to end (each row loads its own model, the first time).
TEST_F(GuildScene, AMemberRemovedOrMadeAnewWhileItsModelLoadsIsNotTheTappedObject) {
  const struct {
    const char* how;
    const char* model;
    const char* then;
  } rows[] = {{"removed", "Role_Guest", "guild:RemoveOnePlayer(22)"},
              {"made anew elsewhere", "Role_Hero",
               "guild:CreateOtherPlayer('Role_Hero', 100, 22, 'P22', Vector3.New(3, 0, 3), false, 180, false)"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.how);
    ASSERT_TRUE(Run("clicks = {}"));
    Frames(30);  // past the taps' shared debounce
    engine::Input::InjectPointerDown(0, Centre());
    Frames(1);
    // The member comes and goes while the finger is down.
    ASSERT_TRUE(Run(std::string("guild:CreateOtherPlayer('") + row.model +
                    "', 100, 22, 'P22', Vector3.New(0, 0, -4), false, 180, false)"));
    const engine::Ref<engine::GameObject> old(Guild().FindPlayer(22)->gameObject());
    ASSERT_FALSE(Guild().FindPlayer(22)->PlayerDoll()->ModelObj());  // still loading
    ASSERT_TRUE(Run(row.then));
    engine::Input::InjectPointerUp(0, Centre());
    Frames(1);
    ASSERT_TRUE(old);  // the tap met the old doll while it waited
    EXPECT_EQ(Texts("clicks"), (Log{"Chest"}));
    Settle();
    ASSERT_TRUE(Run("guild:RemoveOnePlayer(22)"));
    Settle();
  }
}

// Over the UI a tap passes only inside the joystick's area (strictly left
// of and below its rates of the screen) and only when no UI object was
// recorded for it; off the UI every tap is cast.
TEST_F(GuildScene, TapsOverTheUiPassOnlyInTheJoysticksAreaWhenNoUiObjectTookThem) {
  AddUi();
  const engine::Vector2 left{576, 540};  // 30 % of the width, on the pad
  TapAt(left.x, left.y);                  // the pad's canvas not excluded yet
  Frames(3);
  ASSERT_TRUE(Run("guild:AddExcludeOnUIModuleList('Canvas')"));
  TapAt(left.x, left.y);
  Frames(3);
  TapAt(Centre().x, Centre().y);  // 50 % of the width: outside the area
  Frames(3);
  ASSERT_TRUE(Run("guild:SetJoyStickUIPenetrateArea(0.6, 0.8)"));
  TapAt(Centre().x, Centre().y);
  Frames(3);
  TapAt(1300, 540);  // off the UI
  EXPECT_EQ(Texts("clicks"), (Log{"Wall", "Chest", "Wall"}));
}

TEST_F(GuildScene, APanReportsWhereItBeganOnceItMovedMoreThanAPixel) {
  engine::Input::InjectPointerDown(0, {300, 300});
  Frames(1);
  EXPECT_TRUE(Guild().IsPanning());
  engine::Input::InjectPointerMove(0, {300.5f, 300});
  Frames(1);
  engine::Input::InjectPointerMove(0, {303, 300});
  Frames(1);
  engine::Input::InjectPointerMove(0, {320, 310});
  Frames(1);
  engine::Input::InjectPointerUp(0, {320, 310});
  Frames(1);
  EXPECT_FALSE(Guild().IsPanning());
  EXPECT_EQ(Guild().PanStartPos(), engine::Vector2(0.0f));
  Frames(3);
  engine::Input::InjectPointerDown(0, {800, 200});
  Frames(1);
  engine::Input::InjectPointerMove(0, {700, 200});
  Frames(1);
  engine::Input::InjectPointerUp(0, {700, 200});
  Frames(1);
  EXPECT_EQ(Texts("pans"), (Log{"300,300", "300,300", "800,200"}));
}

// The guild switched off in the middle of a pan (its recognizers leave the
// hub and the pan's end never reaches it) and on again: the next pan
// reports where it began, not where the cut-off one did.
TEST_F(GuildScene, APanAfterTheSceneWasSwitchedOffMidPanReportsItsOwnStart) {
  engine::Input::InjectPointerDown(0, {300, 300});
  Frames(1);
  engine::Input::InjectPointerMove(0, {320, 310});
  Frames(1);
  Guild().SetEnabled(false);
  engine::Input::InjectPointerUp(0, {320, 310});
  Frames(3);
  Guild().SetEnabled(true);
  EXPECT_FALSE(Guild().IsPanning());
  engine::Input::InjectPointerDown(0, {800, 200});
  Frames(1);
  engine::Input::InjectPointerMove(0, {700, 200});
  Frames(1);
  engine::Input::InjectPointerUp(0, {700, 200});
  Frames(1);
  EXPECT_EQ(Texts("pans"), (Log{"300,300", "800,200"}));
}

TEST_F(GuildScene, RecognizersAreMadeOnceWhileEnabledAndExcludingNeedsThem) {
  auto& kit = gestures::GestureKit::instance();
  const std::size_t before = kit.recognizers().size();
  Guild().OnEnable();
  EXPECT_EQ(kit.recognizers().size(), before);
  TapAt(Centre().x, Centre().y);
  EXPECT_EQ(Texts("clicks"), (Log{"Chest"}));
  Guild().SetEnabled(false);
  EXPECT_EQ(kit.recognizers().size(), before - 2);
  ASSERT_TRUE(Run("guild:AddExcludeOnUIModuleList('HallCanvas')"));
  const auto& ex = gestures::GkAbstractGestureRecognizer::excludedUIModules();
  EXPECT_EQ(std::find(ex.begin(), ex.end(), "HallCanvas"), ex.end());
  Guild().SetEnabled(true);
  EXPECT_EQ(kit.recognizers().size(), before);
  ASSERT_TRUE(Run("guild:AddExcludeOnUIModuleList('HallCanvas')"));
  EXPECT_NE(std::find(ex.begin(), ex.end(), "HallCanvas"), ex.end());
  Frames(3);
  TapAt(Centre().x, Centre().y);
  EXPECT_EQ(Texts("clicks"), (Log{"Chest", "Chest"}));
}

TEST_F(GuildScene, ReleaseTakesTheMembersAndTimersButKeepsTheCallbacksAndRecognizers) {
  ASSERT_TRUE(Run("guild:SetSceneObjPos(1, GameObject.Find('Fountain').transform)"));
  Create(3, "2, 0, 2", true);
  Create(4, "-2, 0, 2");
  ASSERT_TRUE(Run("ticks = 0 guild:SetCDTimeCallback(0.5, function() ticks = ticks + 1 end)"));
  Settle();
  ui::BubbleInfo::SetUICanvas3DObjShow(false);
  // A member's model cast a shadow, as the scripts register one.
  engine::GameObject* model = Guild().FindPlayer(3)->PlayerDoll()->ModelObj();
  ASSERT_NE(model, nullptr);
  ASSERT_TRUE(characters::ShadowProjector::AddShadowCasterList(model, true, true));
  ASSERT_EQ(Casters(), (Log{model->name() + " hide"}));
  ASSERT_TRUE(Run("guild:Release()"));
  EXPECT_TRUE(Casters().empty());
  EXPECT_TRUE(ui::BubbleInfo::UICanvas3DObjShow());
  EXPECT_EQ(Guild().PlayerCount(), 0u);
  EXPECT_TRUE(Guild().DollDic().empty());
  const double ticks = Global("ticks").AsNumber();
  Frames(10);
  EXPECT_EQ(Global("ticks").AsNumber(), ticks);
  EXPECT_NE(Guild().TapRecognizer(), nullptr);
  EXPECT_NE(Guild().PanRecognizer(), nullptr);
  TapAt(Centre().x, Centre().y);
  EXPECT_EQ(Texts("clicks"), (Log{"Chest"}));
}

}  // namespace
