// The shipped map scenes on the booted client, loaded through their bundles
// as the client loads a bundle scene: their data connect the map scene
// control to its camera controller, the controller to the follow camera,
// its configuration, its target and the corner markers, and the challenge
// control to its map control, entries, boss anchors and camera mover, with
// the map's curve laid out by its points. Scripts then drive them as the
// game's scripts do, and injected touches reach them.
#include <string>

#include "assets/asset_bundle_module.h"
#include "camera/camera_module.h"
#include "camera/generic_map_scene_ctrl.h"
#include "camera/head_look_camera.h"
#include "camera/head_look_camera_config.h"
#include "camera/lerp_move_camera.h"
#include "engine/objects/component_registry.h"
#include "map_fixture.h"
#include "scenes/adventure/adv_challenge_ctrl.h"
#include "scenes/adventure/adventure_map_ctrl.h"
#include "scenes/adventure/map_camera_ctrl.h"
#include "ui/tween/bezier_curve.h"

namespace adventure_test {
namespace {

bool SamePose(const Vector3& a, const Vector3& b, float eps = 1e-3f) { return glm::length(a - b) <= eps; }
bool SameRot(const Quaternion& a, const Quaternion& b) { return std::abs(glm::dot(a, b)) > 0.99999f; }

class MapSceneData : public MapFixture {
 protected:
  // The scene from its bundle, then the scene camera for the touches.
  void Open(const std::string& scene) {
    bool arrived = false;
    assets::AssetBundleModule::GetInst()->LoadSceneAsync(scene, [&] { arrived = true; });
    ASSERT_TRUE(StepUntil([&] { return arrived; }, 300)) << "the bundle of " << scene << " did not load";
    engine::SceneManager::LoadScene(scene);
    ASSERT_TRUE(StepUntil([&] { return engine::SceneManager::GetActiveScene().name() == scene; }, 10));
    Step(2);
    camera_ = engine::Camera::main();
    ASSERT_NE(camera_, nullptr);
    ASSERT_EQ(camera_->gameObject()->name(), "MapCamera");
  }
  template <class T>
  static T* On(const std::string& path) {
    for (engine::GameObject* go : engine::GameObject::AllObjects()) {
      if (go->transform()->parent() || go->name() != path.substr(0, path.find('/'))) continue;
      engine::Transform* t = path.find('/') == std::string::npos ? go->transform()
                                                                   : go->transform()->Find(path.substr(path.find('/') + 1));
      if (!t) return nullptr;
      if constexpr (std::is_same_v<T, engine::Transform>) return t;
      else return t->gameObject()->GetComponent<T>();
    }
    return nullptr;
  }
};

TEST_F(MapSceneData, TheMapScenesDataConnectItsCameraControllerAndScriptsHearItsPansAndTaps) {
  Open("Scenes_AdventureMap");
  auto* scene = On<camera::GenericMapSceneCtrl>("Map");
  auto* ctrl = On<scenes::MapCameraCtrl>("Map/CameraCtrl");
  auto* config = On<camera::HeadLookCameraConfigObj>("MapCamera");
  ASSERT_NE(scene, nullptr);
  ASSERT_NE(ctrl, nullptr);
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(scene->CameraCtrl.get(), ctrl);
  EXPECT_EQ(scene->ModelRoot.get(), On<engine::Transform>("Map/Models"));
  EXPECT_EQ(ctrl->_headLookObj.get(), config);
  EXPECT_EQ(ctrl->_camFollow.get(), On<camera::HeadLookCamera>("MapCamera"));
  EXPECT_EQ(ctrl->Target.get(), On<engine::Transform>("Map/Focus"));
  // The scene control started: the corner markers are the bounds.
  EXPECT_TRUE(Near(ctrl->MinCorner(), Vector3(-10, 0, -5)));
  EXPECT_TRUE(Near(ctrl->MaxCorner(), Vector3(10, 0, 5)));

  ASSERT_TRUE(Lua(R"(
    local map = GameObject.Find("Map"):GetComponent("GenericMapSceneCtrl")
    MODELS = map.ModelRoot.name
    TAPS, PANS = "", 0
    map:SetRayActions(function(go) TAPS = TAPS .. (go and go.name or "none") .. ";" end,
                      function(x, z) PANS = PANS + 1 end)
  )"));
  EXPECT_EQ(Global("MODELS").AsString(), "Models");
  TapOn(Vector3(3, 0.5f, 2));  // the signpost, on the map's event layer
  TapOn(Vector3(-8, 0, -8));   // the ground, on no event layer
  EXPECT_EQ(Global("TAPS").AsString(), "Signpost;none;");
  // A long drag to the left carries the look point to the bounds' right edge.
  Drag(engine::Vector2(900, 375), engine::Vector2(-100, 0), 8);
  EXPECT_GT(Global("PANS").AsNumber(), 0.0);
  const Vector3 offset = config->m_Config->m_CameraLookOffset;
  EXPECT_NEAR(offset.x, 10.0f - 2.0f, 1e-4f) << "the look point stops at x = 10, the focus stands at x = 2";
}

TEST_F(MapSceneData, TheChallengeMapsDataConnectItsControlAndItsCurveAndScriptsFocusAndComeBack) {
  Open("Scenes_MapChallenge");
  auto* map = On<scenes::AdventureMapCtrl>("FileIsland");
  auto* ctrl = On<scenes::AdvChallengeCtrl>("FileIsland");
  auto* curve = On<ui::BezierCurve>("MapCurve");
  ASSERT_NE(map, nullptr);
  ASSERT_NE(ctrl, nullptr);
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(ctrl->m_kMapCtrl.get(), map);
  EXPECT_EQ(ctrl->m_kMapFuncEnter.get(), On<engine::Transform>("FileIsland/FuncEnter")->gameObject());
  EXPECT_EQ(ctrl->m_kBossAnchors.get(), On<engine::Transform>("FileIsland/BossAnchors"));
  EXPECT_EQ(ctrl->m_kCamLerp.get(), On<camera::LerpMoveCamera>("MapCamera"));
  EXPECT_EQ(ctrl->IslandMapCtrl(), map);
  // The points joined the curve in the order the scene holds them.
  ASSERT_EQ(curve->pointCount(), 2);
  EXPECT_EQ((*curve)[0]->gameObject()->name(), "Point_00");
  EXPECT_EQ((*curve)[1]->gameObject()->name(), "Point_01");
  EXPECT_EQ(map->Curve(), curve);
  auto module = camera::FindCameraModule();
  ASSERT_TRUE(module);
  // The map's view stands at the curve's start.
  ASSERT_TRUE(StepUntil([&] { return SamePose(module->Pos(), Vector3(-10, 12, -15)); }, 300));

  ASSERT_TRUE(Lua(R"(
    C = GameObject.Find("FileIsland"):GetComponent("AdvChallengeCtrl")
    C.EnableCtrl = true
    ANCHOR = C:GetBossAnchor(1).name
    C:Focus(1, true)
  )"));
  EXPECT_EQ(Global("ANCHOR").AsString(), "boss_1");
  EXPECT_TRUE(SamePose(module->Pos(), Vector3(4, 6, -2)));
  EXPECT_TRUE(SameRot(module->Rot(), engine::Euler(20, 10, 0)));
  EXPECT_FALSE(map->enabled());
  EXPECT_FALSE(On<engine::Transform>("FileIsland/FuncEnter")->gameObject()->activeSelf());
  EXPECT_TRUE(On<engine::Transform>("FileIsland/BossAnchors")->gameObject()->activeSelf());
  // Back eases to the curve's pose through the camera mover, and its
  // arrival switches the map control on again.
  ASSERT_TRUE(Lua("C:Back()"));
  ASSERT_TRUE(StepUntil([&] { return map->enabled(); }, 1500));
  EXPECT_TRUE(SamePose(module->Pos(), Vector3(-10, 12, -15), 0.01f));
}

TEST_F(MapSceneData, TheChallengeMapsCameraComesBackWhateverPaceAndToleranceItsMoverIsGiven) {
  Open("Scenes_MapChallenge");
  auto* map = On<scenes::AdventureMapCtrl>("FileIsland");
  auto* lerp = On<camera::LerpMoveCamera>("MapCamera");
  ASSERT_NE(map, nullptr);
  ASSERT_NE(lerp, nullptr);
  const engine::ComponentType* kind = engine::ComponentRegistry::Find("LerpMoveCamera");
  ASSERT_NE(kind, nullptr);
  ASSERT_TRUE(kind->write);
  auto module = camera::FindCameraModule();
  ASSERT_TRUE(module);
  ASSERT_TRUE(StepUntil([&] { return SamePose(module->Pos(), Vector3(-10, 12, -15)); }, 300));
  ASSERT_TRUE(Lua(R"(
    C = GameObject.Find("FileIsland"):GetComponent("AdvChallengeCtrl")
    C.EnableCtrl = true
  )"));
  // Mover settings as a map's scene data may give them.
  struct Case {
    const char* what;
    nlohmann::json fields;
  };
  const Case cases[] = {
      {"a starting pace of 0", {{"m_fSpeed", 0.0}}},
      {"a starting pace below 0", {{"m_fSpeed", -0.5}}},
      {"a finish tolerance below 0", {{"m_fSpeed", 0.01}, {"m_fFinishEpsilon", -0.01}}},
      {"a finish tolerance of 0", {{"m_fSpeed", 0.01}, {"m_fFinishEpsilon", 0.0}}},
      {"no speed-up and a finish tolerance below 0",
       {{"m_fSpeed", 0.05}, {"m_fSpeedUpEpsilon", -1.0}, {"m_fFinishEpsilon", -0.01}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kind->write(*lerp, c.fields);
    ASSERT_TRUE(Lua("C:Focus(1, true)"));
    ASSERT_TRUE(SamePose(module->Pos(), Vector3(4, 6, -2)));
    ASSERT_FALSE(map->enabled());
    ASSERT_TRUE(Lua("C:Back()"));
    // The camera eases back along the way and its arrival switches the map on.
    EXPECT_TRUE(StepUntil([&] { return map->enabled(); }, 3000)) << "the camera never came back";
    EXPECT_TRUE(engine::Finite(module->Pos()));
    EXPECT_TRUE(SamePose(module->Pos(), Vector3(-10, 12, -15), 0.01f));
    EXPECT_FALSE(lerp->IsMoving());
    kind->write(*lerp, {{"m_fSpeed", 0.01}, {"m_fFinishEpsilon", 0.005}, {"m_fSpeedUpEpsilon", 0.1}});
  }
}

}  // namespace
}  // namespace adventure_test
