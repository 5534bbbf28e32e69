#include "core/game_manager.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <typeinfo>

#include "core/camera_rig.h"
#include "core/pools/pool_module.h"
#include "core/pools/timeline_module.h"
#include "core/services.h"
#include "core/timers/script_timer.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/objects/scene.h"
#include "engine/core/time.h"
#include "util/wordfilter/bad_word_filter_manager.h"

namespace core {

bool GameManager::initialize = false;
float GameManager::LoicFrameTime = 0.05f;
float GameManager::ExecuteFrameTime = 0.016666668f;
bool GameManager::isPaused = false;
float GameManager::timeScale = 1.0f;
bool GameManager::IsPrivacyOk = false;

namespace {
// Local date and time in milliseconds.
// The time away is measured on the monotonic clock: the device's clock may
// be set, or its time zone change (a summer-time switch, a flight), while
// the app is away, and the difference of two local readings would then take
// a short trip for a long one (the player sent back through the update
// check) or a long one for none.
double NowSeconds() { return engine::Clock::Get().Monotonic(); }

std::string Decimal(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::shared_ptr<GameModule> OrIdle(std::shared_ptr<GameModule> m) {
  // A layer that is not wired yet: a module that does nothing keeps the
  // name and its place in the order.
  return m ? m : std::make_shared<GameModule>();
}

IResourceManager* Resources() {
  IAssetLayer* assets = GetLayers().assets;
  return assets ? assets->Resources() : nullptr;
}

constexpr float kLogicStep = 0.016666668f;
// The shortest logic step the clocks run: a frame of 1/60 s then runs some
// 170 steps on each clock. A shorter one counts the frame down in as many
// steps as its length allows (some 17 million a frame at 1e-9 s, every one
// a call of each module), and the frame never seems to end.
constexpr float kSmallestStep = 0.0001f;

// Whether a clock's time holds one more logic step. A step below the
// smallest one (a script's ExecuteFrameTime far below a frame, set before the
// frame or from inside one of its steps) is reset to 1/60 s, as a
// non-positive one is; so is one too short to lower that time, when 1/60 s
// can lower it. Time that no such step can lower (an endless or enormous time
// scale) is dropped and the step kept, and so is no number at all (an endless
// scale over a frame of no time). Either would otherwise keep the frame in its
// loop for good, or the clock stopped. `dropping` holds whether the clock's time is being dropped:
// that is told once as it starts and once as it ends, not at every frame.
bool StepDue(float& acc, const char* clock, bool& dropping) {
  if (GameManager::ExecuteFrameTime > 0.0f && GameManager::ExecuteFrameTime < kSmallestStep) {
    engine::Debug::LogError(
        "==========> ExecuteFrameTime is too short to count the frame's time down; reset to 1/60 s (a logic step "
        "takes 0.1 ms or more)");
    GameManager::ExecuteFrameTime = kLogicStep;
  }
  if (std::isnan(acc)) {
    acc = 0.0f;
    return false;
  }
  if (!(acc >= GameManager::ExecuteFrameTime)) {
    if (dropping) engine::Debug::Log(std::string("==========> the ") + clock + " clock's time is stepped again");
    dropping = false;
    return false;
  }
  if (acc - GameManager::ExecuteFrameTime < acc) return true;
  if (GameManager::ExecuteFrameTime < kLogicStep && acc - kLogicStep < acc) {
    engine::Debug::LogError("==========> ExecuteFrameTime is too short to count the frame's time down; reset to 1/60 s");
    GameManager::ExecuteFrameTime = kLogicStep;
    return StepDue(acc, clock, dropping);
  }
  if (!dropping)
    engine::Debug::LogError(std::string("==========> the ") + clock + " clock's time cannot be stepped; dropped");
  dropping = true;
  acc = 0.0f;
  return false;
}
}  // namespace

void GameManager::ResetStaticsForTests() {
  initialize = false;
  LoicFrameTime = 0.05f;
  ExecuteFrameTime = 0.016666668f;
  isPaused = false;
  timeScale = 1.0f;
  IsPrivacyOk = false;
}

GameManager::GameManager() : pauseTime_(NowSeconds()) { modules_.reserve(8); }

GameManager::~GameManager() = default;

void GameManager::Awake() {
  engine::Debug::Log("===========> GameManager Awake");
  RegisterModules();
}

void GameManager::RegisterModules() {
  const Layers& l = GetLayers();
  AddGameModule("PoolModule", std::make_shared<PoolModule>());
  AddGameModule("MessageManager", OrIdle(l.net ? l.net->MessageModule() : nullptr));
  AddGameModule("RoleController", OrIdle(l.login ? l.login->RoleModule() : nullptr));
  AddGameModule("CameraModule", OrIdle(l.camera ? l.camera->CreateCameraModule() : nullptr));
  AddGameModule("TimelineModule", std::make_shared<TimelineModule>());
  AddGameModule("ScalableScriptTimer", std::make_shared<ScalableScriptTimer>());
  AddGameModule("NormalScriptTimer", std::make_shared<NormalScriptTimer>());
}

void GameManager::AddGameModule(std::string_view name, std::shared_ptr<GameModule> module) {
  for (auto& [n, m] : modules_) {
    if (n == name) {
      m = std::move(module);
      return;
    }
  }
  modules_.emplace_back(std::string(name), std::move(module));
}

GameModule* GameManager::FindGameModule(std::string_view name) const {
  for (const auto& [n, m] : modules_) {
    if (n == name) return m.get();
  }
  return nullptr;
}

GameModule& GameManager::GetGameModule(std::string_view name) const {
  GameModule* m = FindGameModule(name);
  if (!m) throw UnknownModule("GameManager.GetGameModule: no game module named \"" + std::string(name) + "\"");
  return *m;
}

std::int32_t GameManager::GetLogicFrame() const {
  return dynamic_cast<NormalScriptTimer&>(GetGameModule("NormalScriptTimer")).GetLogicFrame();
}

std::int32_t GameManager::GetBattleLogicFrame() const {
  return dynamic_cast<ScalableScriptTimer&>(GetGameModule("ScalableScriptTimer")).GetBattleLogicFrame();
}

void GameManager::SetTimeScale(float scale) {
  timeScale = scale;
  engine::Time::SetTimeScale(scale);
}

template <class F>
void GameManager::Each(F&& f) {
  // Index walk: the table is filled once at creation and never changes while walked.
  for (std::size_t i = 0; i < modules_.size(); ++i) {
    if (GameModule* m = modules_[i].second.get()) f(*m);
  }
}

void GameManager::StepModules(float unscaledDt, float engineTimeScale) {
  unscaledTimeAcc_ += unscaledDt;
  // ExecuteFrameTime is read again at every test, so a script's change applies at once.
  while (StepDue(unscaledTimeAcc_, "unscaled", unscaledDropping_)) {
    ++unscaledLogicFrame_;
    unscaledTimeAcc_ -= ExecuteFrameTime;
    const std::uint64_t f = unscaledLogicFrame_;
    Each([f](GameModule& m) { m.OnUnscaledFixedUpdate(f); });
  }
  scaledTimeAcc_ += unscaledDt * engineTimeScale;
  while (StepDue(scaledTimeAcc_, "scaled", scaledDropping_)) {
    ++scaledLogicFrame_;
    scaledTimeAcc_ -= ExecuteFrameTime;
    const std::uint64_t f = scaledLogicFrame_;
    Each([f](GameModule& m) { m.OnScaledFixedUpdate(f); });
  }
  Each([](GameModule& m) { m.OnUpdate(); });
  HandleSdkRequests();
}

void GameManager::HandleSdkRequests() {
  if (isPaused) return;  // handled on the first frame after resume
  ISdkLayer* sdk = GetLayers().sdk;
  if (!sdk) return;
  auto logoutIfInGame = [] {
    if (ILoginLayer* login = GetLayers().login; login && login->IsInGame()) login->Logout();
  };
  if (sdk->LogoutSucceeded()) {
    sdk->Initialize();
    logoutIfInGame();
  }
  if (sdk->AccountSwitchRequested()) {
    sdk->ClearAccountSwitch();
    logoutIfInGame();
  }
}

void GameManager::Tick(float unscaledDt, float engineTimeScale) {
  // A non-positive step would never leave the loop; keep the last good one.
  if (!(ExecuteFrameTime > 0.0f)) {
    engine::Debug::LogError("==========> ExecuteFrameTime must stay above 0; reset to 1/60 s");
    ExecuteFrameTime = 0.016666668f;
  }
  // An endless one is never reached: no logic step would come again on
  // either clock (no timeline frame, no script time point), and nothing
  // would say why.
  if (std::isinf(ExecuteFrameTime)) {
    engine::Debug::LogError("==========> ExecuteFrameTime must be a length the clocks can reach; reset to 1/60 s");
    ExecuteFrameTime = 0.016666668f;
  }
  try {
    StepModules(unscaledDt, engineTimeScale);
  } catch (const std::exception& e) {
    // A failing module call ends this frame's step; the next frame starts over.
    engine::Debug::LogError(std::string("==========> GameManager frame step failed: ") + e.what());
  }
}

// On a phone the first frame after a return from the background lasts the
// whole time away. The logic clocks leave that time out (the engine's
// foreground time, which leaves out no more of it than the frame's own
// length): caught up, it would run every script time point, timeline and
// fixed step of the hour away in that one frame. A long frame with no pause
// around it still counts in full.
void GameManager::Update() { Tick(engine::Time::foregroundDeltaTime(), engine::Time::timeScale()); }

void GameManager::LateUpdate() {
  try {
    Each([](GameModule& m) { m.OnLateUpdate(); });
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("==========> GameManager late step failed: ") + e.what());
  }
}

void GameManager::Start() {
  IResourceManager* rm = Resources();
  if (rm && rm->ResourceLoadOk()) {
    try {
      StartScripts();
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string("==========> StartScripts failed: ") + e.what());
    }
  }
  try {
    Each([](GameModule& m) { m.OnStart(); });
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("==========> GameManager start failed: ") + e.what());
  }
}

