#pragma once
// A clean engine, facade and core state for every test.
#include <gtest/gtest.h>

#include "core/facade.h"
#include "core/game_manager.h"
#include "core/manager_types.h"
#include "core/services.h"
#include "core/timers/script_timer.h"
#include "core/pools/timeline_module.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"

namespace core::testing {

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  static void Clean() { engine::ResetWorld(); }
  static void Frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().Step(dt);
  }
  // A game manager created the way the start-up command creates it.
  static GameManager* MakeGameManager() {
    engine::GameObject::Create("GameManager");
    return AppFacade::Instance().AddManager<GameManager>("GameManager");
  }
};

}  // namespace core::testing
