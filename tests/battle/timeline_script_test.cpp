// The scripts' road to a timeline: a real script state started by the
// script state manager with the layers' binders, playing a packed timeline
// through KyrelBattleEngine.PlayTimeLine and hearing its end.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "lua/state.h"
#include "timeline_fixture.h"

namespace battle_test {
namespace {

class TimelineScriptTest : public TimelineFixture {
 protected:
  void SetUp() override {
    TimelineFixture::SetUp();
    templates_["Skill_Trace"] = TraceTimeline("Skill_Trace", 20, {{"A", 0.0f, 0.3f}});
    Boot();
    files_["Main.lua"] = "function Main() end\n";
    test_support::ServeScripts(files_);
    auto* lm = core::AppFacade::Instance().AddManager<script::LuaManager>("LuaManager");
    ASSERT_TRUE(lm->InitStart());
  }
  bool Run(const std::string& code) { return script::LuaManager::Find()->state()->DoString(code, "test"); }
  // The value of a script expression.
  lua::Value Eval(const std::string& expr) {
    lua::State& s = *script::LuaManager::Find()->state();
    EXPECT_TRUE(s.DoString("__probe = " + expr, "probe")) << expr;
    return s.GetGlobal("__probe");
  }
  double Num(const std::string& expr) { return Eval(expr).AsNumber(); }
  bool Bool(const std::string& expr) { return Eval(expr).AsBool(); }
  std::map<std::string, std::string> files_;
};

TEST_F(TimelineScriptTest, ScriptPlaysATimelineAndHearsItsEnd) {
  ASSERT_TRUE(Run(R"(
    done = 0
    local owner = GameObject.Find("Bear")
    local target = GameObject.Find("Wolf")
    tl = KyrelBattleEngine.PlayTimeLine("Skill_Trace", owner, target, PlayTimeLineMode.DEFAULT_MODE, false,
                                        CameraAnimMode.PLAY)
    local onDone = function() done = done + 1 end
    tl.CompleteCallFunc = onDone
    readBack = tl.CompleteCallFunc == onDone
    length = tl.Length
    persist = tl.PersistTime
    first = tl:GetCurrentFrame()
    playing = tl:IsPlaying()
    commands = #tl.TimeLines
    firstPlays = tl.TimeLines[1]:IsPlaying()
    firstName = tl.TimeLines[1].gameObject.name
  )"));
  // The command list, as the template lists it.
  EXPECT_EQ(Num("commands"), 1);
  EXPECT_TRUE(Bool("firstPlays"));
  EXPECT_EQ(Eval("firstName").AsString(), "A");
  EXPECT_TRUE(Bool("readBack"));  // a script reads back the function it set
  EXPECT_EQ(Num("length"), 20);
  EXPECT_NEAR(Num("persist"), 20.0 / 30.0, 1e-6);
  EXPECT_EQ(Num("first"), 1);
  EXPECT_TRUE(Bool("playing"));
  EXPECT_EQ(Num("tl.CameraMode"), 0);
  EXPECT_EQ(Num("KyrelCmtTimeLineCtrl.FRAME_RATE"), 30);
  Frames(60);
  EXPECT_EQ(Num("done"), 1);
  EXPECT_FALSE(Bool("tl:IsPlaying()"));
  EXPECT_EQ(Trace(), (std::vector<std::string>{"0 play A", "9 stop A"}));
}

// A battle's turn flow waits on the end of the timeline it played: a
// timeline that goes while it plays (its object destroyed, its template
// given back) ends there, and the script hears it once.
TEST_F(TimelineScriptTest, ATimelineThatGoesWhilePlayingStillCallsTheScriptBack) {
  const std::vector<std::pair<std::string, std::function<void()>>> ways = {
      {"destroyed by the script", [&] { EXPECT_TRUE(Run("GameObject.Destroy(tl.gameObject)")); }},
      {"its template given back", [] { assets::ResourceManager::ReleaseResource("Skill_Trace"); }},
  };
  for (const auto& way : ways) {
    ASSERT_TRUE(Run(R"(
      done = 0
      tl = KyrelBattleEngine.PlayTimeLine("Skill_Trace", GameObject.Find("Bear"), GameObject.Find("Wolf"),
                                          PlayTimeLineMode.DEFAULT_MODE, false, CameraAnimMode.PLAY)
      tl.CompleteCallFunc = function() done = done + 1 end
    )")) << way.first;
    Frames(4);
    way.second();
    Frames(4);
    EXPECT_EQ(Num("done"), 1) << way.first << ": the turn flow waits for good";
    Frames(60);
    EXPECT_EQ(Num("done"), 1) << way.first;
  }
}

TEST_F(TimelineScriptTest, ScriptPausesStopsAndClears) {
  ASSERT_TRUE(Run(R"(
    done = 0
    tl = KyrelBattleEngine.PlayTimeLine("Skill_Trace", GameObject.Find("Bear"), nil, PlayTimeLineMode.DUNGEON_MODE,
                                        false, CameraAnimMode.PLAY)
    tl.CompleteCallFunc = function() done = done + 1 end
    KyrelBattleEngine.Pause(true)
  )"));
  EXPECT_TRUE(KyrelBattleEngine::IsPause);
  Frames(20);
  EXPECT_EQ(Num("tl:GetCurrentFrame()"), 0);
  ASSERT_TRUE(Run("KyrelBattleEngine.Pause(false) KyrelBattleEngine.StopAllTimeLine()"));
  EXPECT_EQ(Num("done"), 1);
  // The stop of a script and the wrong mode.
  ASSERT_TRUE(Run(R"(
    tl = KyrelBattleEngine.PlayTimeLine("Skill_Trace", GameObject.Find("Bear"), nil, 0, false, 0)
    tl:Stop(true)
    stopped = not tl:IsPlaying()
  )"));
  EXPECT_TRUE(Bool("stopped"));
  EXPECT_FALSE(Run(R"(KyrelBattleEngine.PlayTimeLine("Skill_Trace", GameObject.Find("Bear"), nil, 7, false, 0))"));
  ASSERT_TRUE(Run("KyrelBattleEngine.Release() KyrelBattleEngine.Clear()"));
  EXPECT_EQ(Pool("Skill_Trace"), nullptr);
}

}  // namespace
}  // namespace battle_test
