// The game manager's fixed-step loop over its modules.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "engine/core/clock.h"
#include "core/pools/pool_module.h"

namespace core::testing {
namespace {

struct Recorder : GameModule {
  std::vector<std::uint64_t> unscaled, scaled;
  int updates = 0, lates = 0, starts = 0, closes = 0;
  std::vector<std::string>* order = nullptr;
  std::string tag;
  bool throwOnUnscaled = false;
  void OnUnscaledFixedUpdate(std::uint64_t f) override {
    if (throwOnUnscaled && f == 2) throw std::runtime_error("module failed");
    unscaled.push_back(f);
  }
  void OnScaledFixedUpdate(std::uint64_t f) override { scaled.push_back(f); }
  void OnUpdate() override {
    ++updates;
    if (order) order->push_back(tag + ".update");
  }
  void OnLateUpdate() override { ++lates; }
  void OnStart() override {
    ++starts;
    if (order) order->push_back(tag + ".start");
  }
  void Close() override { ++closes; }
};

using LoopTest = CoreTest;

TEST_F(LoopTest, RegistersTheSevenModulesInOrderAndLogsItsCreation) {
  engine::LogCapture log;
  GameManager* gm = MakeGameManager();
  EXPECT_TRUE(log.Contains(engine::LogType::Log, "===========> GameManager Awake"));
  const std::vector<std::string> want = {"PoolModule",     "MessageManager",      "RoleController",   "CameraModule",
                                         "TimelineModule", "ScalableScriptTimer", "NormalScriptTimer"};
  ASSERT_EQ(gm->ModuleCount(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(gm->ModuleNameAt(i), want[i]);
  EXPECT_NE(dynamic_cast<PoolModule*>(&gm->GetGameModule("PoolModule")), nullptr);
  EXPECT_THROW(gm->GetGameModule("NoSuchModule"), UnknownModule);
  EXPECT_EQ(gm->FindGameModule("NoSuchModule"), nullptr);
}

// Frames of chosen durations on both clocks, with the steps each clock must
// run and the carry it must keep (32-bit float arithmetic).
struct LoopCase {
  const char* name;
  std::vector<float> frames;
  float timeScale;
  float step;  // ExecuteFrameTime
  std::uint64_t unscaledSteps;
  std::uint64_t scaledSteps;
  float unscaledCarry;  // < 0: not checked
};

TEST_F(LoopTest, EdgeCasesOfTheTwoClocks) {
  const std::vector<float> second(1, 1.0f);
  std::vector<float> sixty(60, 1.0f / 60.0f);
  std::vector<float> fifty(20, 0.05f);  // one second at 20 steps a second
  const LoopCase cases[] = {
      {"one exact step", {0.016666668f}, 1.0f, 0.016666668f, 1, 1, 0.0f},
      {"short frame runs none", {0.016f}, 1.0f, 0.016666668f, 0, 0, 0.016f},
      {"two short frames run one", {0.016f, 0.016f}, 1.0f, 0.016666668f, 1, 1, 0.015333334f},
      {"50 ms runs two, not three", {0.05f}, 1.0f, 0.016666668f, 2, 2, 0.016666664f},
      {"50 ms then the third step", {0.05f, 0.001f}, 1.0f, 0.016666668f, 3, 3, -1.0f},
      {"1 s stall", second, 1.0f, 0.016666668f, 60, 60, -1.0f},
      {"time scale 0 stops the scaled clock", sixty, 0.0f, 0.016666668f, 60, 0, -1.0f},
      {"time scale 2 runs it twice as fast", sixty, 2.0f, 0.016666668f, 60, 120, -1.0f},
      {"script-changed step of 50 ms", fifty, 1.0f, 0.05f, 20, 20, -1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Clean();
    GameManager* gm = MakeGameManager();
    auto rec = std::make_shared<Recorder>();
    gm->AddGameModule("Recorder", rec);
    GameManager::ExecuteFrameTime = c.step;
    for (float dt : c.frames) gm->Tick(dt, c.timeScale);
    EXPECT_EQ(gm->unscaledLogicFrame(), c.unscaledSteps);
    EXPECT_NEAR(static_cast<double>(gm->scaledLogicFrame()), static_cast<double>(c.scaledSteps), 1.0);
    ASSERT_EQ(rec->unscaled.size(), c.unscaledSteps);
    for (std::size_t i = 0; i < rec->unscaled.size(); ++i) EXPECT_EQ(rec->unscaled[i], i + 1);  // consecutive
    EXPECT_EQ(rec->updates, static_cast<int>(c.frames.size()));
    if (c.unscaledCarry >= 0.0f) {
      EXPECT_FLOAT_EQ(gm->unscaledTimeAcc(), c.unscaledCarry);
    }
  }
}

TEST_F(LoopTest, AStallRunsEveryStepBeforeThePerFrameCallsAndUnscaledBeforeScaled) {
  GameManager* gm = MakeGameManager();
  std::vector<std::string> order;
  struct Tracer : GameModule {
    std::vector<std::string>* o;
    void OnUnscaledFixedUpdate(std::uint64_t) override { o->push_back("u"); }
    void OnScaledFixedUpdate(std::uint64_t) override { o->push_back("s"); }
    void OnUpdate() override { o->push_back("f"); }
  };
  auto t = std::make_shared<Tracer>();
  t->o = &order;
  gm->AddGameModule("Tracer", t);
  gm->Tick(0.05f, 1.0f);
  EXPECT_EQ(order, (std::vector<std::string>{"u", "u", "s", "s", "f"}));
}

// A phone that sends the game to the background comes back in a frame that
// lasts the whole time away. That time runs no logic steps: a script's time
// point that registers itself again every second fires once a second after
// the return, not once for every second away, and a battle's timelines do
// not play the hour through in one frame. A long frame in the foreground
// still runs every step it missed.
TEST_F(LoopTest, TimeInTheBackgroundRunsNoLogicSteps) {
  engine::ManualClock clock;
  engine::ScopedClock use(clock);
  auto& e = engine::Engine::Get();
  GameManager* gm = MakeGameManager();
  auto rec = std::make_shared<Recorder>();
  gm->AddGameModule("Recorder", rec);
  int fired = 0;
  ScriptTimer::RegisterOnTimeCallback([gm, &fired](std::uint64_t, bool) {
    ++fired;
    RegisterNormalTimePoint(*gm, 20);  // again in one second
  });
  Frames(2);
  RegisterNormalTimePoint(*gm, 20);
  Frames(61);
  EXPECT_EQ(fired, 1);
  const struct {
    const char* name;
    double away;
  } cases[] = {{"a minute", 60.0}, {"an hour", 3600.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = fired;
    const std::size_t unscaled = rec->unscaled.size(), scaled = rec->scaled.size();
    e.SendApplicationPause(true);
    clock.Advance(c.away);
    e.SendApplicationPause(false);
    e.Step(static_cast<float>(c.away));  // the frame loop's next frame lasts the time away
    EXPECT_EQ(fired, before);
    EXPECT_LE(rec->unscaled.size(), unscaled + 1);
    EXPECT_LE(rec->scaled.size(), scaled + 1);
    Frames(61);  // back in the foreground the point keeps its pace
    EXPECT_EQ(fired, before + 1);
  }
  // A stall with no pause around it is still caught up in full.
  const std::size_t unscaled = rec->unscaled.size();
  e.Step(2.0f);
  EXPECT_GE(rec->unscaled.size(), unscaled + 119);
  ScriptTimer::RegisterOnTimeCallback(nullptr);
}

TEST_F(LoopTest, EveryKindOfCallVisitsTheModulesInRegistrationOrder) {
  GameManager* gm = MakeGameManager();
  std::vector<std::string> order;
  auto a = std::make_shared<Recorder>();
  auto b = std::make_shared<Recorder>();
  a->order = b->order = &order;
  a->tag = "a";
  b->tag = "b";
  gm->AddGameModule("A", a);
  gm->AddGameModule("B", b);
  gm->AddGameModule("A", a);  // a name already present keeps its place
  Frames(2);                  // Start runs in the first frame, then Update
  EXPECT_EQ(order, (std::vector<std::string>{"a.start", "b.start", "a.update", "b.update", "a.update", "b.update"}));
  EXPECT_EQ(a->lates, 2);
  engine::Engine::Get().SendApplicationQuit();
  EXPECT_EQ(a->closes, 1);
  EXPECT_EQ(b->closes, 1);
}

TEST_F(LoopTest, AFailingModuleEndsOnlyThatFramesStep) {
  engine::LogCapture log;
  GameManager* gm = MakeGameManager();
  auto bad = std::make_shared<Recorder>();
  bad->throwOnUnscaled = true;
  gm->AddGameModule("Bad", bad);
  gm->Tick(0.05f, 1.0f);  // fails at step 2, after step 1
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "module failed"));
  EXPECT_EQ(bad->updates, 0);
  EXPECT_TRUE(bad->scaled.empty());
  bad->throwOnUnscaled = false;
  gm->Tick(0.0f, 1.0f);  // the next frame starts over with the state left as it was
  EXPECT_EQ(bad->updates, 1);
  EXPECT_EQ(gm->unscaledLogicFrame(), 2u);
}

TEST_F(LoopTest, SdkLogoutWaitsForResumeAndAccountSwitchNeedsThePlayerInGame) {
  GameManager* gm = MakeGameManager();
  // The SDK's requests and the login layer's session, as the game manager sees them.
  struct Layers : ISdkLayer, ILoginLayer {
    bool logoutSucc = false, switchAcc = false, inGame = true;
    int logouts = 0, inits = 0;
    bool LogoutSucceeded() override { return logoutSucc; }
    bool AccountSwitchRequested() override { return switchAcc; }
    void ClearAccountSwitch() override { switchAcc = false; }
    void Initialize() override {
      ++inits;
      logoutSucc = switchAcc = false;
    }
    void Init() override {}
    bool IsInGame() override { return inGame; }
    void Logout() override { ++logouts; }
    void JumpToCheckUpdate() override {}
    std::shared_ptr<GameModule> RoleModule() override { return nullptr; }
  } layers;
  GetLayers().sdk = &layers;
  GetLayers().login = &layers;
  bool &logoutSucc = layers.logoutSucc, &switchAcc = layers.switchAcc, &inGame = layers.inGame;
  const int &logouts = layers.logouts, &inits = layers.inits;

  gm->OnApplicationPause(true);
  logoutSucc = true;
  gm->Tick(0.016f, 1.0f);
  EXPECT_EQ(logouts, 0);
  gm->OnApplicationPause(false);
  gm->Tick(0.016f, 1.0f);
  EXPECT_EQ(inits, 1);
  EXPECT_EQ(logouts, 1);
  gm->Tick(0.016f, 1.0f);
  EXPECT_EQ(logouts, 1);

  inGame = false;
  switchAcc = true;
  gm->Tick(0.016f, 1.0f);
  EXPECT_FALSE(switchAcc);
  EXPECT_EQ(logouts, 1);
}

TEST_F(LoopTest, TimeScaleIsStoredAndGivenToTheEngine) {
  GameManager* gm = MakeGameManager();
  gm->SetTimeScale(0.5f);
  EXPECT_FLOAT_EQ(gm->GetTimeScale(), 0.5f);
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.5f);
  engine::Time::SetTimeScale(2.0f);  // a timeline command changes the engine's scale directly
  EXPECT_FLOAT_EQ(gm->GetTimeScale(), 0.5f);
}

TEST_F(LoopTest, ScriptTimersCountOneTimerFramePerThreeLogicSteps) {
  GameManager* gm = MakeGameManager();
  gm->Tick(0.05f, 1.0f);
  EXPECT_EQ(gm->GetLogicFrame(), 0);
  gm->Tick(0.0001f, 1.0f);  // third step of both clocks
  EXPECT_EQ(gm->GetLogicFrame(), 1);
  EXPECT_EQ(gm->GetBattleLogicFrame(), 1);
  gm->Tick(1.0f, 0.0f);  // scaled clock stands still
  EXPECT_EQ(gm->GetLogicFrame(), 21);
  EXPECT_EQ(gm->GetBattleLogicFrame(), 1);
}

}  // namespace
}  // namespace core::testing
