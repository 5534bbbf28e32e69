// The game manager's start of the script layer, pause and resume, the reset
// routine and the remote checks.
#include <string>
#include <vector>

#include "core_fixture.h"
#include "core/base.h"
#include "core/camera_rig.h"
#include "core/names.h"
#include "engine/core/clock.h"
#include "engine/objects/scene.h"
#include "util/wordfilter/bad_word_filter_manager.h"

namespace core::testing {
namespace {

// Where Note writes; null turns recording off. It points at a member of the running test, so
// TearDown must clear it before that member goes away.
std::vector<std::string>* g_calls = nullptr;
// Whether the word filter was up at the previous Note. Comparing it with the present state reveals
// a release between two calls.
bool g_filterUp = false;

void Note(const std::string& what) {
  if (!g_calls) return;
  const std::string at = "@" + std::to_string(engine::Time::frameCount());
  // The game manager drops the word filter itself; the drop is noted before
  // the first call that follows it.
  const bool up = util::BadWordFilterManager::Instance().IsInitialized();
  // The stamp is the frame of the call that follows the release. A release with no later call is
  // never recorded.
  if (g_filterUp && !up) g_calls->push_back("badWord.Release" + at);
  g_filterUp = up;
  g_calls->push_back(what + at);
}

// The script-state manager as the script bridge provides it, recording calls.
struct ScriptManager : Manager, ILuaManager {
  bool failOnPreload = false;
  bool InitStart() override {
    Note("InitStart");
    return true;
  }
  void Close() override { Note("Close"); }
  bool DoFile(std::string_view f) override {
    // Throws before the Note, so a failed preload leaves no entry of its own in the record.
    if (failOnPreload && f == "PreLoad") throw std::runtime_error("PreLoad failed");
    Note("DoFile " + std::string(f));
    return true;
  }
  void DoString(std::string_view s) override { Note("DoString " + std::string(s)); }
  void CallMethod(std::string_view m, std::string_view f) override { Note(std::string(m) + "." + std::string(f)); }
};

// A resource manager whose loading ends when the test says so. Once loaded it calls back at once;
// until then it keeps the first callback and drops later ones, so repeated requests lead to one
// call.
struct ResourceLoad : IResourceManager {
  bool loaded = false;
  std::function<void()> pending;
  bool ResourceLoadOk() const override { return loaded; }
  void LoadResource(std::function<void()> cb) override {
    if (loaded) {
      cb();
    } else if (!pending) {
      pending = std::move(cb);
    }
  }
  void Finish() {
    loaded = true;
    // The callback is moved out and the slot emptied before the call, so a callback that asks for
    // resources again meets a settled state. The explicit null is needed because a moved-from
    // std::function has an unspecified value.
    auto cb = std::move(pending);
    pending = nullptr;
    if (cb) cb();
  }
};

// Keeps the field of view and its offset apart and adds them on reading: 60 with an offset of 5
// reads and saves as 65. LoadFov returns the saved sum without changing the current value.
struct Rig : GameModule, ICameraRig {
  int resets = 0;
  float fov = 60, offset = 0, saved = 0;
  engine::Vector3 parentOffset{0.0f};
  float Fov() const override { return fov; }
  void SetFov(float f) override { fov = f; }
  void SetFovOffset(float o) override { offset = o; }
  void SetParentPosOffset(const engine::Vector3& o) override { parentOffset = o; }
  void SaveFov() override { saved = fov + offset; }
  float LoadFov() const override { return saved; }
  void ResetModule() override {
    ++resets;
    Note("camera.ResetModule");
  }
  float CameraFieldOfView() override { return fov + offset; }
  engine::Transform* CameraTransform() override { return nullptr; }
};

// The layers above the core as the game manager meets them, noting each call.
struct UpperLayers : IAssetLayer, IUiLayer, IConfigLayer, IScriptLayer, IScenesLayer, ICameraLayer, ILoginLayer {
  ResourceLoad resources;
  // Shared with the game manager through CreateCameraModule, so a test can read the reset count
  // from the same module the manager drives.
  std::shared_ptr<Rig> rig = std::make_shared<Rig>();
  // While true, a bundle counts as loading, which holds the reset routine in its first phase.
  bool loading = false;
  bool firstEnterHome = false;
  int jumps = 0;

