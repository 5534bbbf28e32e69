#pragma once
// The gesture tests' world: a clean engine on a 1920 x 1080 screen at
// 254 dpi (100 pixels a centimetre), touches injected through the engine's
// input and frames stepped on its clock, and a log that recognizers' event
// handlers write to.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "gestures/gesture_kit.h"

namespace gesturetest {

using Log = std::vector<std::string>;

inline std::string Fmt(const char* f, float a) {
  char buf[96];
  std::snprintf(buf, sizeof buf, f, static_cast<double>(a));
  return buf;
}
inline std::string Fmt(const char* f, float a, float b) {
  char buf[96];
  std::snprintf(buf, sizeof buf, f, static_cast<double>(a), static_cast<double>(b));
  return buf;
}

class GestureTest : public ::testing::Test {
 protected:
  static constexpr float kFrame = 0.1f;

  void SetUp() override {
    engine::ResetWorld();
    engine::Screen::SetResolution(1920, 1080);
    engine::Screen::SetDpi(254.0f);
  }
  void TearDown() override { engine::ResetWorld(); }

  static void Step(float dt = kFrame) { engine::Engine::Get().Step(dt); }
  static void Down(int id, float x, float y) { engine::Input::InjectPointerDown(id, {x, y}); }
  static void Move(int id, float x, float y) { engine::Input::InjectPointerMove(id, {x, y}); }
  static void Up(int id, float x, float y) { engine::Input::InjectPointerUp(id, {x, y}); }
  // Down, a frame, up, a frame.
  static void TapAt(float x, float y, int id = 0) {
    Down(id, x, y);
    Step();
    Up(id, x, y);
    Step();
  }

  template <class R, class... A>
  static std::shared_ptr<R> Add(A&&... args) {
    auto r = std::make_shared<R>(std::forward<A>(args)...);
    gestures::GestureKit::addGestureRecognizer(r);
    return r;
  }

  Log log;
};

}  // namespace gesturetest