void GameManager::OnApplicationQuit() {
  try {
    Each([](GameModule& m) { m.Close(); });
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("==========> GameManager quit step failed: ") + e.what());
  }
}

void GameManager::Init() {
  engine::Object::DontDestroyOnLoad(gameObject());
  if (IUiLayer* ui = GetLayers().ui) ui->ApplyTweenDefaults();
  if (IResourceManager* rm = Resources()) {
    engine::Ref<GameManager> self(this);
    rm->LoadResource([self] {
      if (self) self->OnResourceLoaded();
    });
  }
  engine::Screen::SetSleepTimeout(engine::SleepTimeout::NeverSleep);
  engine::Time::SetTargetFrameRate(60);
}

void GameManager::OnResourceLoaded() { StartRoutine(StartScriptsNextFrame()); }

engine::Routine GameManager::StartScriptsNextFrame() {
  co_await engine::NextFrame{};
  try {
    StartScripts();
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("==========> StartScripts failed: ") + e.what());
  }
}

void GameManager::StartScripts() {
  if (initialize) return;
  const Layers& l = GetLayers();
  if (l.ui) l.ui->CreateWaitingOverlay();
  if (l.launch && l.launch->IsIOSSPMode() && l.ui) l.ui->SetWaitingOverlayForceSilent(true);
  ILuaManager* lua = CachedLuaManager();
  if (!lua) {
    engine::Debug::LogError("==========> StartScripts: no \"LuaManager\" registered; scripts not started");
    return;
  }
  // A script error in any step ends the start before `initialize` is set, so
  // the next trigger runs the whole sequence again with a new state.
  auto failed = [](std::string_view step) {
    engine::Debug::LogError("==========> StartScripts failed at " + std::string(step) +
                            "; the scripts start again at the next trigger");
  };
  if (!lua->InitStart()) return failed("InitStart");
  // The filter's tables come through the asset layer's source; before it is
  // wired there is nothing to build the filter from.
  if (util::BadWordFilterManager::HasTableSource()) (void)util::BadWordFilterManager::Instance().Initialize();
  for (std::string_view file : {"PreLoad", "Base/Game_C"})
    if (!lua->DoFile(file)) return failed(file);
  lua->CallMethod("Game", "OnInitOK");
  if (!lua->DoFile("Base/EventManager")) return failed("Base/EventManager");
  initialize = true;
}

