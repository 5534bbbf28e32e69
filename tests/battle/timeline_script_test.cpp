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
    templates_["Skill_Now"] = TraceTimeline("Skill_Now", 0, {});
    templates_["Fx_Hit"] = {{"name", "Fx_Hit"}, {"components", {{{"type", "ParticleSystem"}}}}};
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

// A timeline of no length ends within its play, before the script can give
// it a completion function; the function it gives then belongs to no play,
// and the next play taken from the pool (its own or another's) must not
// end by calling it.
TEST_F(TimelineScriptTest, AnEndFunctionGivenAfterTheEndIsNotCalledByTheNextPlay) {
  ASSERT_TRUE(Run(R"(
    calls = {}
    function play(tag)
      local tl = KyrelBattleEngine.PlayTimeLine("Skill_Now", GameObject.Find("Bear"), GameObject.Find("Wolf"),
                                                PlayTimeLineMode.DEFAULT_MODE, false, CameraAnimMode.PLAY)
      ended = not tl:IsPlaying()
      tl.CompleteCallFunc = function() calls[#calls + 1] = tag end
      return tl
    end
    first = play("first")
  )"));
  EXPECT_TRUE(Bool("ended"));
  Frames(5);
  ASSERT_TRUE(Run(R"(second = play("second"))"));
  EXPECT_TRUE(Bool("second == first"));  // the same pooled instance
  Frames(5);
  ASSERT_TRUE(Run(R"(third = play("third"))"));
  Frames(5);
  EXPECT_EQ(Num("#calls"), 0) << Eval("tostring(calls[1])").AsString();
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

// Each play takes a use of the timeline's pool; one destroyed while it plays
// gives it back, so that the pool's owner can still free the pool. A pool
// cleared with the timeline out and made again under the same name (the
// callback plays the next skill, or a script does in the same frame) keeps
// the new play's use.
TEST_F(TimelineScriptTest, ATimelineDestroyedWhilePlayingGivesItsPoolUseBack) {
  core::GameObjectPool* pool = Pool("Skill_Trace");
  ASSERT_NE(pool, nullptr);
  const int held = pool->UseCount;
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(Run(R"(
      tl = KyrelBattleEngine.PlayTimeLine("Skill_Trace", GameObject.Find("Bear"), GameObject.Find("Wolf"),
                                          PlayTimeLineMode.DEFAULT_MODE, false, CameraAnimMode.PLAY)
    )"));
    Frames(2);
    ASSERT_TRUE(Run("GameObject.Destroy(tl.gameObject)"));
    Frames(2);
  }
  EXPECT_EQ(pool->UseCount, held) << "the plays destroyed while playing kept their uses of the pool";
  EXPECT_EQ(pool->GetActiveCount(), 0);

  const std::string play = R"(KyrelBattleEngine.PlayTimeLine("Skill_Trace", GameObject.Find("Bear"),
      GameObject.Find("Wolf"), PlayTimeLineMode.DEFAULT_MODE, false, CameraAnimMode.PLAY))";
  const std::vector<std::pair<std::string, std::function<void()>>> remakes = {
      {"the callback plays the next while the pool goes",
       [&] {
         ASSERT_TRUE(Run("tl.CompleteCallFunc = function() nextTl = " + play + " end"));
         assets::ResourceManager::ReleaseResource("Skill_Trace");
       }},
      {"destroyed, the pool cleared and the next played in one frame",
       [&] {
         ASSERT_TRUE(Run("GameObject.Destroy(tl.gameObject)"));
         assets::ResourceManager::ReleaseResource("Skill_Trace");
         ASSERT_TRUE(Run("nextTl = " + play));
       }},
  };
  for (const auto& remake : remakes) {
    SCOPED_TRACE(remake.first);
    ASSERT_TRUE(Run("nextTl = nil tl = " + play));
    Frames(2);
    remake.second();
    Frames(2);
    ASSERT_TRUE(Bool("nextTl ~= nil and nextTl:IsPlaying()"));
    core::GameObjectPool* remade = Pool("Skill_Trace");
    ASSERT_NE(remade, nullptr);
    EXPECT_EQ(remade->UseCount, 1) << "the gone play's use was taken from the pool made after it";
    ASSERT_TRUE(Run("nextTl:Stop()"));
    EXPECT_EQ(remade->UseCount, 0);
  }
}

// Each effect a script makes takes a use of its pool; one destroyed while
// it is out (by the script, or with the parent it stands under) gives it
// back, so that the pool's owner can still free the pool. A pool cleared
// with the effect out and made again under the same name keeps its own uses.
TEST_F(TimelineScriptTest, AnEffectDestroyedWhileOutGivesItsPoolUseBack) {
  ASSERT_TRUE(Run(R"(kept = KyrelBattleEngine.CreateEffect("Fx_Hit", nil, false, 0, false, nil))"));
  core::GameObjectPool* pool = Pool("Fx_Hit");
  ASSERT_NE(pool, nullptr);
  const int held = pool->UseCount;
  const std::vector<std::pair<std::string, std::string>> ways = {
      {"destroyed by the script",
       R"(local fx = KyrelBattleEngine.CreateEffect("Fx_Hit", nil, false, 0, false, nil)
          GameObject.Destroy(fx.gameObject))"},
      {"destroyed with its parent",
       R"(local parent = GameObject.New("FxParent")
          KyrelBattleEngine.CreateEffect("Fx_Hit", parent, true, 0, false, nil)
          GameObject.Destroy(parent))"},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.first);
    for (int i = 0; i < 50; ++i) {
      ASSERT_TRUE(Run(way.second));
      Frames(2);
    }
    EXPECT_EQ(pool->UseCount, held) << "the effects destroyed while out kept their uses of the pool";
    EXPECT_EQ(pool->GetActiveCount(), 1);
  }
  ASSERT_TRUE(Run("kept:Release()"));
  EXPECT_EQ(pool->UseCount, held - 1);

  // Out while its pool is cleared and made again: the new pool's use stays.
  ASSERT_TRUE(Run(R"(old = KyrelBattleEngine.CreateEffect("Fx_Hit", nil, false, 0, false, nil))"));
  Pools().Clear(false, "Fx_Hit");
  ASSERT_TRUE(Run(R"(kept = KyrelBattleEngine.CreateEffect("Fx_Hit", nil, false, 0, false, nil))"));
  core::GameObjectPool* remade = Pool("Fx_Hit");
  ASSERT_NE(remade, nullptr);
  ASSERT_EQ(remade->UseCount, 1);
  ASSERT_TRUE(Run("GameObject.Destroy(old.gameObject)"));
  Frames(2);
  EXPECT_EQ(remade->UseCount, 1) << "the gone effect's use was taken from the pool made after it";
  ASSERT_TRUE(Run("kept:Release()"));
  EXPECT_EQ(remade->UseCount, 0);
}

// An effect whose life time a script worked out below zero (an end that has
// passed) or as no number (0/0) has outlived it already: it goes back to its
// pool at the next frame, as one whose time ran out, and is not kept out of
// the pool for good. A life time of 0 still keeps it until it is released.
TEST_F(TimelineScriptTest, AnEffectWhoseLifeTimeIsBelowZeroOrNoNumberGoesBackToItsPool) {
  struct Case {
    const char* what;
    const char* call;
  };
  const std::vector<Case> cases = {
      {"a life time below zero", R"(fx = KyrelBattleEngine.CreateEffect("Fx_Hit", nil, false, -0.5, false, nil))"},
      {"a life time of no number", R"(fx = KyrelBattleEngine.CreateEffect("Fx_Hit", nil, false, 0/0, true, nil))"},
      {"far below zero", R"(fx = KyrelBattleEngine.CreateEffect("Fx_Hit", nil, false, -math.huge, false, nil))"},
      {"placed, below zero", R"(fx = KyrelBattleEngine.PlayEffectOnPosition("Fx_Hit", 1, 2, 3, -1))"},
      {"placed, of no number", R"(fx = KyrelBattleEngine.PlayEffectOnPosition("Fx_Hit", 1, 2, 3, 0/0))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    core::GameObjectPool* pool = Pool("Fx_Hit");
    ASSERT_NE(pool, nullptr);
    const int uses = pool->UseCount;
    ASSERT_TRUE(Run(c.call));
    ASSERT_EQ(pool->GetActiveCount(), 1);
    Frames(3);
    EXPECT_EQ(pool->GetActiveCount(), 0) << "the effect stayed out of its pool";
    EXPECT_EQ(pool->UseCount, uses);
    EXPECT_FALSE(Bool("fx.gameObject.activeSelf"));
  }
  ASSERT_TRUE(Run(R"(fx = KyrelBattleEngine.CreateEffect("Fx_Hit", nil, false, 0, false, nil))"));
  Frames(30);
  EXPECT_EQ(Pool("Fx_Hit")->GetActiveCount(), 1) << "an effect of life time 0 stays until released";
  ASSERT_TRUE(Run("fx:Release()"));
  EXPECT_EQ(Pool("Fx_Hit")->GetActiveCount(), 0);
}

// A skill played again at every end of its timeline (a looping animation,
// a turn flow that always plays the next): the battle's clear stops it, and
// the play the stop starts goes with the pools the clear empties next. That
// one's end starts a play again while the pools are being cleared: it stands
// on a pool made again under the name, and goes back to it at its end.
TEST_F(TimelineScriptTest, ATimelinePlayedAgainWhileTheBattleClearsItsPoolsKeepsPlaying) {
  const std::string play = R"(KyrelBattleEngine.PlayTimeLine("Skill_Trace", GameObject.Find("Bear"),
      GameObject.Find("Wolf"), PlayTimeLineMode.DEFAULT_MODE, false, CameraAnimMode.PLAY))";
  for (int loops : {1, 2}) {
    SCOPED_TRACE(std::to_string(loops) + " playing again");
    ASSERT_TRUE(Run("done = 0 counted = function() done = done + 1 end "
                    "again = function() done = done + 1 nextTl = " + play + " nextTl.CompleteCallFunc = onEnd end "
                    "onEnd = again"));
    for (int i = 0; i < loops; ++i) ASSERT_TRUE(Run("tl = " + play + " tl.CompleteCallFunc = onEnd"));
    Frames(2);
    ASSERT_TRUE(Run("KyrelBattleEngine.Clear()"));
    // Each loop: stopped, then its next destroyed with the pools.
    EXPECT_EQ(Num("done"), 2 * loops);
    ASSERT_TRUE(Bool("nextTl ~= nil and nextTl:IsPlaying()"));
    core::GameObjectPool* remade = Pool("Skill_Trace");
    ASSERT_NE(remade, nullptr) << "the play stands on no pool the battle holds";
    EXPECT_EQ(remade->GetActiveCount(), loops);
    // Each play ends once and hands over to one more, which ends with no next.
    ASSERT_TRUE(Run("onEnd = counted"));
    Frames(60);
    EXPECT_EQ(Num("done"), 3 * loops);
    EXPECT_EQ(remade, Pool("Skill_Trace"));
    EXPECT_EQ(remade->GetActiveCount(), loops);
    Frames(60);
    EXPECT_EQ(Num("done"), 4 * loops);
    EXPECT_EQ(remade->GetActiveCount(), 0) << "an ended play stayed out of its pool";
    ASSERT_TRUE(Run("KyrelBattleEngine.Clear()"));
    Frames(2);
  }
}

