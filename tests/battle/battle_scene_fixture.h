#pragma once
// Timelines played in a battle scene: the packed templates and the two
// actors of TimelineFixture, and the battle camera rig "BattleCamera" of
// the camera tests (the main camera under "CameraNode", moved off the
// origin) with the fixed view "Node3_SelfRangeAttack", bound by the game
// manager's camera module.
#include <functional>

#include "camera/battle_scene.h"
#include "camera/camera_module.h"
#include "camera/core_layer.h"
#include "camera/install.h"
#include "core/services.h"
#include "engine/objects/template.h"
#include "timeline_fixture.h"

namespace battle_test {

class BattleSceneTimelineFixture : public TimelineFixture {
 protected:
  void SetUp() override {
    TimelineFixture::SetUp();
    core::GetLayers().camera = &camera::CoreLayer();
    camera::InstallCameras();
  }

  // The camera object's entry in a battle scene tree.
  static nlohmann::json& CameraNode(nlohmann::json& tree) { return tree["children"][0]["children"][0]; }

  // The black camera's node with its plane under the scene's camera, as the
  // battle scene carries them.
  static void AddBlackPlane(nlohmann::json& tree) {
    using nlohmann::json;
    json plane = {{"name", "Plane001"}, {"components", json::array({{{"type", "MeshRenderer"}}})}};
    json screen = {{"name", "Screen_Black"}, {"children", json::array({plane})}};
    CameraNode(tree)["children"] = json::array({{{"name", "BlackCamera"}, {"children", json::array({screen})}}});
  }

  // Packs the templates, boots the game manager and the actors, and builds
  // the battle scene (`dress` may add to its tree first).
  void BootBattle(const std::function<void(nlohmann::json&)>& dress = {}) {
    Boot();
    nlohmann::json tree = camera_test::BattleSceneTree();
    tree["children"].push_back({{"name", "Node3_SelfRangeAttack"}, {"position", {0, 2, -4}}});
    if (dress) dress(tree);
    engine::GameObject* root = engine::Object::Instantiate(engine::Template(tree));
    ASSERT_NE(root, nullptr);
    root->SetName("BattleCamera");
    rig_ = engine::GameObject::Find("BattleCamera/CameraNode");
    cam_ = engine::GameObject::Find("BattleCamera/CameraNode/Camera")->GetComponent<engine::Camera>();
    battleCam_ = cam_->GetComponent<camera::BattleCamera>();
    rig_->transform()->SetLocalPosition({1, 0, 2});
    ASSERT_NE(KyrelBattleEngine::GetBattleCameraRoot(), nullptr);
    bear_->transform()->SetPosition({-3, 0, 0});
    wolf_->transform()->SetPosition({5, 0, 6});
    Frames(1);  // the module binds the scene's camera
    ASSERT_EQ(Module().GetCamera(), cam_);
  }

  camera::CameraModule& Module() { return *camera::FindCameraModule(); }

  // Runs engine frames until the timeline has ended (or n frames passed).
  void RunOut(KyrelCmtTimeLineCtrl* t, int n = 400) {
    for (int i = 0; i < n && t->IsPlaying(); ++i) Frames(1);
    ASSERT_FALSE(t->IsPlaying());
    Frames(1);  // the module writes the restored rig
  }
  template <class C>
  static C* Cmd(KyrelCmtTimeLineCtrl* t, const std::string& name) {
    engine::Transform* node = t->gameObject()->transform()->Find(name);
    return node ? node->gameObject()->GetComponent<C>() : nullptr;
  }
  // Frames until the command's own elapsed time reaches t.
  template <class C>
  void Until(C* c, float t) {
    for (int i = 0; i < 400 && c->ElapsedTime() < t; ++i) Frames(1);
  }

  engine::GameObject* rig_ = nullptr;
  engine::Camera* cam_ = nullptr;
  camera::BattleCamera* battleCam_ = nullptr;
};

}  // namespace battle_test
