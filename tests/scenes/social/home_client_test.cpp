// The demo's home on the booted client: the scene bundle packed from data/
// by the packing tool, entered through the scripts' scene flow, its
// controller reached by the scripts, the packed "Hero" model as the own
// player, and a tap injected through the engine's input on the nest
// reported to a script function.
#include <gtest/gtest.h>

#include <string>


#include "characters/doll_control.h"
#include "engine/render/camera.h"
#include "engine/objects/gameobject.h"
#include "engine/input/input.h"
#include "engine/objects/scene.h"
#include "engine/objects/transform.h"
#include "engine/ui/ui.h"
#include "scenes/adventure/player_move_controller.h"
#include "scenes/social/game_home_scene_control.h"
#include "support/booted_client.h"

namespace {

using scenes::GameHomeSceneControl;

class DemoHome : public test_support::BootedClient {
 protected:
  void SetUp() override {
    BootedClient::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(GoTo("HOME", "Scenes_Home", [] { return GameHomeSceneControl::GetInst() && !engine::Input::touchCount(); }));
    Frames([] { return false; }, 60);  // a second in the room
    // The login screens' panels stay up in this demo; the player taps the
    // room, not them: their canvases stop taking touches.
    for (engine::GraphicRaycaster* r : engine::GameObject::FindObjectsOfType<engine::GraphicRaycaster>())
      r->SetEnabled(false);
  }
  bool Run(const std::string& code) { return Lua()->DoString(code, "test"); }
  static void Tap(const engine::Vector3& world) {
    const engine::Vector3 s = engine::Camera::main()->WorldToScreenPoint(world);
    engine::Input::InjectPointerDown(0, {s.x, s.y});
    Frames([] { return false; }, 2);
    engine::Input::InjectPointerUp(0, {s.x, s.y});
    Frames([] { return false; }, 2);
  }
};

TEST_F(DemoHome, TheScriptsCreateTheOwnPlayerAndLearnWhatWasTapped) {
  ASSERT_TRUE(Run("home = ClientFramework.LuaHelper.GetHomeSceneControl() "
                  "clicks = {} home.GetClickObjFun = function(name) clicks[#clicks + 1] = name end "
                  "home:CreateHomePlayer('Hero', 100, 1, 'Me', Vector3.New(0, 0, 0))"));
  GameHomeSceneControl* home = GameHomeSceneControl::GetInst();
  ASSERT_NE(home->MoveCtrl(), nullptr);
  EXPECT_EQ(home->MoveCtrl()->transform()->parent()->gameObject()->name(), "OwnHeroRoot");
  ASSERT_TRUE(Frames([home] {
    auto* d = home->MoveCtrl() ? home->MoveCtrl()->PlayerDoll() : nullptr;
    return d && d->ModelObj();
  }));
  // The Zorvik's nest stands among the home's clickables, clear of the player.
  const engine::Vector3 nest = engine::GameObject::Find("Home_Nest")->transform()->position();
  Tap(nest);
  lua::LuaTable clicks = Lua()->GetGlobal("clicks").AsTable();
  ASSERT_EQ(clicks.Length(), 1u);
  EXPECT_EQ(clicks.Get<std::string>(1), "Home_Nest");
  // Hidden, the clickables' colliders catch nothing; the own model goes too.
  ASSERT_TRUE(Run("home:SetCanHideObjShowState(false, true)"));
  EXPECT_FALSE(home->MoveCtrl()->PlayerDoll()->ModelObj()->activeSelf());
  Frames([] { return false; }, 30);
  Tap(nest);
  ASSERT_EQ(Lua()->GetGlobal("clicks").AsTable().Length(), 2u);
  EXPECT_NE(Lua()->GetGlobal("clicks").AsTable().Get<std::string>(2), "Home_Nest");
  ASSERT_TRUE(Run("home:ReleaseObj()"));
  EXPECT_TRUE(home->DollDic().empty());
}

}  // namespace