  IResourceManager* Resources() override { return &resources; }
  bool IsLoadingBundle() override { return loading; }
  void ResetBundles() override { Note("bundles.Reset"); }
  void ResetResourceTables() override { Note("resources.Reset"); }
  engine::GameObject* LoadPrefabSync(const std::string&, const std::string&) override { return nullptr; }
  void ReleaseBundle(const std::string&, const std::string&) override {}

  void CreateWaitingOverlay() override { Note("waiting.GetInstance"); }
  void SetWaitingOverlayForceSilent(bool) override {}
  void ReleaseScreenSwitches() override { Note("switchScreen.ReleaseAll"); }
  void CloseFade() override { Note("fade.Close"); }
  void ApplyTweenDefaults() override {}

  void ClearLanguage() override { Note("language.Clear"); }
  void ResetLauncherTexts() override { Note("stringConst.Reset"); }
  void ClearPanels() override { Note("panel.Clear"); }
  void SetFirstEnterHome(bool v) override {
    firstEnterHome = v;
    Note("home.first");
  }
  void ReleaseScriptScenes() override { Note("scenes.ReleaseScriptScenes"); }
  std::shared_ptr<GameModule> CreateCameraModule() override { return rig; }

  bool IsInGame() override { return false; }
  void Logout() override {}
  void JumpToCheckUpdate() override { ++jumps; }
  std::shared_ptr<GameModule> RoleModule() override { return nullptr; }

  // Puts this one object into seven slots of the layer table, each through its own interface. The
  // sdk and launch slots stay as they are; a test that needs one fills it itself.
  void Register() {
    auto& l = GetLayers();
    l.assets = this;
    l.ui = this;
    l.config = this;
    l.script = this;
    l.scenes = this;
    l.camera = this;
    l.login = this;
  }
};

class Life : public CoreTest {
 protected:
  // The base clean-up comes first, so that nothing it does is recorded and the layers are
  // registered in a fresh world. The script manager is in place before any test makes the game
  // manager.
  void SetUp() override {
    CoreTest::SetUp();
    g_calls = &calls;
    g_filterUp = false;
    layers.Register();
    // Empty word tables: the filter builds; reading them notes the build.
    util::BadWordFilterManager::SetTableSource([](const std::string& name) -> std::optional<std::string> {
      // Noted for one table name, so a build that reads several tables is recorded once.
      if (name == "normal/BadWords") Note("badWord.Initialize");
      return std::string("[]");
    });
    host = engine::GameObject::Create("GameManager");
    lua = AppFacade::Instance().AddManager<ScriptManager>("LuaManager");
  }
  void TearDown() override {
    // Recording stops first, because destroying the game manager in the base clean-up closes the
    // script state and would add a call. The filter is a singleton that outlives the test, so it
    // is released here as well.
    g_calls = nullptr;
    util::BadWordFilterManager::Instance().Release();
    util::BadWordFilterManager::SetTableSource({});
    CoreTest::TearDown();
  }
  // Creates no host object, unlike MakeGameManager, because SetUp already has one. A test that
  // changes the scene first must create a new host before calling this.
  GameManager* Make() { return AppFacade::Instance().AddManager<GameManager>("GameManager"); }

