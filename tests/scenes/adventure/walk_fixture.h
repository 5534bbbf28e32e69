#pragma once
// The movement controller on the booted client: a floor of 40 x 40 with a
// wall, its navigation mesh built from those boxes, dolls made the way the
// scenes make them (the packed "Hero" model loaded asynchronously, an agent
// and a capsule on the doll's object), a controller on the doll's object,
// and frames of a fixed step.
#include <gtest/gtest.h>

#include <string>

#include "characters/actor_ctrl_base.h"
#include "characters/doll_control.h"
#include "engine/objects/gameobject.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/physics.h"
#include "engine/objects/transform.h"
#include "scenes/adventure/player_move_controller.h"
#include "frame_steps.h"
#include "support/booted_client.h"

namespace adventure_test {

using engine::Vector3;

class WalkFixture : public test_support::BootedClient, public FrameSteps {
 protected:
  void SetUp() override {
    BootedClient::SetUp();
    if (HasFatalFailure()) return;
    Box("Floor", Vector3(0, -0.5f, 0), Vector3(40, 1, 40), true);
    Box("Wall", Vector3(0, 1, -5), Vector3(1, 2, 20), false);
    ASSERT_TRUE(engine::NavMesh::Build());
    root_ = engine::GameObject::Create("OwnHeroRoot");
  }
  static engine::GameObject* Box(const std::string& name, Vector3 at, Vector3 size, bool walkable) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->SetPosition(at);
    go->AddComponent<engine::BoxCollider>()->set_size(size);
    go->AddComponent<engine::NavMeshSource>()->walkable = walkable;
    return go;
  }
  // A doll with the packed model, its agent and collider, at the point, with
  // a controller; waits for its model.
  scenes::PlayerMoveController* Walker(const std::string& name, Vector3 at, bool own) {
    characters::DollControl* doll = characters::DollControl::CreateDollAsync(
        "Hero", 100, name + "_doll", root_->transform(), Vector3(0), Vector3(0), characters::DollTypeEnum::Player,
        true, false, true, {});
    doll->SetBornPos(at, 0.0f);
    auto* pmc = doll->gameObject()->AddComponent<scenes::PlayerMoveController>();
    if (own) pmc->SetIsOwePlayer(true);
    EXPECT_EQ(pmc->PlayerDoll(), doll);
    EXPECT_TRUE(Frames([doll] { return doll->ActorCtrl() != nullptr; })) << "the model did not load";
    return pmc;
  }
  static Vector3 Flat(Vector3 v) { return Vector3(v.x, 0, v.z); }

  engine::GameObject* root_ = nullptr;
};

}  // namespace adventure_test
