// The demo's town on the booted client: the scene bundle packed from data/
// by the packing tool, entered through the scripts' scene flow, its
// controller reached by the scripts and the packed "Hero" model as the own
// player. The scripts play the town's entry sequences on the scene's own
// camera move and door animators, show its ground marker and lend its
// hologram material.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "characters/doll_control.h"
#include "core/pools/pool_module.h"
#include "engine/animation/animation.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/scene.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/texture2d.h"
#include "camera/head_look_camera.h"
#include "camera/head_look_camera_config.h"
#include "engine/physics/physics.h"
#include "scenes/social/area_effect_config.h"
#include "scenes/social/game_town_scene_control.h"
#include "scenes/social/game_town_shader_control.h"
#include "scenes/adventure/player_move_controller.h"
#include "ui/interaction/bubble_info.h"
#include "support/booted_client.h"
#include "support/gpu.h"

namespace {

using scenes::GameTownSceneControl;

class DemoTownScene : public test_support::BootedClient {
 protected:
  void SetUp() override {
    BootedClient::SetUp();
    if (HasFatalFailure()) return;
    DoString("require(\"Base/SceneFlow\") inTown = false SceneFlow.Goto(SceneFlow.TOWN, function() inTown = true end)");
    ASSERT_TRUE(Frames([this] { return Lua()->GetGlobal("inTown").AsBool(); }, 1200));
    ASSERT_EQ(engine::SceneManager::GetActiveScene().name(), "Scenes_Town");
    town_ = GameTownSceneControl::GetInst();
    ASSERT_NE(town_, nullptr);
  }
  bool Run(const std::string& code) { return Lua()->DoString(code, "test"); }
  // The own player at the birth place, its model loaded.
  void OwnPlayer() {
    ASSERT_TRUE(Run("town = GameTownSceneControl.GetInst() local _, born = town:GetSceneObjPos(1) "
                    "town:CreateOwnPlayer('Hero', 100, 1, 'Me', born, false, false, 180)"));
    ASSERT_TRUE(Frames([this] {
      characters::DollControl* d = town_->OwnPlayerDC();
      return d && d->ModelObj();
    }));
  }

