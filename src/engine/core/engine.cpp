#include "engine/core/engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/core/server_wait.h"
#include "engine/core/debug.h"
#include "engine/core/engine_impl.h"
#include "engine/objects/engine_access.h"
#include "engine/core/resets.h"

namespace engine {

void Engine::Impl::Collect() {
  for (GameObject* g : tombstoned) {
    if (!g->IsAlive()) continue;
    auto& cs = g->components_;
    cs.erase(std::remove(cs.begin(), cs.end(), nullptr), cs.end());
    g->hasTombstones_ = false;
  }
  tombstoned.clear();
  if (behavioursDirty) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < behaviours.size(); ++i) {
      if (!behaviours[i]) continue;
      behaviours[kept] = behaviours[i];
      phases[kept] = phases[i];
      slotSteps[kept] = slotSteps[i];
      behaviours[kept]->index_ = kept;
      ++kept;
    }
    behaviours.resize(kept);
    phases.resize(kept);
    slotSteps.resize(kept);
    behavioursDirty = false;
  }
  if (objectsDirty) {
    objects.erase(std::remove(objects.begin(), objects.end(), nullptr), objects.end());
    for (std::size_t i = 0; i < objects.size(); ++i) objects[i]->index_ = i;
    objectsDirty = false;
  }
  if (tasksDirty) {
    tasks.erase(std::remove(tasks.begin(), tasks.end(), nullptr), tasks.end());
    for (std::size_t i = 0; i < tasks.size(); ++i) tasks[i]->index = i;
    tasksDirty = false;
  }
  if (hooksDirty) {
    hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [](const auto& h) { return h->removed; }), hooks.end());
    loaded.erase(std::remove_if(loaded.begin(), loaded.end(), [](const auto& h) { return h->removed; }),
                 loaded.end());
    hooksDirty = false;
  }
  if (!deadComponents.empty() || !deadObjects.empty()) {
    // Destructors may destroy more; free in rounds until nothing is left.
    for (int round = 0; round < 8 && (!deadComponents.empty() || !deadObjects.empty()); ++round) {
      // Swapped rather than moved out: both pairs of lists keep their room.
      freeingComponents.swap(deadComponents);
      freeingObjects.swap(deadObjects);
      ++depth;
      freeingComponents.clear();
      freeingObjects.clear();
      --depth;
    }
  }
}

// Inlined into each pass: out of line, the compiler takes a function that
// only prefetches for one without effects and drops every call to it.
[[gnu::always_inline]] inline void Engine::Impl::FetchAhead(std::size_t i, std::uint8_t phase) const {
  // A few places ahead, so that the fetch has landed when the loop gets there.
  constexpr std::size_t kAhead = 16;
  const std::size_t j = i + kAhead;
  if (j >= behaviours.size() || !(phases[j] & phase)) return;
  // A slot-stepped update reads its table, not the behaviour.
  if (phase == detail::kHasUpdate && slotSteps[j]) return;
  if (const Behaviour* b = behaviours[j]) {
    // Its first lines (the engine's part and the base classes' state) and
    // its last two (what a class's step reads, kept at its end, and the most
    // derived class's own fields).
    const auto* p = reinterpret_cast<const char*>(b);
    const int lines = phases[j] >> detail::kPhaseLinesShift;
    __builtin_prefetch(p);
    __builtin_prefetch(p + 64);
    if (lines > 2) __builtin_prefetch(p + 64 * lines - 65);
    if (lines > 3) __builtin_prefetch(p + 64 * lines - 1);
  }
}

void Engine::Impl::RunHooks(FramePhase phase) {
  for (std::size_t i = 0; i < hooks.size(); ++i) {
    detail::FrameHook* h = hooks[i].get();
    if (h->removed || h->phase != phase) continue;
    Guard("a frame hook", nullptr, [h] { h->fn(); });
  }
}

