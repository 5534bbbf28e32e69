// The frame-rate and memory profiler on chosen frame times and heap figures.
#include "effects/scene/zq_profiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

#include "effects/install.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/profiler.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "support/script_files.h"

namespace {

using effects::ZQProfiler;

class ProfilerTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetWorld(); }
  void TearDown() override { engine::ResetWorld(); }
  ZQProfiler* Make() { return engine::GameObject::Create("Profiler")->AddComponent<ZQProfiler>(); }
};

TEST_F(ProfilerTest, FrameRates) {
  ZQProfiler* p = Make();
  EXPECT_TRUE(engine::Profiler::enabled());
  int calls = 0;
  p->RefreshAction = [&] { ++calls; };
  EXPECT_FLOAT_EQ(p->FPS(), 0.0f);
  // A steady 64 frames a second (a step binary fractions hold exactly): one refresh a second.
  for (int i = 0; i < 128; ++i) p->Step(1.0f / 64.0f);
  EXPECT_EQ(calls, 2);
  EXPECT_FLOAT_EQ(p->FPS(), 64.0f);
  // A frame longer than the interval: its own rate at once.
  p->Step(1.5f);
  EXPECT_EQ(calls, 3);
  EXPECT_NEAR(p->FPS(), 1.0f / 1.5f, 1e-5f);
  // An interval of 0: every frame refreshes.
  p->RefreshInterval = 0.0f;
  p->Step(0.05f);
  p->Step(0.05f);
  EXPECT_EQ(calls, 5);
  EXPECT_NEAR(p->FPS(), 20.0f, 1e-3f);
  // Without a callback the rate is still computed.
  p->RefreshAction = nullptr;
  p->Step(0.025f);
  EXPECT_NEAR(p->FPS(), 40.0f, 1e-3f);
  p->SetEnabled(false);
  EXPECT_FALSE(engine::Profiler::enabled());
}

TEST_F(ProfilerTest, MemoryFiguresInMegabytes) {
  engine::Profiler::SetNativeHeapSource([] { return engine::Profiler::Heap{3 * 1048576 + 524288, 8 * 1048576}; });
  engine::Profiler::SetManagedHeapSource([] { return engine::Profiler::Heap{1048576 / 4, 2 * 1048576}; });
  EXPECT_FLOAT_EQ(ZQProfiler::TotalUsedMemory(), 3.5f);
  EXPECT_FLOAT_EQ(ZQProfiler::TotalAllocMemory(), 8.0f);
  EXPECT_FLOAT_EQ(ZQProfiler::ManagedUsedMemory(), 0.25f);
  EXPECT_FLOAT_EQ(ZQProfiler::ManagedAllocMemory(), 2.0f);
  engine::Profiler::SetNativeHeapSource(nullptr);
  EXPECT_GT(ZQProfiler::TotalUsedMemory(), 0.0f);  // the process heap's own figure
}

