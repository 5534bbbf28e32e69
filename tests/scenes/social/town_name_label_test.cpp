// The demo's town on the booted client: the scene bundle packed from data/,
// entered through the scripts' scene flow; a script sets the town's
// businessman at his place and opens the shipped name-label panel, whose
// label stands over him through the town camera and the UI camera and
// follows when the camera or he moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// He walks off behind the town camera: his label leaves the screen with him,
// and comes back over him when he is in front of the camera again.
TEST_F(DemoTown, TheBusinessmansNameLabelLeavesTheScreenWhileHeIsBehindTheCamera) {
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
  // The town camera over him, as in the test above.
  DoString(R"(
    local cameras = ClientFramework.LuaHelper.GetGameManager():GetGameModule("CameraModule")
    local at = cameras.Pos
    cameras.Pos = Vector3.New(at.x + 24, at.y, at.z)
  )");
  Step(2);
  engine::Camera* ui = world->uiCamera();
  ASSERT_NE(ui, nullptr);
  engine::Camera* town = engine::Camera::main();
  ASSERT_NE(town, nullptr);
  const float width = static_cast<float>(engine::Screen::width());
  const float height = static_cast<float>(engine::Screen::height());
  // Whether any part of the label's rectangle shows on the screen.
  const auto labelShows = [&] {
    auto* rect = dynamic_cast<engine::RectTransform*>(label);
    EXPECT_NE(rect, nullptr);
    if (!rect) return true;
    const engine::Rect r = rect->rect();
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const engine::Vector2 c : {r.min(), r.max(), engine::Vector2(r.xMin(), r.yMax()),
                                    engine::Vector2(r.xMax(), r.yMin())}) {
      const Vector3 s = ui->WorldToScreenPoint(label->TransformPoint(Vector3(c, 0.0f)));
      x0 = std::min(x0, s.x), y0 = std::min(y0, s.y), x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
    }
    return x0 < width && x1 > 0.0f && y0 < height && y1 > 0.0f;
  };
  ASSERT_TRUE(labelShows());
  const Vector3 home = npc->transform()->position();

  // Points on his ground behind the camera, near and far, and one on the
  // camera's own line of sight behind it.
  const Vector3 at = town->transform()->position();
  const Vector3 ahead = town->transform()->forward();
  Vector3 flat(ahead.x, 0.0f, ahead.z);
  ASSERT_GT(glm::length(flat), 1e-3f);
  // How far back along the ground the camera's plane meets it.
  const float plane = (at.y - home.y) * std::fabs(ahead.y) / glm::length(flat);
  flat = glm::normalize(flat);
  const Vector3 below(at.x, home.y, at.z);
  for (const Vector3 behind : {below - flat * (plane * 1.5f), below - flat * (plane * 10.0f), below - flat * (plane * 1000.0f), at - ahead * 10.0f}) {
    SCOPED_TRACE(behind.z);
    ASSERT_LT(glm::dot(behind - at, ahead), 0.0f);
    npc->transform()->SetPosition(behind);
    Step();
    EXPECT_FALSE(labelShows()) << ui->WorldToScreenPoint(label->position()).x << ", "
                               << ui->WorldToScreenPoint(label->position()).y;
  }

  npc->transform()->SetPosition(home);
  Step();
  EXPECT_TRUE(labelShows());
  const Vector3 l = ui->WorldToScreenPoint(label->position() - world->offset);
  const Vector3 n = town->WorldToScreenPoint(home);
  EXPECT_NEAR(l.x, n.x, 0.5f);
  EXPECT_NEAR(l.y, n.y, 0.5f);
}