void Engine::Impl::ResetAll() {
  for (auto& t : tasks) {
    if (t && t->owner) {
      t->owner->count_ = 0;  // runners outside the objects (plain owners) keep living
      t->owner = nullptr;
    }
    if (t && t->root) {
      auto root = t->root;
      t->root = {};
      t->stopped = true;
      root.destroy();
    }
  }
  tasks.clear();
  for (auto& o : objects) {
    if (!o) continue;
    for (auto& c : o->components_) {
      if (!c) continue;
      c->dying_ = true;
      Kill(c.get());
    }
    o->MarkDestroyedByEngine();
  }
  {
    auto objs = std::move(objects);
    objects.clear();
    objs.clear();
  }
  deadComponents.clear();
  deadObjects.clear();
  tombstoned.clear();
  behaviours.clear();
  phases.clear();
  slotSteps.clear();
  pendingStarts.clear();
  destroyQueue.clear();
  delayed.clear();
  loads.clear();
  loaded.clear();
  hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [](const auto& h) { return h->removed; }), hooks.end());
  objectsDirty = behavioursDirty = tasksDirty = hooksDirty = false;
  depth = 0;
  dt = udt = time = utime = 0.0;
  appPaused = false;
  pausedAt = awayPending = foregroundDt = foregroundTime = awayTotal = 0.0;
  fixedDt = 0.02;
  fixedBase = 0.0;
  fixedSteps = 0;
  inFixedStep = false;
  timeScale = 1.0f;
  scaledTimeDropped = false;
  frameCount = 0;
  detail::PublishFrameStamp(0, 0.0);
  targetFps = -1;
  endSerial = 0;
  realStartSet = false;
  sleepTimeout = SleepTimeout::SystemSetting;
  width = 1280;
  height = 720;
  dpi = 96.0f;
  ResetScenes();
}

double Engine::Impl::RealNow() {
  const double now = Clock::Get().Monotonic();
  if (!realStartSet) {
    realStartSet = true;
    realStart = now;
  }
  return now - realStart;
}

void Engine::Impl::AdvanceFixedClock() {
  // A step counts once the scaled time has reached it, within the rounding
  // of single-precision frame times (a frame of 0.02f reaches a 0.02 s step).
  const double due = std::floor((time - fixedBase) / fixedDt + 1e-6);
  if (due <= static_cast<double>(fixedSteps)) return;
  // A clock run past what a step count holds (a script's endless or enormous
  // time scale) has no step it could run: the fixed clock starts again from
  // where the time is, rather than counting steps out of range.
  if (!(due < 0x1p62)) {
    fixedBase = time;
    fixedSteps = 0;
    return;
  }
  // A long frame runs the steps of its last third of a second at most (the
  // rest are counted, not run), so one stall does not become a slower frame.
  const auto target = static_cast<std::int64_t>(due);
  const auto most = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(detail::kMaxFixedSpan / fixedDt)));
  if (target - fixedSteps > most) fixedSteps = target - most;
  while (fixedSteps < target) {
    ++fixedSteps;
    inFixedStep = true;
    for (std::size_t i = 0; i < behaviours.size(); ++i) {
      FetchAhead(i, detail::kHasFixedUpdate);
      if (!(phases[i] & detail::kHasFixedUpdate)) continue;
      Behaviour* b = behaviours[i];
      if (b && b->live_ && b->started_) Call(b, "FixedUpdate", [b] { b->FixedUpdate(); });
    }
    RunHooks(FramePhase::FixedUpdate);
    inFixedStep = false;
  }
}

Engine::Engine() : impl_(std::make_unique<Impl>()) {
  Application::SetQuitHandler([](int code) { Engine::Get().RequestQuit(code); });
}

Engine::~Engine() = default;

Engine& Engine::Get() {
  // Never destroyed: objects' destructors must not run after the log sink
  // and other statics are gone at process exit.
  static Engine* e = new Engine();
  return *e;
}

void Engine::Reset() {
  Engine& e = Get();
  if (e.inFrame_ || e.impl_->depth > 0) {
    // The objects whose code is running would be freed under it.
    Debug::LogError("Engine::Reset called from inside a frame or an engine callback; ignored");
    return;
  }
  e.impl_->ResetAll();
  e.inFrame_ = false;
  e.quit_ = false;
  e.exitCode_ = 0;
  e.quitSent_ = false;
}