// Scripts set RefreshAction to a function, read the same function back and
// clear it with nil; the profiler calls what they set at each refresh.
TEST_F(ProfilerTest, ScriptsReadAndWriteTheRefreshAction) {
  effects::InstallEffects();
  std::map<std::string, std::string> files;
  lua::State* lua = test_support::StartScripts(files);
  ASSERT_NE(lua, nullptr);
  ZQProfiler* p = Make();
  lua->SetGlobal("P", p);
  ASSERT_TRUE(lua->DoString(R"(
    CALLS = 0
    BEFORE = P.RefreshAction == nil
    ACTION = function() CALLS = CALLS + 1 end
    P.RefreshAction = ACTION
    SAME = rawequal(P.RefreshAction, ACTION)
  )", "set"));
  EXPECT_TRUE(lua->GetGlobal("BEFORE").AsBool());
  EXPECT_TRUE(lua->GetGlobal("SAME").AsBool());
  p->RefreshInterval = 0.0f;
  p->Step(0.05f);
  EXPECT_EQ(lua->GetGlobal("CALLS").AsNumber(), 1.0);
  ASSERT_TRUE(lua->DoString(R"(
    P.RefreshAction = nil
    CLEARED = P.RefreshAction == nil
  )", "clear"));
  EXPECT_TRUE(lua->GetGlobal("CLEARED").AsBool());
  EXPECT_FALSE(p->RefreshAction);
  p->Step(0.05f);
  EXPECT_EQ(lua->GetGlobal("CALLS").AsNumber(), 1.0);
}

// A refresh action that sets the next one and then runs the script stack
// out: the line logged for it says so without naming the action it put in
// its place, and the next refresh calls that one.
TEST_F(ProfilerTest, ARefreshActionThatReplacesItselfAndRunsTheStackOutIsReportedAndReplaced) {
  effects::InstallEffects();
  std::map<std::string, std::string> files;
  lua::State* lua = test_support::StartScripts(files);
  ASSERT_NE(lua, nullptr);
  ZQProfiler* p = Make();
  lua->SetGlobal("P", p);
  ASSERT_TRUE(lua->DoString("local function deeper(n) return 1 + deeper(n + 1) end\n"
                            "CALLS = 0\n"
                            "P.RefreshAction = function()\n"
                            "  P.RefreshAction = function() CALLS = CALLS + 1 end\n"
                            "  deeper(1)\n"
                            "end\n",
                            "set"));
  p->RefreshInterval = 0.0f;
  {
    engine::LogCapture log;
    p->Step(0.05f);
    ASSERT_EQ(log.Count(engine::LogType::Error), 1u);
    const std::string line = log.lines()[0].text;
    EXPECT_NE(line.find("stack overflow"), std::string::npos) << line;
    EXPECT_EQ(line.find("[string \"set\"]:4"), std::string::npos) << line;
  }
  EXPECT_EQ(lua->GetGlobal("CALLS").AsNumber(), 0.0);
  EXPECT_EQ(lua_gettop(lua->L()), lua::kHandlerSlot);
  p->Step(0.05f);
  EXPECT_EQ(lua->GetGlobal("CALLS").AsNumber(), 1.0);
}

// A script that sets the interval to no number (0/0 from a division it got
// wrong) gets the rate of each frame meanwhile; once it sets the interval
// right again the profiler counts over it as before, its sum no number no more.
TEST_F(ProfilerTest, AnIntervalOfNoNumberLeavesNoTraceOnceSetRight) {
  effects::InstallEffects();
  std::map<std::string, std::string> files;
  lua::State* lua = test_support::StartScripts(files);
  ASSERT_NE(lua, nullptr);
  ZQProfiler* p = Make();
  lua->SetGlobal("P", p);
  int calls = 0;
  p->RefreshAction = [&] { ++calls; };
  ASSERT_TRUE(lua->DoString("P.RefreshInterval = 0/0", "no number"));
  for (int i = 0; i < 4; ++i) engine::Engine::Get().Step(1.0f / 64.0f);
  EXPECT_FLOAT_EQ(p->FPS(), 64.0f);
  ASSERT_TRUE(lua->DoString("P.RefreshInterval = 1", "one second"));
  calls = 0;
  for (int i = 0; i < 128; ++i) engine::Engine::Get().Step(1.0f / 64.0f);
  EXPECT_EQ(calls, 2);
  EXPECT_FLOAT_EQ(p->FPS(), 64.0f);
}

// A script that counts over a long interval and then asks for a shorter one
// (a panel that shows the rate once a second after a quiet spell): the time
// counted over the long interval gives one rate, then the profiler counts
// over the new interval, not a refresh at every frame with a rate of a
// fraction of a frame a second.
TEST_F(ProfilerTest, AShorterIntervalFromAScriptCountsOverItAtOnce) {
  struct Row {
    const char* longer;  // the interval the script set first
    int frames;          // frames of 1/64 s counted over it
  };
  const Row rows[] = {{"10", 576}, {"1000", 640}, {"math.huge", 960}};
  effects::InstallEffects();
  std::map<std::string, std::string> files;
  lua::State* lua = test_support::StartScripts(files);
  ASSERT_NE(lua, nullptr);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.longer);
    ZQProfiler* p = Make();
    lua->SetGlobal("P", p);
    int calls = 0;
    float slowest = 64.0f;  // the least rate a refresh showed
    p->RefreshAction = [&] {
      ++calls;
      slowest = std::min(slowest, p->FPS());
    };
    ASSERT_TRUE(lua->DoString(std::string("P.RefreshInterval = ") + r.longer, "longer"));
    for (int i = 0; i < r.frames; ++i) engine::Engine::Get().Step(1.0f / 64.0f);
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(lua->DoString("P.RefreshInterval = 1", "one second"));
    // The first frame ends the long count; then one refresh a second.
    for (int i = 0; i < 129; ++i) engine::Engine::Get().Step(1.0f / 64.0f);
    EXPECT_EQ(calls, 3);
    EXPECT_FLOAT_EQ(slowest, 64.0f);
    EXPECT_FLOAT_EQ(p->FPS(), 64.0f);
    engine::Object::DestroyImmediate(p->gameObject());
  }
}

// The memory figures as a script reads them, for heaps past 4 GB (a device
// with much memory): each is its whole size in megabytes.
TEST_F(ProfilerTest, ScriptsReadMemoryFiguresPastFourGigabytesWhole) {
  struct Row {
    const char* figure;          // the script's name for it
    std::int64_t used, reserved; // the native heap's bytes
    std::int64_t managedUsed, managedSize;
    double megabytes;            // what the script reads
  };
  constexpr std::int64_t kMb = 1048576;
  const Row rows[] = {
      {"TotalUsedMemory", 5 * 1024 * kMb, 6 * 1024 * kMb, 0, 0, 5 * 1024.0},
      {"TotalAllocMemory", 5 * 1024 * kMb, 6 * 1024 * kMb, 0, 0, 6 * 1024.0},
      {"TotalUsedMemory", 4 * 1024 * kMb, 4 * 1024 * kMb, 0, 0, 4 * 1024.0},
      {"TotalAllocMemory", 3 * kMb, 4 * 1024 * kMb + kMb / 2, 0, 0, 4 * 1024.0 + 0.5},
      {"ManagedUsedMemory", 0, 0, 4 * 1024 * kMb + 7 * kMb, 9 * 1024 * kMb, 4 * 1024.0 + 7},
      {"ManagedAllocMemory", 0, 0, 4 * 1024 * kMb + 7 * kMb, 9 * 1024 * kMb, 9 * 1024.0},
  };
  effects::InstallEffects();
  std::map<std::string, std::string> files;
  lua::State* lua = test_support::StartScripts(files);
  ASSERT_NE(lua, nullptr);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.figure);
    engine::Profiler::SetNativeHeapSource([r] { return engine::Profiler::Heap{r.used, r.reserved}; });
    engine::Profiler::SetManagedHeapSource([r] { return engine::Profiler::Heap{r.managedUsed, r.managedSize}; });
    ASSERT_TRUE(lua->DoString(std::string("FIGURE = ZQProfiler.") + r.figure, "read"));
    EXPECT_DOUBLE_EQ(lua->GetGlobal("FIGURE").AsNumber(), r.megabytes);
  }
  engine::Profiler::SetNativeHeapSource(nullptr);
  engine::Profiler::SetManagedHeapSource(nullptr);
}

}  // namespace
