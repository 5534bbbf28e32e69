#pragma once
// The frame loop. One process-wide Engine owns every game object and runs:
//   Step(dt): scene loads; the fixed steps the scaled time has reached (each:
//   the started behaviours' FixedUpdate, then the FixedUpdate hooks, at most
//   a third of a second's worth a frame); BeforeUpdate hooks; pending Starts; Updates (in
//   creation order); routines waiting for the next frame, seconds or a
//   predicate; AfterUpdate hooks; LateUpdates; AfterLateUpdate hooks; deferred
//   destruction; Render hooks (the cameras' draws); routines waiting for the
//   end of the frame; EndOfFrame hooks; destruction of what those destroyed.
// Run() steps until a quit is requested: in real time at the target frame
// rate (reading time only through Clock) or with a fixed frame duration.
// Steady-state frames allocate nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/async_operation.h"
#include "engine/objects/component.h"
#include "engine/objects/gameobject.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"
#include "engine/core/routine.h"
#include "engine/objects/scene.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"

namespace engine {

// Render comes after the AfterLateUpdate hooks (the layout pass) and before
// the routines waiting for the end of the frame: the cameras draw there.
// FixedUpdate hooks run in every fixed step, after the behaviours' FixedUpdate
// (the physics simulation steps there). BetweenFrames hooks run in Run only,
// before each frame and after the last, outside any frame: a quit asked for
// there ends the run with no frame's work after it.
enum class FramePhase { BeforeUpdate, AfterUpdate, AfterLateUpdate, Render, EndOfFrame, FixedUpdate, BetweenFrames };

class Engine {
 public:
  static Engine& Get();
  // Destroys every object at once (no OnDisable/OnDestroy: tests start
  // clean), drops pending loads, routines and delayed destroys, and zeroes
  // time and frame count; keeps scene builders, frame hooks and the component
  // registry (they are configuration, not content).
  static void Reset();

  void Step(float unscaledDt);
  // Steps until a quit is requested or maxFrames (when >= 0) frames ran.
  // fixedDt > 0 steps with that duration without waiting, except that a
  // frame lasts at least fixedDt of real time while a ServerWait is held;
  // otherwise each frame lasts the real time since the last, paced to the
  // target frame rate.
  // Delivers OnApplicationQuit when quitting; returns the exit code.
  int Run(int maxFrames = -1, float fixedDt = 0.0f);
  // How Run waits between frames (default: sleeps this thread). Tests plug a
  // function that advances their ManualClock.
  void SetSleeper(std::function<void(double seconds)> sleeper);

  void RequestQuit(int exitCode = 0);
  bool quitRequested() const noexcept { return quit_; }
  int exitCode() const noexcept { return exitCode_; }
  void ClearQuit() noexcept { quit_ = false; exitCode_ = 0; }

  void SendApplicationPause(bool paused);
  void SendApplicationQuit();
  // The end of the process's run: the behaviours are told the application
  // quits, as a quit tells them, unless they were told already (a run that
  // ended by its frame count, or a loop of the caller's own, was not).
  void EndRun();

  // Engine parts that are not behaviours (input dispatch, animation,
  // preference autosave) run here each frame. Returns an id for removal.
  int AddFrameHook(FramePhase phase, std::function<void()> fn);
  void RemoveFrameHook(int id);

  // Destroy of other engine objects (materials, textures...): a handler
  // returns true when it took the object. `immediate` tells which call it was.
  using DestroyHandler = std::function<bool(Object*, bool immediate)>;
  int AddDestroyHandler(DestroyHandler h);
  void RemoveDestroyHandler(int id);

  bool inFrame() const noexcept { return inFrame_; }
  std::size_t liveObjectCount() const noexcept;
  std::size_t runningRoutineCount() const noexcept;

  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  struct Impl;
  Impl& impl() noexcept { return *impl_; }

 private:
  Engine();
  ~Engine();
  bool inFrame_ = false;
  bool quit_ = false;
  int exitCode_ = 0;
  // OnApplicationQuit went out since the last reset.
  bool quitSent_ = false;
  std::unique_ptr<Impl> impl_;
};

// Removes its hook when it goes out of scope.
class ScopedFrameHook {
 public:
  ScopedFrameHook(FramePhase phase, std::function<void()> fn)
      : id_(Engine::Get().AddFrameHook(phase, std::move(fn))) {}
  ~ScopedFrameHook() { Engine::Get().RemoveFrameHook(id_); }
  ScopedFrameHook(const ScopedFrameHook&) = delete;
  ScopedFrameHook& operator=(const ScopedFrameHook&) = delete;

 private:
  int id_;
};

}  // namespace engine