void Engine::Step(float unscaledDt) {
  Impl& I = *impl_;
  if (inFrame_) {
    Debug::LogError("Engine::Step called from inside a frame; ignored");
    return;
  }
  if (!(unscaledDt >= 0.0f)) unscaledDt = 0.0f;
  inFrame_ = true;
  I.RealNow();
  ++I.frameCount;
  I.udt = unscaledDt;
  // No more of the time away than the frame's own length is left out.
  I.foregroundDt = std::max(0.0, I.udt - I.awayPending);
  I.awayPending = 0.0;
  I.foregroundTime += I.foregroundDt;
  I.dt = static_cast<double>(unscaledDt) * I.timeScale;
  // A frame's scaled time of no number, or one that carries the clock past
  // where a frame still counts (a script's endless or enormous time scale),
  // would leave the scaled time standing for good, or at no number, once the
  // scale is sound again: such a frame passes no scaled time. Told once for
  // each stretch of such frames, not at every frame of it.
  if (!(I.time + I.dt <= detail::kLatestScaledTime)) {
    if (!I.scaledTimeDropped)
      Debug::LogError("The frame's scaled time cannot be counted (time scale " + std::to_string(I.timeScale) +
                      "); dropped");
    I.scaledTimeDropped = true;
    I.dt = 0.0;
  } else if (I.scaledTimeDropped) {
    I.scaledTimeDropped = false;
    Debug::Log("The frame's scaled time is counted again (time scale " + std::to_string(I.timeScale) + ")");
  }
  I.time += I.dt;
  I.utime += I.udt;
  detail::PublishFrameStamp(I.frameCount, I.utime);

  I.ApplyLoads();
  I.AdvanceFixedClock();
  I.RunHooks(FramePhase::BeforeUpdate);

  for (std::size_t i = 0; i < I.pendingStarts.size(); ++i) {
    Behaviour* b = I.pendingStarts[i];
    if (!b) continue;
    b->startQueued_ = false;
    if (b->live_ && !b->started_) {
      b->started_ = true;
      I.SyncRunning(b);
      I.Call(b, "Start", [b] { b->Start(); });
    }
  }
  I.pendingStarts.clear();

  for (std::size_t i = 0; i < I.behaviours.size(); ++i) {
    I.FetchAhead(i, detail::kHasUpdate);
    const std::uint8_t phase = I.phases[i];
    if (!(phase & detail::kHasUpdate)) continue;
    if (const std::uint32_t slot = I.slotSteps[i]) {
      if (phase & detail::kRunning) I.CallSlot(i, slot);
      continue;
    }
    Behaviour* b = I.behaviours[i];
    if (b && b->live_ && b->started_) I.Call(b, "Update", [b] { b->Update(); });
  }
  I.RunRoutines();
  I.RunHooks(FramePhase::AfterUpdate);
  for (std::size_t i = 0; i < I.behaviours.size(); ++i) {
    I.FetchAhead(i, detail::kHasLateUpdate);
    if (!(I.phases[i] & detail::kHasLateUpdate)) continue;
    Behaviour* b = I.behaviours[i];
    if (b && b->live_ && b->started_) I.Call(b, "LateUpdate", [b] { b->LateUpdate(); });
  }
  I.RunHooks(FramePhase::AfterLateUpdate);
  // What the frame destroyed goes before the drawing and the end-of-frame
  // routines, so that nothing of it runs or shows after the frame that
  // destroyed it; a second pass takes what those destroyed in turn.
  I.RunDestruction();
  I.RunHooks(FramePhase::Render);
  I.RunEndOfFrameRoutines();
  I.RunHooks(FramePhase::EndOfFrame);
  I.RunDestruction();
  inFrame_ = false;
  I.Collect();
}

int Engine::Run(int maxFrames, float fixedDt) {
  const auto stop = [this] {
    impl_->RunHooks(FramePhase::BetweenFrames);
    if (!quit_ && Application::quitRequested()) RequestQuit(Application::exitCode());
    return quit_;
  };
  double last = Clock::Get().Monotonic();
  // Each check between frames runs the between-frames hooks once.
  bool stopped = false;
  for (int n = 0; (maxFrames < 0 || n < maxFrames) && !(stopped = stop()); ++n) {
    const int fps = impl_->targetFps > 0 ? impl_->targetFps : 60;
    const double period = 1.0 / fps;
    const double frameStart = Clock::Get().Monotonic();
    float dt = fixedDt;
    if (fixedDt <= 0.0f) dt = static_cast<float>(n == 0 ? period : frameStart - last);
    last = frameStart;
    Step(dt);
    // A fixed step runs flat out, except while the game waits for a server:
    // then a frame lasts its step, so that waiting costs frames at the rate
    // of real time however fast or loaded the machine is.
    const bool paced = fixedDt <= 0.0f || ServerWait::Pending() > 0;
    if (paced && !quit_) {
      const double remaining = frameStart + (fixedDt > 0.0f ? fixedDt : period) - Clock::Get().Monotonic();
      if (remaining > 0.0) {
        if (impl_->sleeper)
          impl_->sleeper(remaining);
        else
          std::this_thread::sleep_for(std::chrono::duration<double>(remaining));
      }
    }
  }
  if (stopped || stop()) SendApplicationQuit();
  return exitCode_;
}

