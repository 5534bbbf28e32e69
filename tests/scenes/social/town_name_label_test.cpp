// The demo's town on the booted client: the scene bundle packed from data/,
// entered through the scripts' scene flow; a script sets the town's
// businessman at his place and opens the shipped name-label panel, whose
// label stands over him through the town camera and the UI camera and
// follows when the camera or he moves.
#include <gtest/gtest.h>

#include <string>

#include "engine/objects/gameobject.h"
#include "engine/objects/scene.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "engine/core/time.h"
#include "scenes/social/game_town_scene_control.h"
#include "support/booted_client.h"
#include "ui/root/widgets/ui_world_text_update.h"

namespace {

using engine::Vector3;
using scenes::GameTownSceneControl;

class DemoTown : public test_support::BootedClient {
 protected:
  void SetUp() override {
    BootedClient::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(GoTo("TOWN", "Scenes_Town", [] { return GameTownSceneControl::GetInst() != nullptr; }));
  }
  static void Step(int n = 1) {
    Frames([] { return false; }, n);
  }
};

TEST_F(DemoTown, TheBusinessmansNameLabelStandsOverHimAndFollowsTheCameraAndHim) {
  DoString(R"(
    GameTownSceneControl.GetInst():CreateNPC("Merchant", 100, 5, "", 180)
    ClientFramework.PanelManager.CreatePanel("UI_TownNpcName_Panel", function() end, {})
  )");
  engine::GameObject* panel = nullptr;
  ASSERT_TRUE(Frames([&] { return (panel = engine::GameObject::Find("UI_TownNpcName_Panel")) != nullptr; }, 120));
  engine::Transform* label = panel->transform()->Find("Label_Npc_5");
  ASSERT_NE(label, nullptr);
  auto* world = label->gameObject()->GetComponent<ui::UI_WorldText_Update>();
  ASSERT_NE(world, nullptr);
  engine::GameObject* npc = engine::GameObject::Find("Npc_5_doll");
  ASSERT_NE(npc, nullptr);
  // The template names the businessman as the label's target.
  EXPECT_EQ(world->target.get(world), npc->transform());
  Step(2);
  engine::Camera* ui = world->uiCamera();
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->gameObject()->name(), "UICamera");

  // Where the label shows on the screen, and where he shows: the label's
  // point less its offset is his point, through each camera.
  const auto labelOnScreen = [&] { return ui->WorldToScreenPoint(label->position() - world->offset); };
  const auto npcOnScreen = [&] { return engine::Camera::main()->WorldToScreenPoint(npc->transform()->position()); };
  const auto expectOverHim = [&](const char* when) {
    SCOPED_TRACE(when);
    const Vector3 l = labelOnScreen(), n = npcOnScreen();
    EXPECT_NEAR(l.x, n.x, 0.5f);
    EXPECT_NEAR(l.y, n.y, 0.5f);
  };
  expectOverHim("as the panel opens");
  // Above his feet, by the offset.
  EXPECT_GT(ui->WorldToScreenPoint(label->position()).y, npcOnScreen().y);

  // The camera module carries the town camera 24 to the right, where he
  // stands in the middle of the view: his label comes along onto the screen.
  const Vector3 before = labelOnScreen();
  DoString(R"(
    local cameras = ClientFramework.LuaHelper.GetGameManager():GetGameModule("CameraModule")
    local at = cameras.Pos
    cameras.Pos = Vector3.New(at.x + 24, at.y, at.z)
  )");
  Step(2);
  expectOverHim("after the camera moved");
  const Vector3 moved = labelOnScreen();
  EXPECT_LT(moved.x, before.x - 500.0f);
  EXPECT_GT(moved.x, 0.0f);
  EXPECT_LT(moved.x, static_cast<float>(engine::Screen::width()));

  // He steps 2 to the left and 1 back: his label goes with him.
  npc->transform()->SetPosition(npc->transform()->position() + Vector3(-2.0f, 0.0f, 1.0f));
  Step();
  expectOverHim("after he moved");
  EXPECT_LT(labelOnScreen().x, moved.x - 20.0f);
}

}  // namespace