  std::vector<std::string> calls;
  UpperLayers layers;
  // This and the next member are short names for parts of layers. They are declared after it
  // because members are initialised in order of declaration.
  ResourceLoad& resources = layers.resources;
  std::shared_ptr<Rig>& rig = layers.rig;
  engine::GameObject* host = nullptr;
  ScriptManager* lua = nullptr;
};

const std::vector<std::string> kStartSequence = {"InitStart", "DoFile PreLoad", "DoFile Base/Game_C", "Game.OnInitOK",
                                                 "DoFile Base/EventManager"};

// Reduces the record to what the order checks compare: "DoFile PreLoad@12" becomes "DoFile
// PreLoad". The waiting overlay and the filter build are left out, so expected lists need not name
// them.
std::vector<std::string> Names(const std::vector<std::string>& calls) {
  std::vector<std::string> out;
  for (const auto& c : calls) {
    const auto at = c.rfind('@');
    const std::string n = c.substr(0, at);
    if (n != "waiting.GetInstance" && n != "badWord.Initialize") out.push_back(n);
  }
  return out;
}

TEST_F(Life, LoadedResourcesStartTheScriptsInTheFirstFrameAndLaterInitIsGuarded) {
  resources.loaded = true;
  Make();
  Frames(1);
  EXPECT_EQ(Names(calls), kStartSequence);
  EXPECT_TRUE(GameManager::initialize);
  calls.clear();
  auto* gm = AppFacade::Instance().GetManager<GameManager>("GameManager");
  // With the scripts already running, Init must do nothing. The two frames after it give a wrongly
  // started sequence time to show up.
  gm->Init();
  Frames(2);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(engine::Time::targetFrameRate(), 60);
  EXPECT_EQ(engine::Screen::sleepTimeout(), engine::SleepTimeout::NeverSleep);
}

TEST_F(Life, ScriptsStartOneFrameAfterTheResourcesReportLoaded) {
  GameManager* gm = Make();
  Frames(1);
  EXPECT_TRUE(calls.empty());
  // A second request while the first is still pending. The start sequence must nevertheless appear
  // once after the resources finish.
  gm->Init();
  Frames(2);
  EXPECT_TRUE(calls.empty());
  resources.Finish();  // reported during frame N's gap; scripts start at frame N+1
  // Finish runs its callback between frames and does not advance the count, so the first script
  // call must carry this number plus one.
  const int reported = engine::Time::frameCount();
  Frames(1);
  // Has to stop the test on failure, since front() on an empty vector is undefined.
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "waiting.GetInstance@" + std::to_string(reported + 1));
  EXPECT_EQ(Names(calls), kStartSequence);
}

// An exception in the start is logged as an error and leaves initialize false, so the next Init is
// not turned away. It begins again at InitStart and does not carry on from the file that failed.
TEST_F(Life, AFailedStartRunsCompletelyAgainAtTheNextTrigger) {
  engine::LogCapture log;
  lua->failOnPreload = true;
  resources.loaded = true;
  GameManager* gm = Make();
  Frames(1);
  EXPECT_FALSE(GameManager::initialize);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "PreLoad failed"));
  lua->failOnPreload = false;
  // Drops the InitStart of the failed attempt; otherwise it would appear twice in the comparison.
  calls.clear();
  gm->Init();
  Frames(2);
  EXPECT_EQ(Names(calls), kStartSequence);
  EXPECT_TRUE(GameManager::initialize);
}

TEST_F(Life, ReturnFromTheBackground) {
  engine::ManualClock clock;
  // Time passes only as the test advances the manual clock. The clock is declared first so that it
  // outlives the scope that installs it.
  engine::ScopedClock scoped(clock);
  int& jumps = layers.jumps;
  engine::SceneManager::RegisterScene("Scenes_Town", [] {});
  engine::SceneManager::RegisterScene("Scenes_Launcher", [] {});
  engine::SceneManager::LoadScene("Scenes_Town");
  Frames(1);
  host = engine::GameObject::Create("GameManager");
  GameManager* gm = Make();
  struct Case {
    double away;
    const char* scene;
    // The limit is inclusive: 599 seconds away cause no jump, 600 do. In the launcher scene even
    // 4000 seconds cause none.
    int jumps;
  } cases[] = {{599.0, "Scenes_Town", 0}, {600.0, "Scenes_Town", 1}, {4000.0, "Scenes_Launcher", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.away);
    if (engine::SceneManager::GetActiveScene().name() != c.scene) {
      // Carries the game manager over the scene change, since gm is used again right after it.
      engine::Object::DontDestroyOnLoad(gm->gameObject());
      engine::SceneManager::LoadScene(c.scene);
      Frames(1);
    }
    jumps = 0;
    engine::LogCapture log;
    gm->OnApplicationPause(true);
    EXPECT_TRUE(GameManager::isPaused);
    clock.Advance(c.away);
    gm->OnApplicationPause(false);
    EXPECT_EQ(jumps, c.jumps);
    // The log line must appear exactly when the jump is made, so it is checked in the cases
    // without a jump too.
    EXPECT_EQ(log.Contains("==========> LoginManager.Instance.JumpToCheckUpdate()"), c.jumps == 1);
    EXPECT_TRUE(log.Contains("==========> OnApplicationPause True"));
    EXPECT_TRUE(log.Contains("==========> OnApplicationPause False"));
    EXPECT_TRUE(log.Contains("==========> delta " + std::to_string(static_cast<int>(c.away)) + ", scene.name " +
                             c.scene));
  }
}

