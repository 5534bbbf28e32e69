#pragma once
// The social scenes' base on the engine: a clean world, a controller on its
// own object (a test subclass that opens the protected doll operations),
// frames of chosen length, and a log capture.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "scenes/social/scene_char_ctrl.h"
#include "support/bubble_templates.h"

namespace social_test {

struct Ctrl : scenes::SceneCharCtrl {
  using SceneDollBase::GetOrCreateDoll;
  using SceneDollBase::ReleaseAllDolls;
  using SceneDollBase::RemoveDoll;
  using SceneCharCtrl::FindDoll;
  using SceneCharCtrl::StopBubbleTimer;
};

class SocialFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    test_support::ServeShippedBubbleTemplates();
    host_ = engine::GameObject::Create("SceneCtrl");
    ctrl_ = host_->AddComponent<Ctrl>();
    root_ = engine::GameObject::Create("CharRoot");
  }
  void TearDown() override { engine::ResetWorld(); }
  static void Step(float dt) { engine::Engine::Get().Step(dt); }
  // A doll without a model (nothing to load): its object is all a bubble needs.
  characters::DollControl* Doll(const std::string& name) {
    return ctrl_->GetOrCreateDoll("", 100, name, root_->transform(), engine::Vector3(0), characters::DollTypeEnum::Player,
                                  false, false, false);
  }

  engine::GameObject* host_ = nullptr;
  Ctrl* ctrl_ = nullptr;
  engine::GameObject* root_ = nullptr;
  engine::LogCapture log_;
};

}  // namespace social_test
