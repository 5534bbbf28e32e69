#pragma once
// Models as the client meets them: object templates with a legacy animation
// component holding "Ani_<base>..." clips and the named nodes of an actor,
// instantiated and given the battle layer's actor (the resource manager's
// actor loaders do the same for pooled clones).
#include <gtest/gtest.h>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/geometric.hpp>
#include <glm/gtx/string_cast.hpp>
#include <nlohmann/json.hpp>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "battle/kyrel_actor_ctrl.h"
#include "characters/animation_ctrl.h"
#include "engine/animation/animation.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "engine/objects/template.h"

namespace characters_test {

using Clips = std::vector<std::pair<std::string, float>>;  // name, length

// A model template: the clips (the first is the one the base name comes
// from), a "Body" node and an inactive "Shadow" child.
inline nlohmann::json ModelJson(const std::string& name, const Clips& clips) {
  nlohmann::json cl = nlohmann::json::array();
  for (const auto& [n, len] : clips) cl.push_back({{"name", n}, {"length", len}});
  return {{"name", name},
          {"components", {{{"type", "Animation"}, {"playAutomatically", false}, {"clips", cl}}}},
          {"children",
           {{{"name", "Body"}, {"children", {{{"name", "Socket_Head"}}}}}, {{"name", "Shadow"}, {"active", false}}}}};
}

inline Clips BearClips() {
  return {{"Ani_Bear_Idle_01", 2.0f},   {"Ani_Bear_Hurt_01", 0.5f},  {"Ani_Bear_Run_01", 1.0f},
          {"Ani_Bear_Atk_01", 1.2f},    {"Ani_Bear_Atk_Spe_01", 1.0f}, {"Ani_Bear_Atk_02", 1.0f},
          {"Ani_Bear_Skill_01", 1.5f},  {"Ani_Bear_Death_01", 2.5f}, {"Ani_Bear_Gold_Hurt_01", 0.5f},
          {"Ani_Bear_Fall_01", 1.0f},   {"Ani_Bear_Show_01", 1.0f},  {"Ani_Bear_Idle_Spe_01", 3.0f}};
}

inline testing::AssertionResult Near(const engine::Vector3& a, const engine::Vector3& b) {
  if (glm::length(a - b) < 1e-4f) return testing::AssertionSuccess();
  return testing::AssertionFailure() << glm::to_string(a) << " vs " << glm::to_string(b);
}
inline testing::AssertionResult Near(const engine::Quaternion& a, const engine::Quaternion& b) {
  if (std::abs(glm::dot(a, b)) > 1.0f - 1e-5f) return testing::AssertionSuccess();
  return testing::AssertionFailure() << glm::to_string(engine::ToEuler(a)) << " vs " << glm::to_string(engine::ToEuler(b));
}

class ModelFixture : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetWorld(); }
  void TearDown() override { engine::ResetWorld(); }

  // An instantiated model with its actor (not initialised).
  battle::KyrelActorCtrl* MakeActor(const std::string& name, const Clips& clips) {
    auto tpl = engine::Template::Parse(ModelJson(name, clips).dump());
    EXPECT_TRUE(tpl);
    engine::GameObject* go = engine::Object::Instantiate(*tpl);
    return go->AddComponent<battle::KyrelActorCtrl>();
  }
  // A model with a control whose names are built.
  characters::AnimationCtrl& Named(const Clips& clips, const std::string& name = "Bear") {
    actor_ = MakeActor(name, clips);
    characters::AnimationCtrl& c = actor_->EnsureAnimCtrl();
    c.SetAnimNames();
    return c;
  }
  engine::Animation& Anim() { return *actor_->GetComponent<engine::Animation>(); }
  engine::AnimationState& State(const std::string& n) { return *Anim()[n]; }

  static void Frames(int n, float dt = 1.0f / 30.0f) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().Step(dt);
  }

  battle::KyrelActorCtrl* actor_ = nullptr;
  engine::LogCapture log_;
};

}  // namespace characters_test