  GameTownSceneControl* town_ = nullptr;
};

// Each entry with its sequence calls the scripts back once and leaves taps
// allowed; the first entry flies the camera to "Camera_02", leaves home
// through the door and ends after "Camera_03", the leave-home entry plays
// "Camera_03" alone.
TEST_F(DemoTownScene, EachEntrySequenceCallsBackOnceAndLeavesTapsAllowed) {
  ASSERT_NO_FATAL_FAILURE(OwnPlayer());
  engine::Animator* camera = town_->m_CameraMoveAnimator.get();
  engine::Animator* door = town_->m_HomeDoorAnimator.get();
  ASSERT_NE(camera, nullptr);
  ASSERT_NE(door, nullptr);
  struct Row {
    const char* entry;
    std::set<std::string> cameraStates;  // the camera move states watched, all seen
    bool flies;
  };
  // The first entry runs first: its flight belongs to the animator's own
  // controller, which leaving home replaces.
  const Row rows[] = {
      {"EnterTownWithFirstEnterTownAni", {"Camera_02", "Camera_03"}, true},
      {"EnterTownWithLeaveHomeAni", {"Camera_03"}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.entry);
    ASSERT_TRUE(Run(std::string("done = 0 town:") + row.entry + "(function() done = done + 1 end)"));
    EXPECT_FALSE(town_->CanClick);
    std::set<std::string> seen;
    bool doorOpened = false, hidden = false;
    ASSERT_TRUE(Frames(
        [&] {
          const std::string& s = camera->currentStateName();
          if (s == "Camera_02" || s == "Camera_03") seen.insert(s);
          doorOpened = doorOpened || door->currentStateName() == "DoorOpen";
          hidden = hidden || !town_->GetOwnPlayerObj()->activeSelf();
          return Lua()->GetGlobal("done").AsNumber() > 0;
        },
        900));
    EXPECT_EQ(seen, row.cameraStates);
    EXPECT_TRUE(doorOpened);
    EXPECT_EQ(hidden, row.flies);  // the flight hides the own player
    // The leave-home steps after the callback: joystick on, obstacle back.
    Frames([] { return false; }, 240);
    EXPECT_EQ(Lua()->GetGlobal("done").AsNumber(), 1);
    EXPECT_TRUE(town_->CanClick);
    EXPECT_TRUE(Lua()->DoString("canClick = town.CanClick", "test"));
    EXPECT_TRUE(Lua()->GetGlobal("canClick").AsBool());
    EXPECT_FALSE(town_->CameraAniPlaying());
    EXPECT_TRUE(town_->GetOwnPlayerObj()->activeSelf());
    EXPECT_TRUE(town_->HomeDoorObstacle()->activeSelf());
    EXPECT_EQ(door->currentStateName(), "Default");
    EXPECT_FALSE(door->GetBool("DoorOpen"));
  }
  EXPECT_EQ(camera->runtimeAnimatorController, "Town_LeaveHome");
}

// The scripts' entry to the town brought the ground marker's template in:
// a marker shows where the scripts ask, a second replaces the first (which
// goes back to its pool, to be spawned again), and nothing is logged.
TEST_F(DemoTownScene, TheGroundMarkerShowsWhereTheScriptsAskWithNothingLogged) {
  engine::LogCapture log;
  struct Row {
    engine::Vector3 at;
  };
  const Row rows[] = {{{2, 0, 3}}, {{-1, 0, 1}}};
  core::PoolCtrl* before = nullptr;
  for (const Row& row : rows) {
    ASSERT_TRUE(Run("GameTownSceneControl.GetInst():CreateGroundEffect(Vector3.New(" + std::to_string(row.at.x) + ", " +
                    std::to_string(row.at.y) + ", " + std::to_string(row.at.z) + "))"));
    core::PoolCtrl* marker = town_->GroundEffect();
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(marker->gameObject()->activeInHierarchy());
    const engine::Vector3 p = marker->transform()->position();
    EXPECT_FLOAT_EQ(p.x, row.at.x);
    EXPECT_FLOAT_EQ(p.y, row.at.y);
    EXPECT_FLOAT_EQ(p.z, row.at.z);
    EXPECT_NE(marker->transform()->Find("Ring"), nullptr);
    Frames([] { return false; }, 2);
    if (before && before != marker) {
      EXPECT_FALSE(before->gameObject()->activeInHierarchy());  // back in its pool
    }
    before = marker;
  }
  ASSERT_TRUE(Run("GameTownSceneControl.GetInst():DeleteGroundEffect()"));
  EXPECT_EQ(town_->GroundEffect(), nullptr);
  for (const auto& l : log.lines()) ADD_FAILURE() << "logged: " << l.text;
}

// The town's hologram: the scene carries the shader control and gives the
// controller its material. Through either, the scripts lend the material to
// the own player's body renderers and take it off again; the head is never
// touched.
TEST_F(DemoTownScene, TheScriptsLendTheHologramToTheOwnPlayersBodyAndTakeItOff) {
  ASSERT_NO_FATAL_FAILURE(OwnPlayer());
  ASSERT_TRUE(Run("shader = GameTownShaderControl.GetInst() "
                  "sameShader = shader ~= nil and ClientFramework.LuaHelper.GetGameTownShaderControl() == shader"));
  ASSERT_FALSE(Lua()->GetGlobal("shader").IsNil());
  EXPECT_TRUE(Lua()->GetGlobal("sameShader").AsBool());
  scenes::GameTownShaderControl* shader = scenes::GameTownShaderControl::GetInst();
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(shader->gameObject()->scene().name(), "Scenes_Town");
  ASSERT_TRUE(shader->hologramMat);
  ASSERT_TRUE(town_->hologramMat);
  EXPECT_EQ(shader->hologramMat->name(), "MAT_Town_01");
  EXPECT_EQ(town_->hologramMat->name(), "MAT_Town_01");

  engine::GameObject* model = town_->OwnPlayerDC()->ModelObj();
  engine::Renderer* body = model->transform()->Find("Body")->GetComponent<engine::Renderer>();
  engine::Renderer* head = model->transform()->Find("Head")->GetComponent<engine::Renderer>();
  ASSERT_NE(body, nullptr);
  ASSERT_NE(head, nullptr);
  const std::vector<std::shared_ptr<engine::Material>> bodyBefore = body->sharedMaterials();
  const std::vector<std::shared_ptr<engine::Material>> headBefore = head->sharedMaterials();
  auto names = [](const engine::Renderer* r) {
    std::vector<std::string> out;
    for (const auto& m : r->sharedMaterials()) out.push_back(m ? m->name() : "");
    return out;
  };
  std::vector<std::string> plain = names(body);
  std::vector<std::string> lent = plain;
  lent.push_back("MAT_Town_01");
  Lua()->SetGlobal("model", model);  // the own player's model, as the scripts hold it
  struct Row {
    const char* who;  // the script's way to the owner of the material
  };
  const Row rows[] = {{"GameTownShaderControl.GetInst()"}, {"GameTownSceneControl.GetInst()"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.who);
    ASSERT_TRUE(Run(std::string(row.who) + ":AddHologramMaterial(model)"));
    EXPECT_EQ(names(body), lent);
    EXPECT_EQ(head->sharedMaterials(), headBefore);
    ASSERT_TRUE(Run(std::string(row.who) + ":RemoveHologramMaterial(model)"));
    EXPECT_EQ(names(body), plain);
    EXPECT_EQ(body->sharedMaterials(), bodyBefore);
  }
}

// A character that leaves the town while it wears the hologram gives its
// model back to the model's pool, which stays while another character wears
// the same model. The model goes back as the pool gave it: the next
// character of that model (here a player who walks in) shows its own body,
// not a hologram that nobody lends it any more.
TEST_F(DemoTownScene, AModelGivenBackWearingTheHologramComesOutOfItsPoolPlain) {
  ASSERT_NO_FATAL_FAILURE(OwnPlayer());
  auto modelOf = [this](int id) -> engine::GameObject* {
    scenes::PlayerMoveController* player = town_->FindPlayer(id);
    characters::DollControl* doll = player ? player->PlayerDoll() : nullptr;
    return doll ? doll->ModelObj() : nullptr;
  };
  auto bodyOf = [](engine::GameObject* model) {
    return model->transform()->Find("Body")->GetComponent<engine::Renderer>();
  };
  auto names = [](const engine::Renderer* r) {
    std::vector<std::string> out;
    for (const auto& m : r->sharedMaterials()) out.push_back(m ? m->name() : "");
    return out;
  };
  ASSERT_TRUE(Run("local _, born = town:GetSceneObjPos(1) "
                  "town:CreateOtherPlayer('Hero', 100, 2, 'Two', born, false, false, 180)"));
  ASSERT_TRUE(Frames([&] { return modelOf(2) != nullptr; }));
  const engine::Ref<engine::GameObject> lentTo(modelOf(1));
  engine::Renderer* body = bodyOf(lentTo.get());
  ASSERT_NE(body, nullptr);
  const std::vector<std::shared_ptr<engine::Material>> plain = body->sharedMaterials();
  const std::vector<std::string> plainNames = names(body);
  Lua()->SetGlobal("model", lentTo.get());
  ASSERT_TRUE(Run("GameTownShaderControl.GetInst():AddHologramMaterial(model) "
                  "GameTownSceneControl.GetInst():AddHologramMaterial(model)"));
  ASSERT_EQ(body->sharedMaterials().size(), plain.size() + 2);
  // The own player leaves with it; another player of the same model walks in.
  ASSERT_TRUE(Run("town:RemoveOnePlayer(1, true) local _, born = town:GetSceneObjPos(1) "
                  "town:CreateOtherPlayer('Hero', 100, 3, 'Three', born, false, false, 180)"));
  ASSERT_TRUE(Frames([&] { return modelOf(3) != nullptr; }));
  ASSERT_TRUE(lentTo) << "the model stays in its pool";
  EXPECT_EQ(names(body), plainNames) << "the model given back still wears the hologram";
  EXPECT_TRUE(body->sharedMaterials() == plain) << "the very materials the pool gave";
  EXPECT_EQ(names(bodyOf(modelOf(3))), plainNames);
  EXPECT_EQ(names(bodyOf(modelOf(2))), plainNames);
}

// The lent hologram shows on screen: the shipped town's material (a
// see-through tint, blended over the body) draws the body again, so a pixel
// of the body becomes the tint over the body's colour at the tint's alpha;
// each add draws one more pass, and each removal takes one away again,
// through either script owner of the material.
TEST_F(DemoTownScene, TheLentHologramTintsTheBodysPixelsOncePerEntry) {
  ZQ_REQUIRE_GPU();
  ASSERT_NO_FATAL_FAILURE(OwnPlayer());
  engine::GameObject* model = town_->OwnPlayerDC()->ModelObj();
  engine::Renderer* body = model->transform()->Find("Body")->GetComponent<engine::Renderer>();
  ASSERT_NE(body, nullptr);
  const engine::Camera* cam = engine::Camera::main();
  ASSERT_NE(cam, nullptr);
  ASSERT_FALSE(engine::RenderSettings::fog());  // the sums below leave the fog out
  // Entered without a login, the town stands behind the login screen's
  // background, which the login would have closed.
  engine::GameObject* loginBackground = engine::GameObject::Find("Image_LoginBG");
  ASSERT_NE(loginBackground, nullptr);
  loginBackground->SetActive(false);
  auto seen = [&] {
    Frames([] { return false; }, 2);
    const engine::Vector3 s = cam->WorldToScreenPoint(body->bounds().center);
    return engine::RenderTargets::Screen().GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
  };
  auto str = [](engine::Color32 c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
  };
  auto near = [](engine::Color32 a, engine::Color32 b) {
    return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
  };
  // Both materials are lit alike at the pixel: the light there is what the
  // body's pixel holds over the body's own colour.
  const engine::Color32 plain = seen();
  const engine::Color bodyColour = body->sharedMaterial()->GetColor("_Color");
  ASSERT_GT(plain.r, plain.g) << str(plain);  // the red body, not what stands before it
  const engine::Color tint = town_->hologramMat->GetColor("_Color");
  ASSERT_GT(tint.a, 0.0f);
  ASSERT_LT(tint.a, 1.0f);
  auto over = [&](engine::Color32 under) {
    const float at[3] = {plain.r / 255.0f, plain.g / 255.0f, plain.b / 255.0f};
    const float own[3] = {bodyColour.r, bodyColour.g, bodyColour.b};
    const float hologram[3] = {tint.r, tint.g, tint.b};
    const float below[3] = {under.r / 255.0f, under.g / 255.0f, under.b / 255.0f};
    float out[3];
    for (int i = 0; i < 3; ++i) out[i] = tint.a * hologram[i] * (at[i] / own[i]) + (1.0f - tint.a) * below[i];
    return engine::Color32::FromColor({out[0], out[1], out[2], 1.0f});
  };
  const engine::Color32 once = over(plain), twice = over(once);
  ASSERT_FALSE(near(once, plain)) << str(once);
  ASSERT_FALSE(near(twice, once)) << str(twice);
  Lua()->SetGlobal("model", model);
  for (const char* who : {"GameTownShaderControl.GetInst()", "GameTownSceneControl.GetInst()"}) {
    SCOPED_TRACE(who);
    const std::string add = std::string(who) + ":AddHologramMaterial(model)";
    const std::string remove = std::string(who) + ":RemoveHologramMaterial(model)";
    struct Step {
      const std::string* call;
      engine::Color32 want;
    };
    const Step steps[] = {{&add, once}, {&add, twice}, {&remove, once}, {&remove, plain}};
    for (const Step& step : steps) {
      ASSERT_TRUE(Run(*step.call));
      const engine::Color32 now = seen();
      EXPECT_TRUE(near(now, step.want)) << *step.call << ": " << str(now) << " for " << str(step.want);
    }
  }
}

// The name plate the town gives a character as it is created stands on the
// head mark of the character's model ("RootBuff", over the head) raised by
// its offset, though the model comes frames after the plate's first
// placement: the plate's request for the head mark waits for the model.
TEST_F(DemoTownScene, ANamePlateStandsOnTheHeadMarkOfAModelThatCameLater) {
  ASSERT_NO_FATAL_FAILURE(OwnPlayer());
  Frames([] { return false; }, 3);
  scenes::PlayerMoveController* own = town_->OwnMoveCtrl();
  ASSERT_NE(own, nullptr);
  ui::BubbleInfo* plate = own->BubblePlayerName();
  ASSERT_NE(plate, nullptr);
  ASSERT_NE(plate->uiObject(), nullptr);
  engine::Transform* mark = town_->OwnPlayerDC()->ModelObj()->transform()->Find("RootBuff");
  ASSERT_NE(mark, nullptr);
  const engine::Vector3 want = mark->position() + plate->UIOffset;
  const engine::Vector3 got = plate->uiObject()->transform()->position();
  EXPECT_LT(glm::distance(got, want), 1e-4f) << "the plate stands at " << got.x << "," << got.y << "," << got.z
                                             << ", the head mark raised at " << want.x << "," << want.y << ","
                                             << want.z;
}

}  // namespace