// The end that the clear's destruction brings calls the battle's clear again
// (the script ends the battle when its skill ends): the inner clear finds
// the pools the outer one is emptying gone from the table already, and
// gives back no bundle a second time.
TEST_F(TimelineScriptTest, ATimelineEndThatClearsTheBattleAgainWhileItClears) {
  const std::string play = R"(KyrelBattleEngine.PlayTimeLine("Skill_Trace", GameObject.Find("Bear"),
      GameObject.Find("Wolf"), PlayTimeLineMode.DEFAULT_MODE, false, CameraAnimMode.PLAY))";
  ASSERT_TRUE(Run("done = 0 onEnd = function() done = done + 1 if done == 1 then nextTl = " + play +
                  " nextTl.CompleteCallFunc = onEnd else KyrelBattleEngine.Clear() end end "
                  "tl = " + play + " tl.CompleteCallFunc = onEnd"));
  Frames(2);
  engine::LogCapture log;
  ASSERT_TRUE(Run("KyrelBattleEngine.Clear()"));
  EXPECT_EQ(Num("done"), 2);
  EXPECT_EQ(Pool("Skill_Trace"), nullptr);
  // Each pool's bundle is given back once, by the clear that emptied it.
  EXPECT_FALSE(log.Contains("[RemoveDependecciesBy]no this dependencies by")) << "a bundle was given back twice";
  Frames(30);
  EXPECT_EQ(Num("done"), 2);
}