void GameManager::OnApplicationPause(bool paused) {
  engine::Debug::Log(std::string("==========> OnApplicationPause ") + (paused ? "True" : "False"));
  isPaused = paused;
  // The time away runs from the pause that began it to the resume that ends
  // it. A device may repeat either notification: a second pause does not
  // move the start, and a resume that ends no pause (a second one, or one a
  // platform view sends as it closes) counts no time away, or ten minutes of
  // play since the last trip would send the player to the update check.
  const bool wasAway = away_;
  away_ = paused;
  if (paused) {
    if (!wasAway) pauseTime_ = NowSeconds();
    return;
  }
  if (IEffectsLayer* effects = GetLayers().effects) effects->KeepResolution();
  const double delta = wasAway ? NowSeconds() - pauseTime_ : 0.0;
  const std::string scene = engine::SceneManager::GetActiveScene().name();
  if (scene != "Scenes_Launcher" && delta >= 600.0) {
    if (ILoginLayer* login = GetLayers().login) login->JumpToCheckUpdate();
    engine::Debug::Log("==========> LoginManager.Instance.JumpToCheckUpdate()");
  }
  engine::Debug::Log("==========> delta " + Decimal(delta) + ", scene.name " + scene);
}

void GameManager::OnDestroy() {
  if (ILuaManager* lua = CachedLuaManager()) lua->Close();
  engine::Debug::Log("~GameManager was destroyed");
}

