// The device tool on the engine's screen, quality settings and system
// information: the graphic levels of the examples (render resolution, shader
// level of detail, anti-aliasing, texture size), the memory classes at their
// edges, the API level, the kept resolution and the log lines.
#include "effects/device/device_tool.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>

#include "effects/device/device_profile.h"
#include "effects/install.h"
#include "engine/core/android_runtime.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/core/system_info.h"
#include "engine/core/time.h"
#include "engine/render/quality_settings.h"
#include "engine/render/shader.h"
#include "lua/state.h"
#include "support/script_files.h"

namespace {

using effects::DeviceLevel;
using effects::DeviceTool;

class DeviceToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    Device("mem=4096");
  }
  void TearDown() override { engine::ResetWorld(); }
  static void Device(const std::string& facts) {
    effects::DeviceProfile p = effects::DeviceProfile::FromSystem();
    std::string why;
    ASSERT_TRUE(p.Parse(facts, why)) << why;
    p.Apply();
  }
};

TEST_F(DeviceToolTest, GraphicLevelsGiveTheExamplesResolutions) {
  struct Row {
    int screenW, screenH, level, wantW, wantH;
  } rows[] = {
      {1920, 1080, 2, 1360, 765}, {1920, 1080, 3, 800, 450}, {2160, 1080, 2, 1530, 765}, {2160, 1080, 3, 900, 450},
      {1080, 1920, 2, 940, 1672}, {2340, 1080, 3, 976, 450}, {2340, 1080, 2, 1658, 765}, {1920, 1080, 1, 1920, 1080},
      {800, 480, 2, 800, 480},    {640, 360, 3, 640, 360},   {1920, 1080, 0, 1920, 1080}, {1920, 1080, 4, 800, 450},
      // Stored levels far out of range get what the formulas give.
      {1920, 1080, std::numeric_limits<int>::min(), 1920, 1080}, {1920, 1080, std::numeric_limits<int>::max(), 800, 450},
  };
  for (const Row& r : rows) {
    DeviceTool::ResetForTests();
    engine::Screen::SetResolution(r.screenW, r.screenH);
    DeviceTool::ApplyGraphicLevel(r.level);
    EXPECT_EQ(engine::Screen::width(), r.wantW) << r.screenW << "x" << r.screenH << " level " << r.level;
    EXPECT_EQ(engine::Screen::height(), r.wantH) << r.screenW << "x" << r.screenH << " level " << r.level;
  }
}

TEST_F(DeviceToolTest, GraphicLevelsSetLodAntiAliasingAndTextures) {
  struct Row {
    int level;
    std::string memory;
    int lod, samples, aaLevel, textureLimit;
  } rows[] = {
      {1, "mem=4096", 300, 2, 2, 0}, {2, "mem=4096", 200, 0, 1, 0}, {3, "mem=4096", 100, 0, 0, 1},
      {1, "mem=1024", 300, 2, 2, 1}, {2, "mem=1536", 200, 0, 1, 0}, {3, "mem=1024", 100, 0, 0, 1},
  };
  for (const Row& r : rows) {
    engine::ResetWorld();
    Device(r.memory);
    DeviceTool::ApplyGraphicLevel(r.level);
    EXPECT_EQ(engine::Shader::globalMaximumLOD(), r.lod) << r.level;
    EXPECT_EQ(engine::QualitySettings::antiAliasing(), r.samples) << r.level;
    EXPECT_EQ(DeviceTool::eAALevel(), r.aaLevel) << r.level;
    EXPECT_EQ(engine::QualitySettings::masterTextureLimit(), r.textureLimit) << r.level << " " << r.memory;
  }
  // After level 2 multisampling stays off; level 0 and 4 leave lod and anti-aliasing alone.
  DeviceTool::ApplyGraphicLevel(2);
  DeviceTool::EnableAntiAliasing(true);
  EXPECT_EQ(engine::QualitySettings::antiAliasing(), 0);
  DeviceTool::ApplyGraphicLevel(4);
  EXPECT_EQ(engine::Shader::globalMaximumLOD(), 200);
  EXPECT_EQ(engine::QualitySettings::masterTextureLimit(), 1);
  // A level far below 1 asks for full-size textures, as level 1 does; lod and
  // anti-aliasing have no value for it and stay.
  Device("mem=4096");
  DeviceTool::ApplyGraphicLevel(std::numeric_limits<int>::min());
  EXPECT_EQ(engine::Shader::globalMaximumLOD(), 200);
  EXPECT_EQ(DeviceTool::eAALevel(), 1);
  EXPECT_EQ(engine::QualitySettings::masterTextureLimit(), 0);
  DeviceTool::ApplyGraphicLevel(std::numeric_limits<int>::max());
  EXPECT_EQ(engine::Shader::globalMaximumLOD(), 200);
  EXPECT_EQ(engine::QualitySettings::masterTextureLimit(), 1);
}

