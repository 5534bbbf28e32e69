// The game manager's two logic clocks under the values the scripts set on
// the booted client: a logic step too short to count a frame down, or a time
// scale whose time no step can count, still lets the frame end, and the
// clocks go on once the value is sound again; so does the engine's own
// scaled clock after a time scale a script sets through the binding, and
// its fixed clock after a fixed step a script sets there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "client_test_support.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "lua/state.h"
#include "script/lua_helper.h"
#include "script/lua_manager.h"

namespace {

using GameLoop = client_test::BootedClient;

struct LoopCase {
  const char* name;
  const char* script;
  const char* error;
  std::uint64_t unscaledSteps;  // in the three frames after the script
  std::uint64_t scaledSteps;
  float step;  // ExecuteFrameTime after them
};

TEST_F(GameLoop, ValuesNoStepCanCountDownStillEndTheFrame) {
  const LoopCase cases[] = {
      {"a step far below a frame", "GameManager.ExecuteFrameTime = 1e-10",
       "ExecuteFrameTime is too short to count the frame's time down; reset to 1/60 s", 3, 3, 0.016666668f},
      // Steps that do count a frame down, but in millions of steps (some
      // 17 million a frame at 1e-9 s): none runs below a tenth of a
      // millisecond, so neither does any frame in more than a few hundred.
      {"a step that would count a frame down in millions", "GameManager.ExecuteFrameTime = 1e-9",
       "ExecuteFrameTime is too short to count the frame's time down; reset to 1/60 s", 3, 3, 0.016666668f},
      {"a step of a microsecond", "GameManager.ExecuteFrameTime = 1e-6",
       "ExecuteFrameTime is too short to count the frame's time down; reset to 1/60 s", 3, 3, 0.016666668f},
      {"a step just below a tenth of a millisecond", "GameManager.ExecuteFrameTime = 0.00009",
       "ExecuteFrameTime is too short to count the frame's time down; reset to 1/60 s", 3, 3, 0.016666668f},
      // A step no clock's time ever reaches: both clocks would stand for good.
      {"an endless step", "GameManager.ExecuteFrameTime = 1 / 0",
       "ExecuteFrameTime must be a length the clocks can reach; reset to 1/60 s", 3, 3, 0.016666668f},
      // Set by a script called from inside a logic step (a time point's
      // callback): the rest of that frame's time is not counted in it either.
      {"a step set too short from a time point's callback",
       "ClientFramework.LuaHelper.RegesiterTimerCallBack(function() GameManager.ExecuteFrameTime = 1e-9 end)\n"
       "ClientFramework.LuaHelper.RegisterNormalTimePoint(0)",
       "ExecuteFrameTime is too short to count the frame's time down; reset to 1/60 s", 3, 3, 0.016666668f},
      {"an endless time scale", "gm:SetTimeScale(1 / 0)", "the scaled clock's time cannot be stepped; dropped", 3,
       0, 0.016666668f},
      {"an enormous time scale", "gm:SetTimeScale(1e30)", "the scaled clock's time cannot be stepped; dropped", 3,
       0, 0.016666668f},
      // The step is not what fails here: it stays as the script set it.
      {"an endless time scale with a step of the script's",
       "GameManager.ExecuteFrameTime = GameManager.ExecuteFrameTime / 2\ngm:SetTimeScale(1 / 0)",
       "the scaled clock's time cannot be stepped; dropped", 6, 0, 0.016666668f / 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetProcess();
    ASSERT_NO_FATAL_FAILURE(Boot());
    core::GameManager* gm = script::LuaHelper::GetGameManager();
    ASSERT_NE(gm, nullptr);
    lua::State* s = script::LuaManager::Find()->state();
    ASSERT_TRUE(s->DoString(std::string("gm = ClientFramework.LuaHelper.GetGameManager()\n") + c.script, "loop"));
    const std::uint64_t unscaled = gm->unscaledLogicFrame();
    const std::uint64_t scaled = gm->scaledLogicFrame();
    engine::LogCapture log;
    ASSERT_EQ(engine::Engine::Get().Run(3, 1.0f / 60.0f), 0);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, c.error));
    EXPECT_FLOAT_EQ(core::GameManager::ExecuteFrameTime, c.step);
    EXPECT_EQ(gm->unscaledLogicFrame() - unscaled, c.unscaledSteps);
    EXPECT_EQ(gm->scaledLogicFrame() - scaled, c.scaledSteps);
    // Back to a sound scale, the scaled clock steps again: nothing of the
    // uncountable time is left in it.
    ASSERT_TRUE(s->DoString("gm:SetTimeScale(1)", "loop"));
    const std::uint64_t before = gm->scaledLogicFrame();
    ASSERT_EQ(engine::Engine::Get().Run(3, 1.0f / 60.0f), 0);
    EXPECT_EQ(gm->scaledLogicFrame() - before, c.step < 0.01f ? 6u : 3u);
  }
}