// A screen may show a model through a render texture over the town. The
// model's own camera draws into the model's texture only: not while the
// model loads, not when its bundle is missing, not when no image shows it.
// The town stays on the screen, frame after frame.
TEST_F(DemoTownScene, ARenderTextureModelsCameraNeverDrawsOverTheTown) {
  ZQ_REQUIRE_GPU();
  ASSERT_NO_FATAL_FAILURE(OwnPlayer());
  engine::Renderer* body =
      town_->OwnPlayerDC()->ModelObj()->transform()->Find("Body")->GetComponent<engine::Renderer>();
  ASSERT_NE(body, nullptr);
  const engine::Camera* cam = engine::Camera::main();
  ASSERT_NE(cam, nullptr);
  // The scene alone is looked at: the demo panel's waiting overlay and fade
  // come and go meanwhile on the UI camera, which is switched off.
  engine::GameObject* uiCameraObj = engine::GameObject::Find("UICamera");
  ASSERT_NE(uiCameraObj, nullptr);
  uiCameraObj->GetComponent<engine::Camera>()->SetEnabled(false);
  auto pixel = [&] {
    const engine::Vector3 s = cam->WorldToScreenPoint(body->bounds().center);
    return engine::RenderTargets::Screen().GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
  };
  auto str = [](engine::Color32 c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
  };
  auto near = [](engine::Color32 a, engine::Color32 b) {
    return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
  };
  Frames([] { return false; }, 2);
  const engine::Color32 town = pixel();
  ASSERT_GT(town.r, town.g) << str(town);  // the red body
  struct Row {
    const char* model;
    bool arrives;
  };
  // "Traveler" is loaded for the first time here: its load takes frames.
  const Row rows[] = {{"NoSuchModel", false}, {"Traveler", true}, {"Hero", true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.model);
    ASSERT_TRUE(Run(std::string("rt = ShowUIModel.GetInst():CreateUIModelRT(1, '") + r.model +
                    "', false, 100, Vector3.New(0, 0, 0), Vector3.New(0, 0, 0), nil, 256, 256, nil, true, nil)"));
    int covered = 0;
    for (int frame = 0; frame < 20; ++frame) {
      Frames([] { return false; }, 1);
      if (!near(pixel(), town)) ++covered;
    }
    EXPECT_EQ(covered, 0) << "frames the town did not show in; last " << str(pixel()) << " for " << str(town);
    ASSERT_TRUE(Run("arrived = ShowUIModel.GetInst():GetModelObj(rt) ~= nil"));
    EXPECT_EQ(Lua()->GetGlobal("arrived").AsBool(), r.arrives);
    ASSERT_TRUE(Run("ShowUIModel.GetInst():RemoveModelDoll(rt)"));
    Frames([] { return false; }, 1);
  }
}

