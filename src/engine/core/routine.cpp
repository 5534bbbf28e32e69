#include "engine/core/routine.h"

#include <exception>
#include <string>

#include "engine/core/block_pool.h"
#include "engine/core/debug.h"
#include "engine/core/engine_impl.h"

namespace engine {

namespace {

// Records of finished routines kept for the next ones (at most this many).
constexpr std::size_t kSpareTasks = 32;

struct RoutineFrames : BlockPoolOf<RoutineFrames> {};

}  // namespace

namespace detail {

void* TakeRoutineFrame(std::size_t bytes) { return RoutineFrames::Take(bytes); }
void GiveRoutineFrame(void* block, std::size_t bytes) noexcept { RoutineFrames::Give(block, bytes); }
std::size_t FreeRoutineFrames() { return RoutineFrames::FreeBlocks(); }

}  // namespace detail

void Engine::Impl::FinishTask(detail::RoutineTask* t) {
  std::coroutine_handle<> root = t->root;
  t->root = {};
  t->leaf = {};
  t->stopped = true;
  if (t->owner && t->owner->count_ > 0) --t->owner->count_;
  const std::size_t idx = t->index;
  // The frame's destructors may run user code that starts or stops
  // routines: the task record goes first so that it is never seen half-dead.
  std::unique_ptr<detail::RoutineTask> rec = std::move(tasks[idx]);
  tasksDirty = true;
  if (root) {
    ++depth;
    root.destroy();
    --depth;
  }
  // Kept for a routine started later, as a new record (its id is new then:
  // handles of this routine stay finished).
  if (spareTasks.size() < kSpareTasks) {
    *rec = detail::RoutineTask{};
    spareTasks.push_back(std::move(rec));
  }
}

void Engine::Impl::StopTask(detail::RoutineTask* t) {
  if (!t || t->stopped) return;
  t->stopped = true;
  if (!t->running) FinishTask(t);
}

void Engine::Impl::StopAll(RoutineRunner* r) {
  if (r->count_ <= 0) return;
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    detail::RoutineTask* t = tasks[i].get();
    if (t && t->owner == r) StopTask(t);
  }
}

void Engine::Impl::Detach(RoutineRunner* r) {
  StopAll(r);
  if (r->count_ <= 0) return;
  // Routines of this runner that are running now (one of them destroys the
  // runner's object) finish when they next suspend, without their owner.
  for (auto& t : tasks)
    if (t && t->owner == r) t->owner = nullptr;
  r->count_ = 0;
}

RoutineHandle Engine::Impl::StartTask(RoutineRunner* owner, Routine routine) {
  std::unique_ptr<detail::RoutineTask> task;
  if (!spareTasks.empty()) {
    task = std::move(spareTasks.back());
    spareTasks.pop_back();
  } else {
    task = std::make_unique<detail::RoutineTask>();
  }
  detail::RoutineTask* t = task.get();
  t->id = ++nextTaskId;
  t->owner = owner;
  Routine::Handle h = routine.Release();
  h.promise().task = t;
  t->root = h;
  t->leaf = h;
  t->index = tasks.size();
  tasks.push_back(std::move(task));
  ++owner->count_;
  const RoutineHandle handle{t->id};
  Resume(t);
  MaybeCollect(Engine::Get().inFrame());
  return handle;
}

void Engine::Impl::Resume(detail::RoutineTask* t) {
  t->running = true;
  t->wait = detail::WaitKind::None;
  t->pred = nullptr;
  std::coroutine_handle<> h = t->leaf;
  ++depth;
  h.resume();
  --depth;
  t->running = false;
  if (t->stopped || t->failed || !t->root || t->root.done()) FinishTask(t);
}

bool Engine::Impl::Ready(detail::RoutineTask* t) {
  using detail::WaitKind;
  if (t->waitFrame >= frameCount) return false;
  switch (t->wait) {
    case WaitKind::NextFrame:
      return true;
    // Only a time still to come waits: a wait that is no number (a script's
    // 0/0) is over at once, like one of no time.
    case WaitKind::ScaledSeconds:
      return !(time + detail::kTimeEpsilon < t->until);
    case WaitKind::RealSeconds:
      return !(utime + detail::kTimeEpsilon < t->until);
    case WaitKind::Predicate: {
      if (!t->pred) return true;
      bool v = false;
      bool threw = false;
      // The condition may stop its own routine (a scene check that clears
      // the scene): marked running, the routine only ends once the condition
      // has returned, so its frame, which holds the condition, and its record
      // stay whole while the condition runs.
      t->running = true;
      ++depth;
      try {
        v = t->pred(t->predCtx);
      } catch (const std::exception& e) {
        threw = true;
        Debug::LogError(std::string("Exception in a routine's wait condition: ") + e.what());
      } catch (...) {
        threw = true;
        Debug::LogError("Exception in a routine's wait condition");
      }
      --depth;
      t->running = false;
      if (threw || t->stopped) {
        t->stopped = true;
        FinishTask(t);
        return false;
      }
      return v == t->predWanted;
    }
    default:
      return false;
  }
}

