#pragma once
// A battle scene as its data describes it: the camera rig
// "BattleCamera/CameraNode/Camera" (the main camera with the battle camera
// and its touch control), the tactics pivot "BattleCamera/Node5_BattleTactics"
// at the origin, and boxes on the obstacle layer where a test puts them. The
// game manager stands before the scene, as in the client: its late step
// composes the rig before the scene's own late steps, so what the battle
// camera writes in a frame shows on the camera in the next one.
#include <nlohmann/json.hpp>

#include "camera/battle_camera.h"
#include "camera/touch_camera.h"
#include "camera_fixture.h"
#include "engine/physics/physics.h"
#include "engine/objects/template.h"

namespace camera_test {

inline nlohmann::json BattleSceneTree() {
  using nlohmann::json;
  json camera = {
      {"name", "Camera"},
      {"tag", "MainCamera"},
      {"position", {0, 5, -8.660254}},
      {"rotation", {30, 0, 0}},
      {"components",
       {{{"type", "Camera"}, {"fieldOfView", 45}},
        {{"type", "BattleCamera"},
         {"ZorvikDefaultOffset_", {{"vectorOffset", {0, 0, 10}}, {"rotationOffset", {20, 0, 0}},
                                   {"vectorSmooth", 0.3}, {"rotationSmooth", 0.5}}},
         {"ZorvikEvolutionOffset_", {{"vectorOffset", {0, 0, 4}}, {"rotationOffset", {10, 180, 0}},
                                     {"vectorSmooth", 0.1}, {"rotationSmooth", 0}}},
         {"PlayerTargetOffset", {0, 1, 0}}},
        {{"type", "TouchCamera"}}}}};
  return {{"name", "BattleCamera"},
          {"children",
           {{{"name", "CameraNode"}, {"children", {camera}}},
            {{"name", "Node5_BattleTactics"}},
            {{"name", "Node1_EnemyFront"}, {"position", {0, 0, 8}}, {"rotation", {0, 180, 0}}}}}};
}

class BattleSceneFixture : public CameraFixture {
 protected:
  void SetUp() override {
    CameraFixture::SetUp();
    // The game manager stands from the boot on, before the battle scene.
    MakeGameManager();
    engine::GameObject* root = engine::Object::Instantiate(engine::Template(BattleSceneTree()));
    ASSERT_NE(root, nullptr);
    root->SetName("BattleCamera");
    cameraObj_ = engine::GameObject::Find("BattleCamera/CameraNode/Camera");
    ASSERT_NE(cameraObj_, nullptr);
    battle_ = cameraObj_->GetComponent<camera::BattleCamera>();
    touch_ = cameraObj_->GetComponent<camera::TouchCamera>();
    ASSERT_NE(battle_, nullptr);
    ASSERT_NE(touch_, nullptr);
    Frames(1);  // the module binds the scene's camera
  }

  // A box on the obstacle layer, centred at `center`.
  static engine::BoxCollider* Obstacle(const engine::Vector3& center, const engine::Vector3& size,
                                       const char* layer = "SceneObstacle") {
    engine::GameObject* go = engine::GameObject::Create("Obstacle");
    go->SetLayer(engine::LayerMask::NameToLayer(layer));
    go->transform()->SetPosition(center);
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->set_size(size);
    return box;
  }

  engine::Camera* Cam() const { return cameraObj_->GetComponent<engine::Camera>(); }

  engine::GameObject* cameraObj_ = nullptr;
  camera::BattleCamera* battle_ = nullptr;
  camera::TouchCamera* touch_ = nullptr;
};

}  // namespace camera_test
