#pragma once
// Routines: C++20 coroutines that a behaviour starts and the frame loop
// resumes. A routine function returns `Routine` and suspends with
//   co_await NextFrame{};                 // after the next frame's updates
//   co_await WaitForSeconds{1.5f};        // scaled game time (held while the time scale is 0)
//   co_await WaitForSecondsRealtime{1.5f};// unscaled time
//   co_await WaitUntil{[&] { return ready; }};
//   co_await WaitWhile{[&] { return busy; }};
//   co_await EndOfFrame{};                // after this frame's late updates
//   co_await OtherRoutine(...);           // runs it; resumes when it finishes, in the same frame
// Behaviour::StartRoutine and RoutineRunner::Start run the first segment at
// once and return a handle. A routine ends when its body returns, when it is
// stopped, or when its owner goes: a behaviour's routines stop when the
// behaviour is destroyed or its object stops being active; a runner's stop
// when the runner is destroyed (with the object that holds it).
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace engine {

class Behaviour;
class RoutineRunner;

namespace detail {

enum class WaitKind : std::uint8_t { None, NextFrame, ScaledSeconds, RealSeconds, Predicate, EndOfFrame };

// The engine's record of one started routine (shared by its nested calls).
struct RoutineTask {
  std::uint64_t id = 0;
  RoutineRunner* owner = nullptr;  // null once the owner has gone
  std::coroutine_handle<> root;
  std::coroutine_handle<> leaf;  // the innermost suspended coroutine: what to resume
  WaitKind wait = WaitKind::None;
  double until = 0.0;             // time the wait ends (seconds waits)
  int waitFrame = 0;              // frame count when the wait began
  std::int64_t waitEndSerial = 0;  // end-of-frame passes done when the wait began
  bool (*pred)(void*) = nullptr;  // predicate waits: test function and its awaiter
  void* predCtx = nullptr;
  bool predWanted = true;         // resume when pred() == predWanted
  bool running = false;
  bool stopped = false;
  bool failed = false;
  std::size_t index = 0;          // slot in the engine's list
};

// Memory for routines' coroutine frames: the blocks of finished routines
// wait on free lists by size, so a routine started again (a typewriter's
// finish, a tutorial's refresh) takes a block from them rather than the heap.
void* TakeRoutineFrame(std::size_t bytes);
void GiveRoutineFrame(void* block, std::size_t bytes) noexcept;
// Blocks waiting on the lists now (inspection, tests).
std::size_t FreeRoutineFrames();

// Records the wait of a suspending routine (engine.cpp reads the clock).
void SuspendTask(RoutineTask* task, std::coroutine_handle<> leaf, WaitKind kind, double seconds);
void ReportRoutineException(RoutineTask* task);

}  // namespace detail

class [[nodiscard]] Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    detail::RoutineTask* task = nullptr;
    std::coroutine_handle<> continuation;  // the routine awaiting this one, if any

    Routine get_return_object() noexcept { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    void unhandled_exception() noexcept { detail::ReportRoutineException(task); }

    static void* operator new(std::size_t bytes) { return detail::TakeRoutineFrame(bytes); }
    static void operator delete(void* block, std::size_t bytes) noexcept { detail::GiveRoutineFrame(block, bytes); }
  };

  // Awaiting a routine runs it as part of the awaiting one.
  struct NestedAwaiter {
    Handle inner;
    bool await_ready() const noexcept { return !inner || inner.done(); }
    std::coroutine_handle<> await_suspend(Handle outer) noexcept {
      inner.promise().task = outer.promise().task;
      inner.promise().continuation = outer;
      if (auto* t = outer.promise().task) t->leaf = inner;
      return inner;
    }
    void await_resume() const noexcept {}
  };

  Routine() noexcept = default;
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  explicit operator bool() const noexcept { return static_cast<bool>(h_); }
  // Gives the coroutine away (the engine owns started routines).
  Handle Release() noexcept { return std::exchange(h_, {}); }

  // The awaiter keeps the inner coroutine alive (this temporary Routine owns
  // it) until the awaiting coroutine resumes or is destroyed.
  NestedAwaiter operator co_await() & noexcept { return NestedAwaiter{h_}; }
  NestedAwaiter operator co_await() && noexcept { return NestedAwaiter{h_}; }

 private:
  explicit Routine(Handle h) noexcept : h_(h) {}
  void Reset() noexcept {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

inline std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
  auto& p = h.promise();
  if (p.continuation && !(p.task && (p.task->failed || p.task->stopped))) {
    if (p.task) p.task->leaf = p.continuation;
    return p.continuation;
  }
  return std::noop_coroutine();
}

// Handle to a started routine; empty when the routine could not start.
struct RoutineHandle {
  std::uint64_t id = 0;
  explicit operator bool() const noexcept { return id != 0; }
  // True while the routine has not finished or been stopped.
  bool running() const;
  friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;
};

// Routines owned by any object through its lifetime: an object holds a
// runner as a member and starts its routines on it. The engine's frame
// resumes them exactly as a behaviour's (same waits, same place in the
// frame, in the order they were started); destroying the runner (with its
// object) stops them, also from inside one of its own routines. A
// behaviour's routines live on the behaviour's own runner.
class RoutineRunner {
 public:
  RoutineRunner() = default;
  // `ownerName` names the owner in error lines: "Exception in a routine of '<name>'".
  explicit RoutineRunner(std::string ownerName) : name_(std::move(ownerName)) {}
  ~RoutineRunner();
  RoutineRunner(const RoutineRunner&) = delete;
  RoutineRunner& operator=(const RoutineRunner&) = delete;

  // Runs the routine's first segment now; an empty routine gives an empty handle.
  RoutineHandle Start(Routine routine);
  // Stops a routine started here (others are left alone).
  void Stop(const RoutineHandle& handle);
  void StopAll();
  // Routines started here that have not finished or been stopped.
  int runningCount() const noexcept { return count_; }

 private:
  friend class Engine;
  friend class Behaviour;
  friend void detail::ReportRoutineException(detail::RoutineTask* task);
  const Behaviour* behaviour_ = nullptr;  // the behaviour whose own runner this is
  std::string name_;
  int count_ = 0;
};

namespace detail {
template <WaitKind K>
struct SimpleWait {
  double seconds = 0.0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { SuspendTask(h.promise().task, h, K, seconds); }
  void await_resume() const noexcept {}
};
}  // namespace detail

// Resumes after the updates of the next frame.
struct NextFrame {
  auto operator co_await() const noexcept { return detail::SimpleWait<detail::WaitKind::NextFrame>{}; }
};
// Resumes at the end of the current frame (after the late updates).
struct EndOfFrame {
  auto operator co_await() const noexcept { return detail::SimpleWait<detail::WaitKind::EndOfFrame>{}; }
};
// Resumes in the first frame, after this one, at which the scaled game time
// has advanced by `seconds`.
struct WaitForSeconds {
  float seconds = 0.0f;
  auto operator co_await() const noexcept {
    return detail::SimpleWait<detail::WaitKind::ScaledSeconds>{static_cast<double>(seconds)};
  }
};
// Same on unscaled time (the time scale does not hold it).
struct WaitForSecondsRealtime {
  float seconds = 0.0f;
  auto operator co_await() const noexcept {
    return detail::SimpleWait<detail::WaitKind::RealSeconds>{static_cast<double>(seconds)};
  }
};

namespace detail {
template <class F, bool Wanted>
struct PredicateWait {
  F pred;
  static bool Test(void* self) { return static_cast<bool>(static_cast<PredicateWait*>(self)->pred()); }
  bool await_ready() { return static_cast<bool>(pred()) == Wanted; }
  void await_suspend(Routine::Handle h) noexcept {
    RoutineTask* t = h.promise().task;
    if (t) {
      t->pred = &PredicateWait::Test;
      t->predCtx = this;
      t->predWanted = Wanted;
    }
    SuspendTask(t, h, WaitKind::Predicate, 0.0);
  }
  void await_resume() const noexcept {}
};
}  // namespace detail

// Resumes (checked once per frame after the updates) once pred() is true;
// does not suspend when it already is.
// WaitUntil and WaitWhile are written inside co_await as temporaries, so
// they are not aggregates: GCC 12 destroys an aggregate temporary of a
// co_await expression twice, which would release a predicate's state (a
// shared result, say) once too often. The same holds for a lambda written
// inside the co_await: one that captures by value anything with a
// destructor (a shared_ptr, a std::function) must be named first,
//   auto done = [r] { return r->done.load(); };
//   co_await WaitUntil{std::move(done)};
// or capture by reference what lives in the routine's frame.
template <class F>
struct WaitUntil {
  explicit WaitUntil(F p) : pred(std::move(p)) {}
  F pred;
  auto operator co_await() && { return detail::PredicateWait<F, true>{std::move(pred)}; }
};
template <class F>
WaitUntil(F) -> WaitUntil<F>;

// Resumes once pred() is false.
template <class F>
struct WaitWhile {
  explicit WaitWhile(F p) : pred(std::move(p)) {}
  F pred;
  auto operator co_await() && { return detail::PredicateWait<F, false>{std::move(pred)}; }
};
template <class F>
WaitWhile(F) -> WaitWhile<F>;

// A routine driven one step at a time by code that is not a coroutine
// (hand-written step machines, script coroutines): each call of `step`
// advances it and says what to wait for before the next call; returning
// false ends it. The first step runs inside StartRoutine.
struct RoutineWait {
  enum class Kind { NextFrame, Seconds, SecondsRealtime, EndOfFrame, Until, While };
  Kind kind = Kind::NextFrame;
  float seconds = 0.0f;
  std::function<bool()> pred;  // Until / While
};
Routine Stepped(std::function<bool(RoutineWait& next)> step);

}  // namespace engine