// The device's clock may be set, or its time zone change (a summer-time
// switch, a flight), while the app is away: the time away is what really
// passed, not the difference of the two local readings.
TEST_F(Life, TheTimeAwayIsWhatPassedWhateverTheDeviceClockDid) {
  engine::ManualClock clock;
  engine::ScopedClock scoped(clock);
  int& jumps = layers.jumps;
  // A scene other than the launcher, so that whether a jump follows depends on the time away
  // alone.
  engine::SceneManager::RegisterScene("Scenes_Town", [] {});
  engine::SceneManager::LoadScene("Scenes_Town");
  Frames(1);
  host = engine::GameObject::Create("GameManager");
  GameManager* gm = Make();
  struct Case {
    const char* what;
    double away;
    std::int64_t wallShift;  // ms the device clock is set on (or back) while away
    int offsetShift;         // s the local time zone moves while away
    int jumps;
  } cases[] = {
      {"summer time begins", 120.0, 0, 3600, 0},
      {"the clock is set a day on", 90.0, 86400000, 0, 0},
      {"the clock is set an hour back", 700.0, -3600000, 0, 1},
      {"the zone moves back", 650.0, 0, -7200, 1},
  };
  // Local readings would mislead in these cases: 120 s plus a 3600 s zone shift looks like 3720 s
  // and would jump, while 700 s less an hour looks like -2900 s and would not.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    jumps = 0;
    engine::LogCapture log;
    gm->OnApplicationPause(true);
    clock.Advance(c.away);
    // The shifts are added to the clock's current readings, which keeps the time that passed
    // separate from the change to the device's settings.
    clock.SetWallMillis(clock.WallMillis() + c.wallShift);
    clock.SetUtcOffset(clock.UtcOffsetSeconds() + c.offsetShift);
    gm->OnApplicationPause(false);
    EXPECT_EQ(jumps, c.jumps);
    EXPECT_TRUE(log.Contains("==========> delta " + std::to_string(static_cast<int>(c.away)) +
                             ", scene.name Scenes_Town"));
  }
}

// A resume that ends no pause counts no time away: the app never left.
TEST_F(Life, AResumeWithoutPauseCountsNoTimeAway) {
  engine::ManualClock clock;
  engine::ScopedClock scoped(clock);
  int& jumps = layers.jumps;
  GameManager* gm = Make();
  // Longer than the 600 seconds that trigger a jump, so counting from a start that was never
  // recorded would show up as a jump or a delta other than 0.
  clock.Advance(700.5);
  engine::LogCapture log;
  gm->OnApplicationPause(false);
  EXPECT_EQ(jumps, 0);
  EXPECT_TRUE(log.Contains("==========> delta 0, scene.name "));
}

// Runs a routine on a behaviour of its own, as the login flow does.
struct Runner : engine::Behaviour {};

