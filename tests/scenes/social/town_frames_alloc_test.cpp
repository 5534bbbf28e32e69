// The demo's town frames, counted on the frame's own thread, on bundles
// packed with the name plates' template damaged: the own player's name
// plate never gets its UI, and once that is given up on, a town frame
// allocates nothing, as with the plate standing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "assets/bundle_packer.h"
#include "characters/doll_control.h"
#include "effects/ui/effect_player.h"
#include "effects/under_water_fog.h"
#include "engine/core/debug.h"
#include "engine/objects/template.h"
#include "engine/render/camera.h"
#include "engine/render/gui.h"
#include "engine/objects/scene.h"
#include "engine/objects/transform.h"
#include "scenes/adventure/player_move_controller.h"
#include "scenes/social/game_town_scene_control.h"
#include "support/booted_client.h"
#include "support/counted_new.h"
#include "support/temp_dir.h"
#include "ui/interaction/bubble_info.h"
#include "util/debug_log.h"

namespace {

using scenes::GameTownSceneControl;
using test_support::BootedClient;

class TownFrames : public BootedClient {
 protected:
  // The shipped data packed as the build packs it, but for the templates
  // the test damages (none, or the name plates').
  virtual bool DamagedPlates() const { return false; }
  std::string BundleDir() const override {
    if (!DamagedPlates()) return BootedClient::BundleDir();
    static test_support::TempDir dir("zq_town_plates_");
    static const std::string packed = [] {
      assets::PackOptions o;
      o.outDir = dir.str("packed");
      o.scriptRoots = {test_support::kShippedData + "/lua"};
      o.bundleRoots = {test_support::kShippedData + "/bundles", std::string(ZQ_BINARY_DIR) + "/demo_sounds"};
      o.configRoots = {{test_support::kShippedData + "/config", ""}};
      o.generatedAssets["ui_bubbleplayername_item"]["UI_BubblePlayerName_Item.prefab.json"] = "{\"name\": ";
      const assets::PackResult r = assets::PackBundles(o);
      EXPECT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
      return dir.str("packed");
    }();
    return packed;
  }
  void SetUp() override {
    BootedClient::SetUp();
    if (HasFatalFailure()) return;
    DoString("require(\"Base/SceneFlow\") inTown = false SceneFlow.Goto(SceneFlow.TOWN, function() inTown = true end)");
    ASSERT_TRUE(Frames([this] { return Lua()->GetGlobal("inTown").AsBool(); }, 1200));
    ASSERT_EQ(engine::SceneManager::GetActiveScene().name(), "Scenes_Town");
    town_ = GameTownSceneControl::GetInst();
    ASSERT_NE(town_, nullptr);
    ASSERT_TRUE(Lua()->DoString("town = GameTownSceneControl.GetInst() local _, born = town:GetSceneObjPos(1) "
                                "town:CreateOwnPlayer('Hero', 100, 1, 'Me', born, false, false, 180)",
                                "test"));
    ASSERT_TRUE(Frames([this] {
      characters::DollControl* d = town_->OwnPlayerDC();
      return d && d->ModelObj();
    }));
  }
  // The allocations that `frames` frames make on this thread.
  static std::uint64_t AllocationsOfFrames(int frames) {
    return test_support::AllocationsOf([frames] { Frames([] { return false; }, frames); });
  }
  GameTownSceneControl* town_ = nullptr;
};

class TownFramesWithoutPlates : public TownFrames {
 protected:
  bool DamagedPlates() const override { return true; }
};

// The own player stands in the town with its name plate: a frame of the
// standing town allocates nothing.
TEST_F(TownFrames, AStandingTownWithItsNamePlateAllocatesNothingAFrame) {
  for (int i = 0; i < 120; ++i) Frames([] { return false; }, 1);
  ui::BubbleInfo* plate = town_->OwnMoveCtrl()->BubblePlayerName();
  ASSERT_NE(plate, nullptr);
  ASSERT_NE(plate->uiObject(), nullptr);
  EXPECT_EQ(AllocationsOfFrames(60), 0u);
}

// The name plates' template does not read: the plate is given up on with
// an error, and the frames after that allocate nothing either. The plate
// made up its object's name anew every frame while it looked for its
// template.
TEST_F(TownFramesWithoutPlates, APlateWhoseTemplateIsGivenUpOnAllocatesNothingAFrame) {
  for (int i = 0; i < 120; ++i) Frames([] { return false; }, 1);
  ui::BubbleInfo* plate = town_->OwnMoveCtrl()->BubblePlayerName();
  ASSERT_NE(plate, nullptr);
  EXPECT_EQ(plate->uiObject(), nullptr);
  const ui::BubbleInfo::BubbleTemplateInfo* tpl = ui::BubbleInfo::TemplateOf(plate->EBubbleType);
  ASSERT_NE(tpl, nullptr);
  ASSERT_EQ(tpl->Obj, nullptr);
  ASSERT_EQ(tpl->failures, ui::BubbleInfo::kTemplateRetries) << "the template is not given up on yet";
  EXPECT_EQ(AllocationsOfFrames(60), 0u);
  EXPECT_EQ(plate->uiObject(), nullptr);
}

// The debug log's overlay over the town, its buffer full of lines: a frame
// that draws the buffer allocates nothing, as the town's frames do without
// it. The overlay took a copy of the whole buffer in every GUI pass.
TEST_F(TownFrames, TheDebugLogsOverlayAllocatesNothingAFrame) {
  auto tpl = engine::Template::Parse(
      R"({"name": "Log", "components": [{"type": "DebugLog", "isShowMessageOnScreen": true}]})");
  ASSERT_TRUE(tpl);
  ASSERT_NE(engine::Object::Instantiate(*tpl), nullptr);
  util::DebugLog::SetEnableState(true, false);
  for (int i = 0; i < util::DebugLog::MaxLineCount(); ++i)
    util::DebugLog::Log("a line of the overlay long enough to need its own storage {0}", {std::to_string(i)});
  for (int i = 0; i < 120; ++i) Frames([] { return false; }, 1);
  ASSERT_EQ(engine::GUI::labels().size(), 1u);
  EXPECT_EQ(engine::GUI::labels()[0].text, util::DebugLog::OutStr());
  EXPECT_EQ(AllocationsOfFrames(60), 0u);
}

// The town seen from under its water (the surface raised over the camera,
// as where the camera dips under it): the fog draws over every frame, and
// a frame of it allocates nothing, as one above the water does. The fog's
// draw copied the name of its corner rays ("_FrustumCornersWS") afresh
// into the frame's record of the draw in every frame.
TEST_F(TownFrames, ATownFrameSeenFromUnderTheWaterAllocatesNothing) {
  engine::Camera* camera = engine::Camera::main();
  ASSERT_NE(camera, nullptr);
  auto* fog = camera->GetComponent<effects::UnderWaterFog>();
  ASSERT_NE(fog, nullptr);
  fog->height = camera->transform()->position().y + 1000.0f;
  for (int i = 0; i < 240; ++i) Frames([] { return false; }, 1);
  ASSERT_TRUE(fog->isActiveAndEnabled()) << "the fog is on under the water";
  EXPECT_FLOAT_EQ(fog->fogColor.a, 1.0f) << "faded in";
  EXPECT_EQ(AllocationsOfFrames(60), 0u);
  EXPECT_TRUE(fog->isActiveAndEnabled());
}

// The shipped icon fly panel over the town, its coin flown once: the frames
// of a later flight allocate nothing. Every leg of the flight (one frame or
// two at this rate) made its tween and its completion action on the heap.
TEST_F(TownFrames, AnIconFlysFlightAllocatesNothingAFrameOnceOneHasFlown) {
  DoString(R"(ClientFramework.PanelManager.CreatePanel("UI_IconFly_Panel", function() end, {}))");
  engine::GameObject* panel = nullptr;
  ASSERT_TRUE(Frames([&] { return (panel = engine::GameObject::Find("UI_IconFly_Panel")) != nullptr; }, 120));
  engine::Transform* coin = panel->transform()->Find("Mask_Reward/Item_Coin");
  ASSERT_NE(coin, nullptr);
  auto* fly = coin->GetComponent<effects::EffectPlayer>();
  engine::Transform* move = coin->Find("Fx_Move");
  ASSERT_TRUE(fly && move);
  // Hold 0.1 s, fly 2 s (legs of 0.1 s), highlight 0.1 s.
  const char* play = R"(
    local coin = GameObject.Find("UI_IconFly_Panel").transform:Find("Mask_Reward/Item_Coin").gameObject
    coin:GetComponent("EffectPlayer"):PlayEffect(0, 0, 0, 2, 0.1, 0.1)
  )";
  DoString(play);
  ASSERT_TRUE(Frames([&] { return fly->finished(); }, 600));
  for (int i = 0; i < 30; ++i) Frames([] { return false; }, 1);
  DoString(play);
  ASSERT_TRUE(Frames([&] { return move->gameObject()->activeSelf(); }, 120));
  Frames([] { return false; }, 10);
  ASSERT_TRUE(move->gameObject()->activeSelf());
  // A second of the flight: ten legs.
  EXPECT_EQ(AllocationsOfFrames(60), 0u);
  EXPECT_TRUE(move->gameObject()->activeSelf()) << "the flight is over before it was counted";
  ASSERT_TRUE(Frames([&] { return fly->finished(); }, 600));
}

}  // namespace