void Engine::SetSleeper(std::function<void(double)> sleeper) { impl_->sleeper = std::move(sleeper); }

void Engine::RequestQuit(int exitCode) {
  if (quit_) return;
  quit_ = true;
  exitCode_ = exitCode;
}

void Engine::SendApplicationPause(bool paused) {
  Impl& I = *impl_;
  const double now = I.RealNow();
  if (paused && !I.appPaused) {
    I.appPaused = true;
    I.pausedAt = now;
  } else if (!paused && I.appPaused) {
    I.appPaused = false;
    const double away = std::max(0.0, now - I.pausedAt);
    I.awayPending += away;
    I.awayTotal += away;
  }
  for (std::size_t i = 0; i < I.behaviours.size(); ++i) {
    Behaviour* b = I.behaviours[i];
    if (b && b->live_) I.Call(b, "OnApplicationPause", [b, paused] { b->OnApplicationPause(paused); });
  }
  I.MaybeCollect(inFrame_);
}

void Engine::SendApplicationQuit() {
  Impl& I = *impl_;
  quitSent_ = true;
  for (std::size_t i = 0; i < I.behaviours.size(); ++i) {
    Behaviour* b = I.behaviours[i];
    if (b && b->live_) I.Call(b, "OnApplicationQuit", [b] { b->OnApplicationQuit(); });
  }
  I.MaybeCollect(inFrame_);
}

void Engine::EndRun() {
  if (!quitSent_) SendApplicationQuit();
}

int Engine::AddFrameHook(FramePhase phase, std::function<void()> fn) {
  auto h = std::make_unique<detail::FrameHook>();
  h->id = ++impl_->nextHookId;
  h->phase = phase;
  h->fn = std::move(fn);
  const int id = h->id;
  impl_->hooks.push_back(std::move(h));
  return id;
}

void Engine::RemoveFrameHook(int id) {
  for (auto& h : impl_->hooks)
    if (h->id == id) {
      h->removed = true;
      impl_->hooksDirty = true;
    }
  impl_->MaybeCollect(inFrame_);
}

int Engine::AddDestroyHandler(DestroyHandler h) {
  const int id = ++impl_->nextHandlerId;
  impl_->destroyHandlers.emplace_back(id, std::move(h));
  return id;
}

void Engine::RemoveDestroyHandler(int id) {
  auto& v = impl_->destroyHandlers;
  v.erase(std::remove_if(v.begin(), v.end(), [id](const auto& p) { return p.first == id; }), v.end());
}

std::size_t Engine::liveObjectCount() const noexcept {
  std::size_t n = 0;
  for (const auto& o : impl_->objects)
    if (o && o->IsAlive()) ++n;
  return n;
}

std::size_t Engine::runningRoutineCount() const noexcept {
  std::size_t n = 0;
  for (const auto& t : impl_->tasks)
    if (t && !t->stopped) ++n;
  return n;
}

void EngineAccess::SyncTree(GameObject* go) { Engine::Get().impl().SyncTree(go); }

void EngineAccess::LinkChild(Transform* parent, Transform* child) {
  child->parent_ = parent;
  child->Changed();
  parent->AddChild(child);
  child->gameObject()->sceneHandle_ = parent->gameObject()->sceneHandle_;
}

namespace {
// Objects, routines, scenes, time and frame hooks go first, before the engine's settings.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "engine::Engine", engine::reset_rank::kEngine + 5, [] { Engine::Reset(); }};
}  // namespace

}  // namespace engine
