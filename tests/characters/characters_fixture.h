#pragma once
// The characters layer on the client's own stack: a clean world on a
// 1920 x 1080 screen at 254 dpi (100 pixels a centimetre), the gesture kit
// and the camera layer installed, the characters' component kinds and
// script names, a script state started by the script state manager, and
// frames stepped at a fixed rate.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "camera/install.h"
#include "characters/ui_models_install.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/math/math.h"
#include "engine/core/time.h"
#include "gestures/install.h"
#include "script/script_fixture.h"

namespace characters_test {

class CharactersFixture : public script_test::ScriptFixture {
 protected:
  static constexpr float kFrame = 1.0f / 30.0f;

  void SetUp() override {
    ScriptFixture::SetUp();
    engine::Screen::SetResolution(1920, 1080);
    engine::Screen::SetDpi(254.0f);
    camera::InstallCameras();
    gestures::InstallGestures();
    characters::InstallUIModels();
  }
  void TearDown() override {
    gestures::UninstallGestures();
    ScriptFixture::TearDown();
  }

  static void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().Step(kFrame);
  }
  static void Down(float x, float y) { engine::Input::InjectPointerDown(0, {x, y}); }
  static void Move(float x, float y) { engine::Input::InjectPointerMove(0, {x, y}); }
  static void Up(float x, float y) { engine::Input::InjectPointerUp(0, {x, y}); }
};

// The yaw of a rotation, in (-180, 180].
inline float Yaw(const engine::Quaternion& q) {
  float y = engine::ToEuler(q).y;
  while (y > 180.0f) y -= 360.0f;
  while (y <= -180.0f) y += 360.0f;
  return y;
}

}  // namespace characters_test