engine::Routine GameManager::Reset(std::function<bool()> stopWaiting) {
  engine::Ref<GameManager> self(this);
  // Read again at every use: a layer may be registered while the routine waits.
  const Layers& l = GetLayers();
  auto loading = [&l, &stopWaiting] {
    return l.assets && l.assets->IsLoadingBundle() && !(stopWaiting && stopWaiting());
  };
  // Phase 1: scene-level presentation and the scripts' own state.
  if (auto* rig = dynamic_cast<ICameraRig*>(FindGameModule("CameraModule"))) rig->ResetModule();
  if (l.ui) l.ui->ReleaseScreenSwitches();
  while (loading()) {
    co_await engine::NextFrame{};
    if (!self) co_return;
  }
  if (ILuaManager* lua = CachedLuaManager()) lua->CallMethod("Game", "Clear");
  if (l.config) l.config->ClearLanguage();
  if (l.ui) l.ui->CloseFade();
  while (loading()) {
    co_await engine::NextFrame{};
    if (!self) co_return;
  }
  if (l.script) l.script->ClearPanels();
  co_await engine::NextFrame{};
  if (!self) co_return;
  // Phase 2: bundles, script time points, resource tables.
  if (l.assets) l.assets->ResetBundles();
  if (auto* t = dynamic_cast<ScriptTimer*>(FindGameModule("ScalableScriptTimer"))) t->Reset();
  if (auto* t = dynamic_cast<ScriptTimer*>(FindGameModule("NormalScriptTimer"))) t->Reset();
  if (l.assets) l.assets->ResetResourceTables();
  co_await engine::NextFrame{};
  if (!self) co_return;
  // Phase 3: the script state, and what its scene scheduler still holds.
  if (ILuaManager* lua = CachedLuaManager()) lua->Close();
  if (l.scenes) l.scenes->ReleaseScriptScenes();
  co_await engine::NextFrame{};
  if (!self) co_return;
  // Phase 4: class-wide state; the next Init starts a new script state.
  util::BadWordFilterManager::Instance().Release();
  initialize = false;
  // The game's time scale goes with the game whose scripts set it: a pause
  // (0) kept would stop every scaled wait of the launcher and the login
  // screen, a faster game would hurry them.
  SetTimeScale(1.0f);
  if (l.config) l.config->ResetLauncherTexts();
  if (l.scenes) l.scenes->SetFirstEnterHome(true);
}

void GameManager::CheckIAPConn(std::function<void()> onDone) {
  if (!onDone) return;
  ILaunchLayer* launch = GetLayers().launch;
  if (!launch) {
    engine::Debug::LogWarning("==========> CheckIAPConn: the launcher's check is not available");
    return;
  }
  StartRoutine(launch->CheckAppState([cb = std::move(onDone)] { cb(); }));
}

void GameManager::CheckFunctionState(std::string name, std::function<void(bool)> onDone) {
  if (!onDone) return;
  ILaunchLayer* launch = GetLayers().launch;
  if (!launch) {
    engine::Debug::LogWarning("==========> CheckFunctionState: the launcher's check is not available");
    return;
  }
  StartRoutine(launch->CheckFunctionState(std::move(name), [cb = std::move(onDone)](bool ok) { cb(ok); }));
}

namespace {
// The game manager's statics.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "core::GameManager", engine::reset_rank::kCore, [] { GameManager::ResetStaticsForTests(); }};
}  // namespace

}  // namespace core