// A script that gives the own player another model (the doll's
// TryReCreateDoll): the name plate stands on the head mark of the new model,
// raised by its offset. The plate kept the old model's head mark, which the
// doll had given back to its pool: it stood where the pool keeps models, or
// over whoever took that model next.
TEST_F(DemoTownScene, ANamePlateMovesToTheHeadMarkOfTheModelThatReplacedItsModel) {
  ASSERT_NO_FATAL_FAILURE(OwnPlayer());
  Frames([] { return false; }, 3);
  scenes::PlayerMoveController* own = town_->OwnMoveCtrl();
  ASSERT_NE(own, nullptr);
  ui::BubbleInfo* plate = own->BubblePlayerName();
  ASSERT_NE(plate, nullptr);
  ASSERT_NE(plate->uiObject(), nullptr);
  const engine::Ref<engine::GameObject> before(town_->OwnPlayerDC()->ModelObj());
  const std::string doll = town_->OwnPlayerDC()->gameObject()->name();
  ASSERT_TRUE(Run("swapped = false GameObject.Find('" + doll + "'):GetComponent('DollControl')"
                  ":TryReCreateDoll('Merchant', 100, function() swapped = true end)"));
  ASSERT_TRUE(Frames([this] { return Lua()->GetGlobal("swapped").AsBool(); }));
  Frames([] { return false; }, 3);
  engine::GameObject* model = town_->OwnPlayerDC()->ModelObj();
  ASSERT_NE(model, nullptr);
  ASSERT_NE(model, before.get()) << "the doll wears a model of its own now";
  engine::Transform* mark = model->transform()->Find("RootBuff");
  ASSERT_NE(mark, nullptr);
  ASSERT_NE(plate->uiObject(), nullptr);
  const engine::Vector3 want = mark->position() + plate->UIOffset;
  const engine::Vector3 got = plate->uiObject()->transform()->position();
  EXPECT_LT(glm::distance(got, want), 1e-4f) << "the plate stands at " << got.x << "," << got.y << "," << got.z
                                             << ", the new head mark raised at " << want.x << "," << want.y << ","
                                             << want.z;
  // And it follows that head mark as the player walks.
  own->transform()->SetPosition(own->transform()->position() + engine::Vector3(1.5f, 0.0f, 0.0f));
  Frames([] { return false; }, 3);
  EXPECT_LT(glm::distance(plate->uiObject()->transform()->position(), mark->position() + plate->UIOffset), 1e-4f);
}

