// The demo's island on the booted client: the scene bundle packed from data/
// by the packing tool, entered through the scripts' scene flow; the scripts
// reach the controller through its class-wide instance, create the own
// player with the packed "Hero" model, walk it, and learn of a tap injected
// through the engine's input on the flag and of a drag inside their bound.
#include <gtest/gtest.h>

#include <string>

#include "characters/doll_control.h"
#include "engine/render/camera.h"
#include "engine/objects/gameobject.h"
#include "engine/input/input.h"
#include "engine/objects/scene.h"
#include "engine/objects/template.h"
#include "engine/objects/transform.h"
#include "engine/ui/ui.h"
#include "scenes/social/isle_of_conquest_scene_control.h"
#include "scenes/social/ui_isle_ctrl.h"
#include "ui/root/ui_manager.h"
#include "ui/interaction/bubble_info.h"
#include "support/booted_client.h"

namespace {

using scenes::IsleOfConquestSceneControl;

class DemoIsland : public test_support::BootedClient {
 protected:
  void SetUp() override {
    BootedClient::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(GoTo("ISLAND", "Scenes_Island", [] { return IsleOfConquestSceneControl::Instance && !engine::Input::touchCount(); }));
    Frames([] { return false; }, 60);
    // The login screens' panels stay up in this demo: their canvases stop taking touches.
    for (engine::GraphicRaycaster* r : engine::GameObject::FindObjectsOfType<engine::GraphicRaycaster>())
      r->SetEnabled(false);
  }
  bool Run(const std::string& code) { return Lua()->DoString(code, "test"); }
  static void Touch(const engine::Vector2& from, const engine::Vector2& by, int moves) {
    engine::Input::InjectPointerDown(0, from);
    Frames([] { return false; }, 2);
    engine::Vector2 at = from;
    for (int i = 0; i < moves; ++i) {
      at += by;
      engine::Input::InjectPointerMove(0, at);
      Frames([] { return false; }, 1);
    }
    engine::Input::InjectPointerUp(0, at);
    Frames([] { return false; }, 2);
  }
};

TEST_F(DemoIsland, TheScriptsCreateAndWalkTheirPlayerAndHearTapsAndDrags) {
  ASSERT_TRUE(Run(R"(
    C = IsleOfConquestSceneControl
    taps, pans, arrived = {}, 0, false
    C.Lua_InitSceneBound({-20, -20, 20, -20, 20, 20, -20, 20})
    C.Lua_RegisterGestureEventHandlers(function(go) taps[#taps + 1] = go and go.name or "nil" end,
                                       function(x, z) pans = pans + 1 end, nil)
    C.Instance:CreatePlayer("1", "Hero", 1, function(go) hero = go end)
  )"));
  IsleOfConquestSceneControl* isle = IsleOfConquestSceneControl::Instance;
  ASSERT_TRUE(Frames([isle] {
    characters::DollControl* d = isle->FindDollByKey("1_doll");
    return d && d->ModelObj();
  }));
  EXPECT_TRUE(Run("assert(hero ~= nil)"));
  ASSERT_TRUE(Run("C.Instance:MovePlayer('1', {0, 0, 2}, function() arrived = true end)"));
  ASSERT_TRUE(Frames([this] { return Lua()->GetGlobal("arrived").AsBool(); }, 120));
  // A tap on the flag (its collider stands on a child) names the flag.
  const engine::Vector3 flag = engine::GameObject::Find("Isle_Flag")->transform()->position() + engine::Vector3(0, 1.5f, 0);
  const engine::Vector3 s = engine::Camera::main()->WorldToScreenPoint(flag);
  Touch({s.x, s.y}, {0, 0}, 0);
  lua::LuaTable taps = Lua()->GetGlobal("taps").AsTable();
  ASSERT_EQ(taps.Length(), 1u);
  EXPECT_EQ(taps.Get<std::string>(1), "Isle_Flag");
  // A drag moves the view's look offset and reports each step.
  const engine::Vector3 before = isle->HeadLook()->m_CameraLookOffset;
  Touch({600, 300}, {12, 0}, 10);
  EXPECT_GT(Lua()->GetGlobal("pans").AsNumber(), 0.0);
  EXPECT_LT(isle->HeadLook()->m_CameraLookOffset.x, before.x);
  ASSERT_TRUE(Run("C.Lua_ClearGestureEventHandlers() C.Instance:Clear()"));
  EXPECT_TRUE(isle->DollDic().empty());
}

// The scripts let their players go (ReleaseAll) and make them anew in the
// same call, as after a refresh from the server, then show a chat: the chat
// stands over the player made anew, not over the doll that goes at the end
// of the frame.
TEST_F(DemoIsland, AChatAfterThePlayersAreMadeAnewInOneCallShowsOverTheNewPlayer) {
  IsleOfConquestSceneControl* isle = IsleOfConquestSceneControl::Instance;
  auto loaded = [isle] {
    characters::DollControl* d = isle->FindDollByKey("7_doll");
    return d && d->ModelObj();
  };
  ASSERT_TRUE(Run(R"(
    C = IsleOfConquestSceneControl
    C.Instance:CreatePlayer("7", "Hero", 1, nil)
  )"));
  ASSERT_TRUE(Frames(loaded));
  ASSERT_TRUE(Run("C.Instance:ShowPlayerQuickChat('7', 'first', 0)"));
  Frames([] { return false; }, 3);
  engine::Ref<characters::DollControl> before(isle->FindDollByKey("7_doll"));
  ASSERT_TRUE(before);
  ASSERT_TRUE(Run(R"(
    C.Instance:ReleaseAll()
    C.Instance:CreatePlayer("7", "Hero", 1, nil)
    C.Instance:ShowPlayerQuickChat("7", "again", 0)
    same = C.Instance:GetBubbleInfo("7") == C.Instance:GetBubbleInfo("7")
  )"));
  ASSERT_TRUE(Frames(loaded));
  Frames([] { return false; }, 3);
  EXPECT_FALSE(before) << "the doll let go of stays";
  EXPECT_TRUE(Run("assert(same)"));
  characters::DollControl* doll = isle->FindDollByKey("7_doll");
  ASSERT_NE(doll, nullptr);
  ui::BubbleInfo* bubble = doll->gameObject()->GetComponent<ui::BubbleInfo>();
  ASSERT_NE(bubble, nullptr) << "the chat was shown on the doll that went";
  EXPECT_EQ(bubble->title(), "again");
  EXPECT_TRUE(engine::Ref<engine::GameObject>(bubble->uiObject())) << "the chat's bubble shows nothing";
  ASSERT_TRUE(isle->BubbleDic().count("7"));
  EXPECT_EQ(isle->BubbleDic().at("7").get(), bubble);
  // A chat for a player let go of and not made anew shows nowhere.
  ASSERT_TRUE(Run(R"(
    C.Instance:ReleaseAll()
    C.Instance:ShowPlayerQuickChat("7", "gone", 0)
    gone = C.Instance:GetBubbleInfo("7")
  )"));
  EXPECT_TRUE(Run("assert(gone == nil)"));
  Frames([] { return false; }, 3);
  EXPECT_TRUE(isle->BubbleDic().empty() || !isle->BubbleDic().begin()->second);
}

// A player let go of in the middle of its walk (ReleaseAll) and made anew at
// once: the new player's model, come while the old walk had not yet seen its
// doll go, stands still, not walking on the spot where no walk moves it.
TEST_F(DemoIsland, APlayerMadeAnewWhileItsOldWalkWasUnderWayStandsStill) {
  IsleOfConquestSceneControl* isle = IsleOfConquestSceneControl::Instance;
  auto loaded = [isle] {
    characters::DollControl* d = isle->FindDollByKey("5_doll");
    return d && d->ModelObj();
  };
  ASSERT_TRUE(Run(R"(
    C = IsleOfConquestSceneControl
    C.Instance:CreatePlayer("5", "Hero", 1, nil)
  )"));
  ASSERT_TRUE(Frames(loaded));
  ASSERT_TRUE(Run("C.Instance:MovePlayer('5', {0, 0, 40, 40, 0, 40}, nil)"));
  Frames([] { return false; }, 3);
  ASSERT_TRUE(isle->HasWalkEntry("5"));
  engine::Ref<characters::DollControl> before(isle->FindDollByKey("5_doll"));
  ASSERT_TRUE(Run(R"(
    C.Instance:ReleaseAll()
    C.Instance:CreatePlayer("5", "Hero", 1, nil)
  )"));
  ASSERT_TRUE(Frames(loaded));
  Frames([] { return false; }, 30);
  EXPECT_FALSE(before);
  characters::DollControl* doll = isle->FindDollByKey("5_doll");
  ASSERT_NE(doll, nullptr);
  ASSERT_NE(doll->ActorCtrl(), nullptr);
  EXPECT_FALSE(isle->HasWalkEntry("5"));
  EXPECT_TRUE(doll->IsCustomCtrlModel) << "the new model follows its doll as a walker";
  EXPECT_FALSE(doll->ActorCtrl()->IsPlayingAnim(characters::AnimType::WALK)) << "it walks on the spot";
}

// The island screen's pointers, given back by the scripts: an object that is
// no pointer of the screen (a scene object, another screen's pointer) is
// refused, stays where it is and is never handed out as a pointer.
TEST_F(DemoIsland, TheScreenTakesBackOnlyItsOwnPointers) {
  auto screen = engine::Template::Parse(R"({"name": "UIIsle", "rect": true,
    "components": [{"type": "UIIsleCtrl", "_pointerParent": "Pointers", "_pointerPrefab": "PointerTemplate"}],
    "children": [{"name": "Pointers"},
                 {"name": "PointerTemplate", "active": false, "children": [{"name": "Arrow"}]}]})",
                                        "UIIsle");
  ASSERT_TRUE(screen);
  engine::Transform* gui = ui::UIManager::GUIRoot()->transform();
  engine::GameObject* a = engine::Object::Instantiate(*screen, gui);
  engine::GameObject* b = engine::Object::Instantiate(*screen, gui);
  a->SetName("UIIsleA");
  b->SetName("UIIsleB");
  Frames([] { return false; }, 2);
  engine::GameObject* flag = engine::GameObject::Find("Isle_Flag");
  ASSERT_NE(flag, nullptr);
  engine::Transform* flagParent = flag->transform()->parent();
  engine::LogCapture log;
  ASSERT_TRUE(Run(R"(
    local A = GameObject.Find("UIIsleA"):GetComponent("UIIsleCtrl")
    local B = GameObject.Find("UIIsleB"):GetComponent("UIIsleCtrl")
    local flag = GameObject.Find("Isle_Flag")
    otherPointer = B:GetPointer()
    A:ReleasePointer(flag)
    A:ReleasePointer(otherPointer)
    handed = {}
    for i = 1, 4 do handed[i] = A:GetPointer() end
    flagHanded, otherHanded = false, false
    for i = 1, 4 do
      flagHanded = flagHanded or handed[i] == flag
      otherHanded = otherHanded or handed[i] == otherPointer
    end
  )"));
  EXPECT_FALSE(Lua()->GetGlobal("flagHanded").AsBool()) << "a scene object was handed out as a pointer";
  EXPECT_FALSE(Lua()->GetGlobal("otherHanded").AsBool()) << "another screen's pointer was handed out";
  EXPECT_TRUE(flag->activeSelf());
  EXPECT_EQ(flag->transform()->parent(), flagParent);
  ASSERT_TRUE(Run(R"(
    otherShown = otherPointer.activeSelf
    otherHome = otherPointer.transform.parent == GameObject.Find("UIIsleB").transform:Find("Pointers")
  )"));
  EXPECT_TRUE(Lua()->GetGlobal("otherShown").AsBool()) << "another screen's pointer went out of sight";
  EXPECT_TRUE(Lua()->GetGlobal("otherHome").AsBool()) << "another screen's pointer moved to this screen";
  bool refused = false;
  for (const auto& l : log.lines()) refused = refused || l.text.find("is no pointer of") != std::string::npos;
  EXPECT_TRUE(refused);
  // Its own pointers go back and come out again.
  ASSERT_TRUE(Run(R"(
    local A = GameObject.Find("UIIsleA"):GetComponent("UIIsleCtrl")
    A:ReleasePointer(handed[1])
    again = A:GetPointer() == handed[1]
  )"));
  EXPECT_TRUE(Lua()->GetGlobal("again").AsBool());
}

// Players come to the island and go over a long session (the scripts let
// them all go and make the ones now present, each with a chat shown for a
// while): the controller holds bubbles and chat timers for the players
// present, not one more for every player that ever came.
TEST_F(DemoIsland, PlayersThatCameAndWentLeaveNoBubblesOrChatTimersBehind) {
  IsleOfConquestSceneControl* isle = IsleOfConquestSceneControl::Instance;
  ASSERT_TRUE(Run("C = IsleOfConquestSceneControl"));
  for (int round = 0; round < 20; ++round) {
    ASSERT_TRUE(Run("C.Instance:ReleaseAll()\n"
                    "for i = 1, 3 do\n"
                    "  local id = tostring(" + std::to_string(round * 3) + " + i)\n"
                    "  C.Instance:CreatePlayer(id, 'Hero', 1, nil)\n"
                    "  C.Instance:ShowPlayerQuickChat(id, 'hello', 30)\n"
                    "end"));
    Frames([] { return false; }, 2);
  }
  // One more chat for a player present.
  ASSERT_TRUE(Run("C.Instance:ShowPlayerQuickChat('60', 'again', 30)"));
  EXPECT_EQ(isle->BubbleDic().size(), 3u);
  EXPECT_EQ(isle->BubbleTimerDic().size(), 3u);
  for (const char* id : {"58", "59", "60"}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(isle->BubbleDic().count(id));
    ui::BubbleInfo* bubble = isle->BubbleDic().at(id).get();
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->gameObject(), isle->FindDollByKey(std::string(id) + "_doll")->gameObject());
    ASSERT_TRUE(isle->BubbleTimerDic().count(id));
  }
  EXPECT_EQ(isle->BubbleDic().at("60")->title(), "again");
  ASSERT_TRUE(Run("C.Instance:Clear()"));
}

}  // namespace