// The battle's release stops every timeline, and the end of one plays the
// next skill (the turn flow goes on): that play is not taken back with the
// rest while it plays, but plays to its end, calls back and goes back to its
// pool then, with its use of the pool.
TEST_F(TimelineScriptTest, ATimelinePlayedFromAnEndThatTheBattlesReleaseBringsPlaysToItsEnd) {
  const std::string play = R"(KyrelBattleEngine.PlayTimeLine("Skill_Trace", GameObject.Find("Bear"),
      GameObject.Find("Wolf"), PlayTimeLineMode.DEFAULT_MODE, false, CameraAnimMode.PLAY))";
  core::GameObjectPool* pool = Pool("Skill_Trace");
  ASSERT_NE(pool, nullptr);
  const int held = pool->UseCount;
  for (int loops : {1, 2}) {
    SCOPED_TRACE(std::to_string(loops) + " playing");
    ASSERT_TRUE(Run("done = 0 nexts = {} counted = function() done = done + 1 end "
                    "onEnd = function() done = done + 1 local n = " + play +
                    " n.CompleteCallFunc = counted nexts[#nexts + 1] = n end"));
    for (int i = 0; i < loops; ++i) ASSERT_TRUE(Run("local tl = " + play + " tl.CompleteCallFunc = onEnd"));
    Frames(2);
    ASSERT_TRUE(Run("KyrelBattleEngine.Release()"));
    EXPECT_EQ(Num("done"), loops);
    ASSERT_EQ(Num("#nexts"), loops);
    for (int i = 1; i <= loops; ++i)
      EXPECT_TRUE(Bool("nexts[" + std::to_string(i) + "]:IsPlaying()")) << "a play from an end was cut off";
    Frames(60);
    EXPECT_EQ(Num("done"), 2 * loops) << "a play from an end never ended, and its caller waits for good";
    for (int i = 1; i <= loops; ++i) EXPECT_FALSE(Bool("nexts[" + std::to_string(i) + "]:IsPlaying()"));
    EXPECT_EQ(pool->GetActiveCount(), 0);
    EXPECT_EQ(pool->UseCount, held) << "a play kept its use of the pool";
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
