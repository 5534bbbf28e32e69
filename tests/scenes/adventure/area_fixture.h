#pragma once
// The map's trigger pieces on a bare world: nodes at chosen scales, a mover
// whose Rigidbody and capsule make its colliders report the triggers they
// touch (the way the own character's trigger body does), and frames of a
// fixed step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/component.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/physics/physics.h"
#include "engine/core/resets.h"
#include "engine/objects/transform.h"

namespace adventure_test {

using engine::Vector3;

// Writes every trigger report of its object as "<kind> <other's name>".
class TriggerLog : public engine::Behaviour {
 public:
  std::vector<std::string>* out = nullptr;
  void OnTriggerEnter(engine::Collider* c) override { Put("enter", c); }
  void OnTriggerStay(engine::Collider* c) override { Put("stay", c); }
  void OnTriggerExit(engine::Collider* c) override { Put("exit", c); }

 private:
  void Put(const char* kind, engine::Collider* c) {
    if (out) out->push_back(std::string(kind) + " " + c->gameObject()->name());
  }
};

class AreaFixture : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 30.0f;
  using Lines = std::vector<std::string>;

  void SetUp() override { engine::ResetWorld(); }
  void TearDown() override { engine::ResetWorld(); }

  static engine::GameObject* Node(const std::string& name, Vector3 at, Vector3 scale = Vector3(1),
                                  engine::Transform* parent = nullptr) {
    engine::GameObject* go = engine::GameObject::Create(name);
    if (parent) go->transform()->SetParent(parent, false);
    go->transform()->SetPosition(at);
    go->transform()->SetLocalScale(scale);
    return go;
  }
  // A small mover (a capsule of radius 0.1) at the point.
  engine::GameObject* Mover(Vector3 at) {
    engine::GameObject* go = Node("Mover", at);
    auto* body = go->AddComponent<engine::Rigidbody>();
    body->useGravity = false;
    auto* capsule = go->AddComponent<engine::CapsuleCollider>();
    capsule->set_radius(0.1f);
    capsule->set_height(0.2f);
    capsule->set_isTrigger(true);
    go->AddComponent<TriggerLog>()->out = &log_;
    return go;
  }
  static void Step(int n = 1) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().Step(kFrame);
  }
  Lines Take() {
    Lines l;
    l.swap(log_);
    return l;
  }

  Lines log_;
};

}  // namespace adventure_test