namespace {
// The own player stands in an area (a trigger with an area camera and an
// area effect) when the scripts remove it and make it anew: made anew
// elsewhere, it stands in no area, so the camera leaves the area's view and
// the area's effect stops; made anew where it stood, it is still in the
// area, its view and effect.
TEST_F(DemoTownScene, AnOwnPlayerMadeAnewOutsideTheAreaItStoodInLeavesThatArea) {
  struct Row {
    const char* remake;  // the scripts' calls, with `far` a place far from the area
    bool inArea;
  };
  const Row rows[] = {
      {"town:RemoveOnePlayer(1, true) town:CreateOwnPlayer('Hero', 100, 1, 'Me', far, false, false, 180)", false},
      {"town:RemoveAllPlayer() town:CreateOwnPlayer('Hero', 100, 1, 'Me', far, false, false, 180)", false},
      {"town:CreateOwnPlayer('Hero', 100, 1, 'Me', far, false, false, 180)", false},
      {"town:ReCreateOwnPlayer('Hero', 100, 1, 'Me', false, false, 180)", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.remake);
    ASSERT_NO_FATAL_FAILURE(OwnPlayer());
    ASSERT_TRUE(Run("_, far = town:GetSceneObjPos(27)"));
    const engine::Vector3 at = town_->OwnPlayerObj()->transform()->position();
    // The area around the own player, its effect turned on while "Start" is set.
    engine::GameObject* zone = engine::GameObject::Create("Zone");
    zone->transform()->SetPosition(at + engine::Vector3(0, 1, 0));
    auto* box = zone->AddComponent<engine::BoxCollider>();
    box->set_size({4, 4, 4});
    box->set_isTrigger(true);
    auto* cfg = zone->AddComponent<camera::HeadLookCameraConfigObj>();
    cfg->m_Config->m_HeadLookCameraType = camera::HeadLookCameraType::Area;
    cfg->m_Config->m_Level = 1;
    auto* fx = engine::GameObject::Create("ZoneFx")->AddComponent<engine::Animator>();
    fx->AddState("Default", 1.0f, true);
    fx->defaultState = "Default";
    auto entry = std::make_shared<scenes::AreaEffectConfig>();
    entry->m_EffectAnimator = fx;
    entry->m_StartDelayTime = 0.0f;
    entry->m_StopDelayTime = 0.0f;
    zone->AddComponent<scenes::AreaEffectConfigObj>()->m_Configs = {entry};
    camera::HeadLookCamera* cam = town_->HeadLookCamera();
    ASSERT_NE(cam, nullptr);
    ASSERT_TRUE(Frames([&] { return town_->AreaCameraConfigs().size() == 1 && fx->GetBool("Start"); }, 120));
    ASSERT_EQ(cam->TargetConfig().get(), cfg->m_Config.get());

    ASSERT_TRUE(Run(row.remake));
    // Made anew where it stood, the area's effect never stops on the way.
    bool stopped = false;
    auto watch = [&] {
      stopped = stopped || !fx->GetBool("Start") || fx->GetBool("Stop");
      return false;
    };
    ASSERT_TRUE(Frames([&] {
      watch();
      characters::DollControl* d = town_->OwnPlayerDC();
      return d && d->ModelObj();
    }));
    Frames(watch, 30);
    if (row.inArea) {
      EXPECT_FALSE(stopped) << "the area's effect stopped while the own player stood in it";
      EXPECT_EQ(town_->AreaCameraConfigs().size(), 1u);
      EXPECT_EQ(cam->TargetConfig().get(), cfg->m_Config.get());
      EXPECT_TRUE(fx->GetBool("Start"));
    } else {
      EXPECT_TRUE(town_->AreaCameraConfigs().empty()) << "it still stands in the area it left";
      EXPECT_NE(cam->TargetConfig().get(), cfg->m_Config.get()) << "the camera keeps the view of an area no one stands in";
      EXPECT_FALSE(fx->GetBool("Start")) << "the area's effect goes on with no one there";
      EXPECT_EQ(town_->ActiveAreaEffectCount(), 0u);
    }
    EXPECT_EQ(cam->Target(), town_->OwnPlayerObj()->transform());
    // The area goes away from the player (who leaves it) before it goes.
    zone->transform()->SetPosition(at + engine::Vector3(300, 1, 300));
    Frames([] { return false; }, 5);
    ASSERT_TRUE(town_->AreaCameraConfigs().empty());
    engine::Object::Destroy(zone);
    engine::Object::Destroy(fx->gameObject());
    ASSERT_TRUE(Run("town:RemoveAllPlayer()"));
    Frames([] { return false; }, 5);
  }
}

}  // namespace