void Engine::Impl::RunRoutines() {
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    detail::RoutineTask* t = tasks[i].get();
    if (!t || t->stopped || t->running) continue;
    if (t->wait == detail::WaitKind::None || t->wait == detail::WaitKind::EndOfFrame) continue;
    if (!Ready(t)) continue;
    t = tasks[i].get();  // the condition may have stopped it
    if (t && !t->stopped) Resume(t);
  }
}

void Engine::Impl::RunEndOfFrameRoutines() {
  ++endSerial;
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    detail::RoutineTask* t = tasks[i].get();
    if (!t || t->stopped || t->running || t->wait != detail::WaitKind::EndOfFrame) continue;
    if (t->waitEndSerial >= endSerial) continue;
    Resume(t);
  }
}

namespace detail {

void SuspendTask(RoutineTask* task, std::coroutine_handle<> leaf, WaitKind kind, double seconds) {
  if (!task) return;
  auto& I = Engine::Get().impl();
  task->leaf = leaf;
  task->wait = kind;
  task->waitFrame = I.frameCount;
  task->waitEndSerial = I.endSerial;
  if (kind == WaitKind::ScaledSeconds) task->until = I.time + seconds;
  if (kind == WaitKind::RealSeconds) task->until = I.utime + seconds;
}

void ReportRoutineException(RoutineTask* task) {
  std::string who;
  if (const RoutineRunner* r = task ? task->owner : nullptr) {
    if (r->behaviour_ && r->behaviour_->gameObject())
      who = " of '" + r->behaviour_->gameObject()->name() + "'";
    else if (!r->behaviour_ && !r->name_.empty())
      who = " of '" + r->name_ + "'";
  }
  try {
    throw;
  } catch (const std::exception& e) {
    Debug::LogError("Exception in a routine" + who + ": " + e.what());
  } catch (...) {
    Debug::LogError("Exception in a routine" + who);
  }
  if (task) task->failed = true;
}

}  // namespace detail

bool RoutineHandle::running() const {
  if (!id) return false;
  for (const auto& t : Engine::Get().impl().tasks)
    if (t && t->id == id) return !t->stopped;
  return false;
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
  auto& I = Engine::Get().impl();
  GameObject* go = gameObject();
  if (!routine) return {};
  if (!IsAlive() || dying_ || !go || go->destroying_ || !go->activeInHierarchy()) {
    Debug::LogError("Routine could not start because the game object '" + (go ? go->name() : std::string()) +
                    "' is inactive or destroyed");
    return {};
  }
  return I.StartTask(&routines_, std::move(routine));
}

void Behaviour::StopRoutine(const RoutineHandle& handle) { routines_.Stop(handle); }

void Behaviour::StopAllRoutines() { Engine::Get().impl().StopAll(this); }

RoutineRunner::~RoutineRunner() {
  if (count_ > 0) Engine::Get().impl().Detach(this);
}

RoutineHandle RoutineRunner::Start(Routine routine) {
  if (!routine) return {};
  return Engine::Get().impl().StartTask(this, std::move(routine));
}

void RoutineRunner::Stop(const RoutineHandle& handle) {
  if (!handle || count_ <= 0) return;
  auto& I = Engine::Get().impl();
  for (std::size_t i = 0; i < I.tasks.size(); ++i) {
    detail::RoutineTask* t = I.tasks[i].get();
    if (t && t->id == handle.id && t->owner == this) {
      I.StopTask(t);
      break;
    }
  }
}

void RoutineRunner::StopAll() { Engine::Get().impl().StopAll(this); }

Routine Stepped(std::function<bool(RoutineWait& next)> step) {
  if (!step) co_return;
  for (;;) {
    RoutineWait next;
    if (!step(next)) co_return;
    switch (next.kind) {
      case RoutineWait::Kind::NextFrame:
        co_await NextFrame{};
        break;
      case RoutineWait::Kind::Seconds:
        co_await WaitForSeconds{next.seconds};
        break;
      case RoutineWait::Kind::SecondsRealtime:
        co_await WaitForSecondsRealtime{next.seconds};
        break;
      case RoutineWait::Kind::EndOfFrame:
        co_await EndOfFrame{};
        break;
      case RoutineWait::Kind::Until:
        if (next.pred) co_await WaitUntil{std::move(next.pred)};
        break;
      case RoutineWait::Kind::While:
        if (next.pred) co_await WaitWhile{std::move(next.pred)};
        break;
    }
  }
}

}  // namespace engine