TEST_F(Life, TheResetRoutineRunsFourPhasesAcrossFrames) {
  resources.loaded = true;
  bool& loading = layers.loading;
  // Set before the routine starts, so that its first phase has something to wait for.
  loading = true;
  const bool& firstEnterHome = layers.firstEnterHome;
  GameManager* gm = Make();
  Frames(1);
  ASSERT_TRUE(GameManager::initialize);
  auto& normal = dynamic_cast<ScriptTimer&>(gm->GetGameModule("NormalScriptTimer"));
  // A time point too far off to come due in the few frames run here. An empty timer at the end
  // therefore means that the reset cleared it.
  normal.Register(1000);
  calls.clear();

  auto* runner = engine::GameObject::Create("runner")->AddComponent<Runner>();
  const int f0 = engine::Time::frameCount();
  runner->StartRoutine(gm->Reset());
  Frames(3);  // a bundle load in progress keeps phase 1 waiting
  EXPECT_EQ(Names(calls), (std::vector<std::string>{"camera.ResetModule", "switchScreen.ReleaseAll"}));
  loading = false;
  // More frames than the four phases need at one frame each, so the whole record can be compared
  // afterwards.
  Frames(6);
  const std::vector<std::string> order = {"camera.ResetModule", "switchScreen.ReleaseAll", "Game.Clear",
                                          "language.Clear",     "fade.Close",              "panel.Clear",
                                          "bundles.Reset",      "resources.Reset",         "Close",
                                          "scenes.ReleaseScriptScenes",
                                          "badWord.Release",    "stringConst.Reset",       "home.first"};
  EXPECT_EQ(Names(calls), order);
  // Gives the frame of the first entry with exactly this name, or -1 if there is none. Matching
  // from the start and including the @ keeps "Close" from finding "fade.Close".
  auto frameOf = [&](const std::string& n) {
    for (const auto& c : calls)
      if (c.rfind(n + "@", 0) == 0) return std::stoi(c.substr(c.rfind('@') + 1));
    return -1;
  };
  const int p1 = frameOf("panel.Clear");
  // Three frames went by with the bundle still loading, so the end of the first phase must lie
  // beyond them. The later phases follow at one, two and three frames after it.
  EXPECT_GT(p1, f0 + 3);
  EXPECT_EQ(frameOf("bundles.Reset"), p1 + 1);
  EXPECT_EQ(frameOf("Close"), p1 + 2);
  EXPECT_EQ(frameOf("scenes.ReleaseScriptScenes"), p1 + 2);
  EXPECT_EQ(frameOf("badWord.Release"), p1 + 3);
  // The cleared flag is what lets the Init below start the scripts again.
  EXPECT_FALSE(GameManager::initialize);
  EXPECT_TRUE(firstEnterHome);
  EXPECT_EQ(normal.PendingCount(), 0u);
  EXPECT_EQ(rig->resets, 1);
  EXPECT_EQ(gm->ModuleCount(), 7u);  // the module table is untouched

  // The next Init starts a whole new script state.
  calls.clear();
  gm->Init();
  Frames(2);
  EXPECT_EQ(Names(calls), kStartSequence);
}

TEST_F(Life, RemoteChecksCallBackAndIgnoreAMissingFunction) {
  struct Launcher : ILaunchLayer {
    int started = 0;
    bool IsIOSSPMode() override { return false; }
    // The name is taken by value because the routine uses it after waiting a frame, when a
    // reference to the caller's string could be dangling.
    engine::Routine CheckFunctionState(std::string name, std::function<void(bool)> done) override {
      ++started;
      co_await engine::NextFrame{};
      done(name == "pay");
    }
    engine::Routine CheckAppState(std::function<void()> done) override {
      ++started;
      done();
      co_return;
    }
  } launcher;
  // Registered by this test itself, as the shared layers leave the launch slot alone.
  GetLayers().launch = &launcher;
  const int& started = launcher.started;
  GameManager* gm = Make();
  Frames(1);
  std::vector<bool> answers;
  int appChecks = 0;
  gm->CheckFunctionState("pay", [&](bool ok) { answers.push_back(ok); });
  gm->CheckFunctionState("pay", nullptr);
  gm->CheckIAPConn([&] { ++appChecks; });
  gm->CheckIAPConn(nullptr);
  // Four requests but two checks, as those without a function start nothing. The count is right
  // before any frame runs, so a check begins within the call itself.
  EXPECT_EQ(started, 2);
  // The function check answers one frame after it starts, so its result cannot be read earlier.
  Frames(2);
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_EQ(appChecks, 1);
}

TEST_F(Life, DestructionClosesTheScriptState) {
  engine::LogCapture log;
  GameManager* gm = Make();
  engine::Object::DestroyImmediate(gm);
  EXPECT_TRUE(log.Contains("~GameManager was destroyed"));
  // No frame has run and the resources are not loaded, so the scripts never started. The script
  // state is closed all the same, and nothing else is called.
  EXPECT_EQ(Names(calls), std::vector<std::string>{"Close"});
}

}  // namespace
}  // namespace core::testing