TEST_F(DeviceToolTest, MemoryClassesAndApiLevels) {
  struct Row {
    std::string facts;
    DeviceLevel want;
  } rows[] = {
      {"mem=1024", DeviceLevel::Low},          {"mem=1025", DeviceLevel::Medium},
      {"mem=2048", DeviceLevel::Medium},       {"mem=2049", DeviceLevel::High},
      {"mem=8192,api=19", DeviceLevel::Low},   {"mem=8192,api=18", DeviceLevel::Low},
      {"mem=8192,api=20", DeviceLevel::High},  {"mem=8192,api=28", DeviceLevel::High},
  };
  for (const Row& r : rows) {
    engine::ResetWorld();
    Device(r.facts);
    EXPECT_EQ(DeviceTool::MemoryLevel(), r.want) << r.facts;
  }
  // Without an Android runtime no API level counts as low.
  engine::ResetWorld();
  Device("mem=4096");
  EXPECT_FALSE(DeviceTool::IsLowAndroidLevel());
}

TEST_F(DeviceToolTest, KeepResolutionSetsTheKeptSizeWhenEitherSideDiffers) {
  struct Case {
    int keptW, keptH, screenW, screenH, wantW, wantH;
  };
  const Case cases[] = {
      {0, 0, 800, 600, 800, 600},            // nothing kept
      {1280, 0, 800, 600, 800, 600},         // one side below 1
      {1280, 720, 1280, 1080, 1280, 720},    // the width matches, the height does not
      {1280, 720, 1920, 720, 1280, 720},     // the height matches, the width does not
      {1280, 720, 1920, 1080, 1280, 720},
      {1280, 720, 1280, 720, 1280, 720},     // already shown
  };
  for (const auto& c : cases) {
    engine::Screen::SetResolution(c.screenW, c.screenH);
    DeviceTool::SetKeptResolution(c.keptW, c.keptH);
    DeviceTool::KeepResolution();
    EXPECT_EQ(engine::Screen::width(), c.wantW) << c.keptW << "x" << c.keptH << " on " << c.screenW;
    EXPECT_EQ(engine::Screen::height(), c.wantH) << c.keptW << "x" << c.keptH << " on " << c.screenW;
  }
}

// A script's scale: any number is held to the two ends; one of no number
// is refused with an error, and neither the kept size nor the screen changes.
TEST_F(DeviceToolTest, ScriptsScaleTheResolutionWithinItsEnds) {
  effects::InstallEffects();
  std::map<std::string, std::string> files;
  lua::State* lua = test_support::StartScripts(files);
  ASSERT_NE(lua, nullptr);
  const struct {
    const char* scale;
    int wantW, wantH;
  } rows[] = {{"-1e30", 800, 450}, {"-1/0", 800, 450}, {"1e30", 1920, 1080}, {"1/0", 1920, 1080}};
  for (const auto& r : rows) {
    DeviceTool::ResetForTests();
    engine::Screen::SetResolution(1920, 1080);
    ASSERT_TRUE(lua->DoString(std::string("DeviceTool.ResolutionScale(") + r.scale + ")")) << r.scale;
    EXPECT_EQ(engine::Screen::width(), r.wantW) << r.scale;
    EXPECT_EQ(engine::Screen::height(), r.wantH) << r.scale;
  }
  DeviceTool::ResetForTests();
  engine::Screen::SetResolution(1920, 1080);
  DeviceTool::ApplyGraphicLevel(2);  // keeps 1360 x 765
  ASSERT_TRUE(lua->DoString("OK, ERR = pcall(DeviceTool.ResolutionScale, 0/0) ERR = tostring(ERR)"));
  EXPECT_FALSE(lua->GetGlobal("OK").AsBool());
  EXPECT_NE(lua->GetGlobal("ERR").AsString().find("no number"), std::string::npos) << lua->GetGlobal("ERR").AsString();
  EXPECT_EQ(DeviceTool::KeptWidth(), 1360);
  EXPECT_EQ(engine::Screen::width(), 1360);
  EXPECT_EQ(engine::Screen::height(), 765);
}

