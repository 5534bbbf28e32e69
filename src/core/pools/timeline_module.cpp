/*
 * Runs the registered callbacks in registration order, at most once per OnScaledFixedUpdate call,
 * when the frame is at least INTERVAL past a counter shared by all instances. Removals asked for
 * during a pass are queued and applied when it ends.
 */
#include "core/pools/timeline_module.h"

#include "engine/core/resets.h"

namespace core {

namespace {
std::uint64_t g_prevFrame = 0;
}

std::uint64_t TimelineModule::PrevFrame() { return g_prevFrame; }
void TimelineModule::SetPrevFrame(std::uint64_t frame) { g_prevFrame = frame; }

TimelineModule::TimelineModule() {
  updateList_.reserve(64);
  removeList_.reserve(8);
}

void TimelineModule::RegisterUpdate(const Callback& callback) {
  if (callback) updateList_.push_back(callback);
}

void TimelineModule::UnRegisterUpdate(const Callback& callback) {
  if (!callback) return;
  if (isUpdating_) {
    removeList_.push_back(callback);
  } else {
    RemoveFirst(callback.get());
  }
}

void TimelineModule::RemoveFirst(const UpdateFunc* cb) {
  for (auto it = updateList_.begin(); it != updateList_.end(); ++it) {
    if (it->get() == cb) {
      updateList_.erase(it);
      return;
    }
  }
}

void TimelineModule::OnScaledFixedUpdate(std::uint64_t frame) {
  if (frame - g_prevFrame < INTERVAL) return;
  // Steps by INTERVAL, not to the frame: from 2, frame 10 gives 4, so later calls keep running a
  // pass until the counter catches up.
  g_prevFrame += INTERVAL;
  isUpdating_ = true;
  // A callback registered during the pass lies past this count and first runs in the next pass.
  const std::size_t n = updateList_.size();
  struct Guard {
    TimelineModule* m;
    ~Guard() {
      m->isUpdating_ = false;
      while (!m->removeList_.empty()) {
        m->RemoveFirst(m->removeList_.back().get());
        m->removeList_.pop_back();
      }
    }
  } guard{this};
  for (std::size_t i = 0; i < n && i < updateList_.size(); ++i) {
    // Hold the callback: it may unregister itself while it runs.
    const UpdateFunc* f = updateList_[i].get();
    Callback keep = updateList_[i];
    if (*f) (*f)();
  }
}

namespace {
// The last frame the timelines ran.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "core::TimelineModule", engine::reset_rank::kCore, [] { TimelineModule::SetPrevFrame(0); }};
}  // namespace

}  // namespace core
