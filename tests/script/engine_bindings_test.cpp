// The engine's input as the scripts see it: touches they inject and read,
// the screen settings and the sensor feed.
#include <gtest/gtest.h>

#include "engine/input.h"
#include "script_fixture.h"

namespace {

using script_test::ScriptFixture;

TEST_F(ScriptFixture, ScriptsInjectAndReadTouchesAndSensors) {
  Start();
  engine::Screen::SetResolution(1920, 1080);
  engine::Screen::SetDpi(320.0f);
  ASSERT_TRUE(Run(R"(
    SCREEN = Screen.width .. "x" .. Screen.height .. "@" .. Screen.dpi
    Input.InjectTouch(0, Input.TouchPhase.Began, 100, 200)
    Input.SetAcceleration(0.5, -0.25, -1)
  )"));
  EXPECT_EQ(Str("SCREEN"), "1920x1080@320");
  Step(0.1f);
  ASSERT_TRUE(Run(R"(
    local t = Input.GetTouch(0)
    FIRST = Input.touchCount .. " " .. t.fingerId .. " " .. t.phase .. " " .. t.x .. "," .. t.y .. " n=" .. t.tapCount
    Input.InjectTouch(0, Input.TouchPhase.Moved, 110, 195)
    local x, y, z = Input.GetAcceleration()
    ACC = x .. "," .. y .. "," .. z
  )"));
  EXPECT_EQ(Str("FIRST"), "1 0 0 100,200 n=1");
  EXPECT_EQ(Str("ACC"), "0.5,-0.25,-1");
  Step(0.1f);
  ASSERT_TRUE(Run(R"(
    local t = Input.GetTouch(0)
    MOVED = t.phase .. " " .. t.deltaX .. "," .. t.deltaY
    ok, err = pcall(Input.InjectTouch, 0, 9, 0, 0)
  )"));
  EXPECT_EQ(Str("MOVED"), "1 10,-5");
  EXPECT_NE(Str("err").find("no touch phase 9"), std::string::npos);
}

}  // namespace