// A time scale no clock can count, held over many frames, is told once as it
// starts (by the engine and by the game manager's scaled clock), and once
// more only when it starts again after a sound scale: not at every frame.
TEST_F(GameLoop, AnUncountableScaleIsToldOnceForAsLongAsItLasts) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  lua::State* s = script::LuaManager::Find()->state();
  ASSERT_TRUE(s->DoString("gm = ClientFramework.LuaHelper.GetGameManager()", "loop"));
  engine::LogCapture log;
  const auto count = [&log](const char* text) {
    return log.CountIf([text](const engine::LogCapture::Line& l) {
      return l.type == engine::LogType::Error && l.text.find(text) != std::string::npos;
    });
  };
  const char* const engineLine = "The frame's scaled time cannot be counted";
  const char* const clockLine = "the scaled clock's time cannot be stepped; dropped";
  for (std::size_t stretch = 1; stretch <= 2; ++stretch) {
    SCOPED_TRACE(stretch);
    ASSERT_TRUE(s->DoString("gm:SetTimeScale(1e30)", "loop"));
    ASSERT_EQ(engine::Engine::Get().Run(120, 1.0f / 60.0f), 0);
    EXPECT_EQ(count(engineLine), stretch);
    EXPECT_EQ(count(clockLine), stretch);
    ASSERT_TRUE(s->DoString("gm:SetTimeScale(1)", "loop"));
    ASSERT_EQ(engine::Engine::Get().Run(3, 1.0f / 60.0f), 0);
  }
  EXPECT_EQ(count("the unscaled clock's time"), 0u);
}

// A script that pauses or hurries the game through the engine's own time
// scale, with a value of no sound time (endless, enormous, no number), leaves
// the clocks as they were once it sets a sound scale again: the scaled time
// goes on from a finite value and the fixed steps run again.
TEST_F(GameLoop, AScaleOfNoSoundTimeLeavesTheClocksGoingAfterIt) {
  const struct {
    const char* scale;
    bool dropped;  // the engine tells that the frames' scaled time is dropped
  } cases[] = {{"1 / 0", true},  {"1e30", true}, {"3.0e38", true},
               {"0 / 0", false}, {"-1 / 0", false}, {"-5", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    ResetProcess();
    ASSERT_NO_FATAL_FAILURE(Boot());
    lua::State* s = script::LuaManager::Find()->state();
    ASSERT_TRUE(s->DoString(std::string("Time.timeScale = ") + c.scale, "scale"));
    {
      engine::LogCapture log;
      ASSERT_EQ(engine::Engine::Get().Run(3, 1.0f / 60.0f), 0);
      EXPECT_EQ(log.Contains(engine::LogType::Error, "The frame's scaled time cannot be counted"), c.dropped);
    }
    ASSERT_TRUE(s->DoString("Time.timeScale = 1\nT0, F0 = Time.time, Time.fixedTime", "scale"));
    ASSERT_EQ(engine::Engine::Get().Run(30, 1.0f / 60.0f), 0);
    ASSERT_TRUE(s->DoString("T1, F1 = Time.time, Time.fixedTime", "scale"));
    const double t0 = s->GetGlobal("T0").AsNumber(), t1 = s->GetGlobal("T1").AsNumber();
    const double f0 = s->GetGlobal("F0").AsNumber(), f1 = s->GetGlobal("F1").AsNumber();
    EXPECT_TRUE(std::isfinite(t1)) << t1;
    EXPECT_NEAR(t1 - t0, 0.5, 1e-3) << "half a second of frames at scale 1";
    EXPECT_NEAR(f1 - f0, 0.5, 0.03) << "the fixed steps of half a second";
  }
}

// A fixed step a script sets through the binding: one far too short to run
// (a frame of 1/60 s would run millions of steps) runs at the smallest step
// of a tenth of a millisecond, with a warning; one that is no length at all
// (zero, below zero, endless, no number) is refused and the step stays; the
// fixed clock counts the frames' time in whole steps of the step it runs.
TEST_F(GameLoop, AFixedStepFromAScriptRunsWithinTheSmallestStep) {
  const struct {
    const char* step;
    float runs;           // Time.fixedDeltaTime read back
    const char* warning;  // a part of the warning line, or none
  } cases[] = {{"0.02", 0.02f, nullptr},
               {"0.01", 0.01f, nullptr},
               {"0.0001", 0.0001f, nullptr},
               {"1e-9", 0.0001f, "below the smallest step"},
               {"1e-30", 0.0001f, "below the smallest step"},
               {"0", 0.02f, "refused"},
               {"-0.02", 0.02f, "refused"},
               {"1 / 0", 0.02f, "refused"},
               {"0 / 0", 0.02f, "refused"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    ResetProcess();
    ASSERT_NO_FATAL_FAILURE(Boot());
    lua::State* s = script::LuaManager::Find()->state();
    engine::LogCapture log;
    ASSERT_TRUE(s->DoString(std::string("Time.fixedDeltaTime = ") + c.step + "\nF0 = Time.fixedTime", "step"));
    EXPECT_EQ(log.Contains(engine::LogType::Warning, "Fixed step"), c.warning != nullptr);
    if (c.warning) {
      EXPECT_TRUE(log.Contains(engine::LogType::Warning, c.warning));
    }
    ASSERT_EQ(engine::Engine::Get().Run(30, 1.0f / 60.0f), 0);
    ASSERT_TRUE(s->DoString("F1, STEP = Time.fixedTime, Time.fixedDeltaTime", "step"));
    const double f0 = s->GetGlobal("F0").AsNumber(), f1 = s->GetGlobal("F1").AsNumber();
    EXPECT_FLOAT_EQ(static_cast<float>(s->GetGlobal("STEP").AsNumber()), c.runs);
    EXPECT_TRUE(std::isfinite(f1)) << f1;
    EXPECT_NEAR(f1 - f0, 0.5, c.runs + 1e-6) << "the fixed steps of half a second";
  }
}

}  // namespace
