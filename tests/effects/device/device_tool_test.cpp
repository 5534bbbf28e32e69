// The kept resolution comes back only when neither side matches.
#include <gtest/gtest.h>

#include "effects/device_tool.h"
#include "engine/core/time.h"

namespace {

TEST(DeviceToolTest, KeepResolution) {
  struct Case {
    int keptW, keptH, screenW, screenH, wantW, wantH;
  };
  const Case cases[] = {
      {0, 0, 800, 600, 800, 600},         // nothing kept
      {1280, 0, 800, 600, 800, 600},      // one side below 1
      {1280, 720, 1280, 1080, 1280, 1080},  // width matches
      {1280, 720, 1920, 720, 1920, 720},  // height matches
      {1280, 720, 1920, 1080, 1280, 720},
  };
  for (const auto& c : cases) {
    engine::Screen::SetResolution(c.screenW, c.screenH);
    effects::DeviceTool::SetKeptResolution(c.keptW, c.keptH);
    effects::DeviceTool::KeepResolution();
    EXPECT_EQ(engine::Screen::width(), c.wantW) << c.keptW << "x" << c.keptH;
    EXPECT_EQ(engine::Screen::height(), c.wantH) << c.keptW << "x" << c.keptH;
  }
  effects::DeviceTool::SetKeptResolution(0, 0);
  engine::Screen::SetResolution(1920, 1080);
}

}  // namespace