namespace {
// The scripts give the own player another id (ReCreateOwnPlayer with the
// new id keeps its doll where it stands): later messages for the old id
// are about no one in the town. They neither remove, name nor walk the own
// player, and the old id reads as absent; the own player goes on under the
// new id.
TEST_F(DemoTownScene, MessagesForTheOldIdOfAnOwnPlayerGivenANewIdDoNotReachIt) {
  struct Row {
    const char* message;  // for the old id 1, with `far` a place away from the player
    bool oldIdIsAPlayer;  // the message makes a player of its own under id 1
  };
  const Row rows[] = {
      {"town:RemoveOnePlayer(1, true)", false},
      {"town:CreateOtherPlayer('Hero', 100, 1, 'Other', far, false, false, 180)", true},
      {"town:SetOnePlayerHeadWord(1, 'old', 30, false)", false},
      {"town:ModifyPlayerNickName(1, 'Old')", false},
      {"walked = town:OnePlayerGoto(1, far)", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    ASSERT_NO_FATAL_FAILURE(OwnPlayer());
    ASSERT_TRUE(Run("town:ReCreateOwnPlayer('Hero', 100, 2, 'Me', false, false, 180)"));
    Frames([] { return false; }, 3);
    const engine::Ref<characters::DollControl> doll(town_->OwnPlayerDC());
    ASSERT_TRUE(doll);
    const engine::Ref<scenes::PlayerMoveController> own(town_->OwnMoveCtrl());
    ASSERT_TRUE(own);
    ASSERT_EQ(town_->FindPlayer(2), own.get());
    const engine::Vector3 at = doll->transform()->position();

    ASSERT_TRUE(Run("walked = false _, far = town:GetSceneObjPos(27) " + std::string(row.message)));
    Frames([] { return false; }, 30);
    EXPECT_TRUE(doll) << "the own player's doll went";
    EXPECT_TRUE(own) << "the own player's controller went";
    EXPECT_EQ(town_->OwnMoveCtrl(), own.get());
    EXPECT_EQ(town_->FindPlayer(2), own.get());
    if (row.oldIdIsAPlayer) {
      ASSERT_NE(town_->FindPlayer(1), nullptr);
      EXPECT_NE(town_->FindPlayer(1), own.get());
    } else {
      EXPECT_EQ(town_->FindPlayer(1), nullptr) << "the old id still names the own player";
    }
    if (own) {
      EXPECT_EQ(own->BubbleHeadWord(), nullptr) << "the old id's head word stands over the own player";
      ASSERT_NE(own->BubblePlayerName(), nullptr);
      EXPECT_EQ(own->BubblePlayerName()->title(), "Me");
    }
    EXPECT_FALSE(Lua()->GetGlobal("walked").AsBool());
    if (doll) { EXPECT_LT(glm::distance(doll->transform()->position(), at), 1e-3f) << "the own player walked"; }
    ASSERT_TRUE(Run("town:RemoveAllPlayer()"));
    Frames([] { return false; }, 5);
  }
}

}  // namespace

namespace {
// Another player made anew by the scripts keeping its pet (CreateOtherPlayer
// again with isReCreate, as for a change of look): the pet follows the
// player made anew as it followed the one before, and walks after it.
TEST_F(DemoTownScene, APetKeptForAnOtherPlayerMadeAnewFollowsThatPlayer) {
  ASSERT_TRUE(Run("town = GameTownSceneControl.GetInst() _, at = town:GetSceneObjPos(1) "
                  "_, far = town:GetSceneObjPos(27) "
                  "town:CreateOtherPlayer('Hero', 100, 12, 'P12', at, false, false, 180) "
                  "town:CreatePet('Merchant', 100, 12, at, false)"));
  ASSERT_TRUE(Frames([this] {
    scenes::PlayerMoveController* pet = town_->FindPet(12);
    return pet && pet->PlayerDoll() && pet->PlayerDoll()->ModelObj();
  }));
  const engine::Ref<scenes::PlayerMoveController> pet(town_->FindPet(12));
  ASSERT_TRUE(Run("town:CreateOtherPlayer('Hero', 100, 12, 'P12', at, true, false, 180)"));
  ASSERT_TRUE(Frames([this] {
    scenes::PlayerMoveController* p = town_->FindPlayer(12);
    return p && p->PlayerDoll() && p->PlayerDoll()->ModelObj();
  }));
  ASSERT_EQ(town_->FindPet(12), pet.get()) << "the re-creation kept the pet";
  scenes::PlayerMoveController* owner = town_->FindPlayer(12);
  EXPECT_EQ(pet->PetTarget(), owner->transform());
  const engine::Vector3 start = pet->transform()->position();
  engine::Vector3 dest;
  ASSERT_TRUE(town_->GetSceneObjPos(27, dest));
  ASSERT_GT(glm::distance(start, dest), town_->OffsetOfPetAndMaster + 6.0f) << "the walk is long enough to tell";
  ASSERT_TRUE(Run("walked = town:OnePlayerGoto(12, far)"));
  ASSERT_TRUE(Lua()->GetGlobal("walked").AsBool());
  // The owner walks a good way; then the pet has the time to come after it.
  const engine::Vector3 ownerStart = owner->transform()->position();
  ASSERT_TRUE(Frames([&] { return glm::distance(owner->transform()->position(), ownerStart) > 12.0f; }, 1200))
      << "the owner walked " << glm::distance(owner->transform()->position(), ownerStart);
  Frames([] { return false; }, 240);
  const float gap = glm::distance(pet->transform()->position(), owner->transform()->position());
  EXPECT_LT(gap, town_->OffsetOfPetAndMaster + 1.0f)
      << "the pet stands " << glm::distance(pet->transform()->position(), start) << " from where it stood, " << gap
      << " from its owner";
}

}  // namespace
