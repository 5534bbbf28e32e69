#pragma once
// A clean engine around every demo test, and frames of a given length.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/resets.h"

namespace demos_test {

class DemoTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetWorld(); }
  void TearDown() override { engine::ResetWorld(); }
  static void Frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().Step(dt);
  }
};

}  // namespace demos_test
