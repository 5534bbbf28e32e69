#pragma once
// A clean engine and UI root for each test: no objects, no recorded root,
// no shader globals, a 1334 x 750 screen at 420 dpi, logging on.
#include <gtest/gtest.h>

#include <string>

#include "core/component_ctrl.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "engine/render/shader.h"
#include "engine/core/time.h"
#include "ui/interaction/bubble_info.h"
#include "ui/root/ui_manager.h"
#include "util/debug_log.h"

namespace ui_root_test {

class RootFixture : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  void TearDown() override { Clean(); }
  // Also between the cases of a table.
  static void Clean() { engine::ResetWorld(); }
  static void Fresh() {
    Clean();
    engine::Screen::SetResolution(1334, 750);
    engine::Screen::SetDpi(420.0f);
  }
  // One frame: runs the Start of components added since the last one.
  static void Step() { engine::Engine::Get().Step(0.02f); }

  // Live objects of that name, active or not.
  static int CountNamed(const std::string& name) {
    int n = 0;
    for (engine::GameObject* go : engine::GameObject::AllObjects())
      if (go->name() == name) ++n;
    return n;
  }

  engine::LogCapture log_;
};

}  // namespace ui_root_test