// A design size a script set that scales to no size (the low end of the
// scale a side below 1 pixel, or past an int) is refused with an error line
// naming it: the size kept by the graphic level stays, and so does the
// screen. One the scale fits to a size is scaled to as ever.
TEST_F(DeviceToolTest, AScriptsDesignSizeThatScalesToNoSizeKeepsTheKeptResolution) {
  effects::InstallEffects();
  std::map<std::string, std::string> files;
  lua::State* lua = test_support::StartScripts(files);
  ASSERT_NE(lua, nullptr);
  const struct {
    const char* width;
    const char* height;
    bool refused;
    int wantW, wantH;
  } rows[] = {{"800", "-2147483648", true, 1360, 765}, {"800", "-450", true, 1360, 765},
              {"0", "0", true, 1360, 765},             {"-2147483648", "450", false, 800, 450},
              {"800", "0", false, 800, 450},           {"400", "225", false, 400, 225}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string("design ") + r.width + " x " + r.height);
    DeviceTool::ResetForTests();
    engine::Screen::SetResolution(1920, 1080);
    DeviceTool::ApplyGraphicLevel(2);  // keeps 1360 x 765
    engine::LogCapture log;
    ASSERT_TRUE(lua->DoString(std::string("DeviceTool.DevWidth = ") + r.width + " DeviceTool.DevHeight = " + r.height +
                              " DeviceTool.ResolutionScale(0)"));
    EXPECT_EQ(DeviceTool::KeptWidth(), r.wantW);
    EXPECT_EQ(DeviceTool::KeptHeight(), r.wantH);
    EXPECT_EQ(engine::Screen::width(), r.wantW);
    EXPECT_EQ(engine::Screen::height(), r.wantH);
    EXPECT_EQ(log.Count(engine::LogType::Error), r.refused ? 1u : 0u);
    if (r.refused) {
      EXPECT_TRUE(log.Contains(engine::LogType::Error, std::string("[DeviceTool] a design size of ") + r.width + " x " +
                                                           r.height + " scales to no size"));
    }
  }
}

TEST_F(DeviceToolTest, LogLines) {
  engine::Screen::SetResolution(2340, 1080);
  Device("mem=1536,api=28");
  engine::LogCapture log;
  DeviceTool::ApplyGraphicLevel(3);
  EXPECT_TRUE(log.Contains("RawResolution:(2340.0, 1080.0)"));
  EXPECT_TRUE(log.Contains("ResolutionScale:0"));
  EXPECT_TRUE(log.Contains("ResolutionScale:(976.0, 450.0)"));
  EXPECT_TRUE(log.Contains("[SetShaerLodLevel]100"));
  EXPECT_TRUE(log.Contains("[SetAntiAliasing]0"));
  EXPECT_TRUE(log.Contains("[DeviceTool]android version:28"));
  EXPECT_TRUE(log.Contains("[DeviceTool]DeviceLevel:Medium, memory:1536"));
  EXPECT_TRUE(log.Contains("[SetTextureQuality]1"));
  log.Clear();
  DeviceTool::SetShaerLodLevel(250);
  DeviceTool::SetAntiAliasing(0);
  DeviceTool::PowerSaveMode(true);
  EXPECT_TRUE(log.Contains("[SetShaerLodLevel]100"));
  EXPECT_TRUE(log.Contains("[SetAntiAliasing]0"));
  EXPECT_TRUE(log.Contains("[PowerSaveMode]30"));
  EXPECT_EQ(engine::Time::targetFrameRate(), 30);
}

TEST_F(DeviceToolTest, AFailedParseLeavesTheProfileWhole) {
  effects::DeviceProfile p = effects::DeviceProfile::FromSystem();
  std::string why;
  ASSERT_TRUE(p.Parse("mem=3000,api=27,model=Phone X", why));
  for (const char* bad : {"mem=2000,api=abc", "mem=0", "colour=red", "mem"}) {
    effects::DeviceProfile q = p;
    EXPECT_FALSE(q.Parse(bad, why)) << bad;
    EXPECT_EQ(q.memoryMB, 3000) << bad;
    EXPECT_EQ(q.apiLevel, 27) << bad;
    EXPECT_EQ(q.model, "Phone X") << bad;
  }
  p.Apply();
  EXPECT_EQ(engine::SystemInfo::systemMemorySize(), 3000);
  EXPECT_EQ(DeviceTool::DeviceModel(), "Phone X");
  EXPECT_EQ(engine::AndroidJNI::GetStaticIntField("android/os/Build$VERSION", "SDK_INT"), 27);
}

}  // namespace
