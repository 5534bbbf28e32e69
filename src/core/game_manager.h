#pragma once
// The game manager ("GameManager"): the clock of the client's logic. Every
// frame it turns the elapsed time into fixed logic steps of ExecuteFrameTime
// on two clocks (unscaled, then scaled), numbered by 64-bit counters, and
// hands each step to every registered game module in registration order;
// then every module gets its per-frame call, after the scene's updates its
// late call. It starts the script layer once, follows pause and resume, runs
// the reset routine that takes the client back to the launcher, and offers
// the scripts two remote checks.
//
// Modules of higher layers (message manager, role controller, camera module)
// come from core::Services; where a layer is not wired a plain module holds
// its place, so the table always has its seven names in order.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base.h"
#include "core/game_module.h"
#include "engine/core/routine.h"

namespace core {

class PoolModule;
class TimelineModule;
class ScriptTimer;
class ScalableScriptTimer;
class NormalScriptTimer;

// Raised by GetGameModule for a name that is not in the table.
class UnknownModule : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

class GameManager : public Manager {
 public:
  // Class-wide state, published to the scripts.
  static bool initialize;         // the script layer has been started
  static float LoicFrameTime;     // 0.05, three logic steps
  static float ExecuteFrameTime;  // 0.016666668, one logic step; must stay above 0
  static bool isPaused;           // the application is in the background
  static float timeScale;         // as last set through SetTimeScale
  static bool IsPrivacyOk;        // set by the scripts

  GameManager();
  ~GameManager() override;

  // Engine entry points.
  void Awake() override;
  void Start() override;  // first-frame step
  void Update() override;
  void LateUpdate() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

  // A name already present keeps its place and gets the new module.
  void AddGameModule(std::string_view name, std::shared_ptr<GameModule> module);
  // The module under the name; UnknownModule for a name not in the table.
  GameModule& GetGameModule(std::string_view name) const;
  // The same, or null.
  GameModule* FindGameModule(std::string_view name) const;
  std::size_t ModuleCount() const { return modules_.size(); }
  const std::string& ModuleNameAt(std::size_t i) const { return modules_[i].first; }

  // Timer frames of the two script timers (a std::bad_cast when the entry is
  // not a script timer of the expected class).
  std::int32_t GetLogicFrame() const;
  std::int32_t GetBattleLogicFrame() const;
  void SetTimeScale(float scale);
  float GetTimeScale() const { return timeScale; }

  // Prepares the process for the game (called on every arrival at the login scene).
  void Init();
  // The reset routine: four frame-separated phases; run it to its end. Its
  // first phase waits for the bundle loads under way to end; once
  // `stopWaiting` (when given) answers true, it waits for them no longer and
  // goes on through its phases (the bundle module's reset drops them).
  engine::Routine Reset(std::function<bool()> stopWaiting = {});
  // Remote checks for the scripts: an empty callback (a missing or released
  // script function) does nothing.
  void CheckIAPConn(std::function<void()> onDone);
  void CheckFunctionState(std::string name, std::function<void(bool)> onDone);

  // The one-time start of the script layer (guarded by `initialize`).
  void StartScripts();
  void OnResourceLoaded();
  engine::Routine StartScriptsNextFrame();

  // The logic counters and accumulators (for diagnostics and tests).
  std::uint64_t unscaledLogicFrame() const { return unscaledLogicFrame_; }
  std::uint64_t scaledLogicFrame() const { return scaledLogicFrame_; }
  float unscaledTimeAcc() const { return unscaledTimeAcc_; }
  float scaledTimeAcc() const { return scaledTimeAcc_; }
  // The step of one frame with chosen durations (the engine's Update passes
  // the frame's unscaled duration and time scale).
  void Tick(float unscaledDt, float engineTimeScale);
  // Monotonic clock reading (s) of the pause that began the last time away,
  // or of construction.
  double pauseTime() const { return pauseTime_; }

  // Restores the class-wide values (tests).
  static void ResetStaticsForTests();

 private:
  void RegisterModules();
  void StepModules(float unscaledDt, float engineTimeScale);
  void HandleSdkRequests();
  template <class F>
  void Each(F&& f);

  std::vector<std::pair<std::string, std::shared_ptr<GameModule>>> modules_;
  double pauseTime_ = 0.0;
  // A pause has begun and no resume has ended it yet.
  bool away_ = false;
  std::uint64_t unscaledLogicFrame_ = 0;
  float unscaledTimeAcc_ = 0.0f;
  std::uint64_t scaledLogicFrame_ = 0;
  float scaledTimeAcc_ = 0.0f;
  // Whether each clock's time is being dropped (no step can count it).
  bool unscaledDropping_ = false;
  bool scaledDropping_ = false;
};

}  // namespace core
