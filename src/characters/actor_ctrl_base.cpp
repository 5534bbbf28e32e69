/*
 * Creates the actor's animation control on demand and queues actions for its next release.
 */
#include "characters/actor_ctrl_base.h"

namespace characters {

AnimationCtrl& ActorCtrlBase::EnsureAnimCtrl() {
  if (!m_kAnimCtrl) m_kAnimCtrl = std::make_shared<AnimationCtrl>(this);
  return *m_kAnimCtrl;
}

void ActorCtrlBase::AfterReleaseOnce(std::int64_t listener, std::function<void()> action) {
  for (const PendingAction& p : afterRelease_)
    if (p.listener == listener) return;
  afterRelease_.push_back({listener, std::move(action)});
}

void ActorCtrlBase::RunAfterRelease() {
  std::vector<PendingAction> actions;
  // Swapped out first, so an action queued by a running one waits for the next release.
  actions.swap(afterRelease_);
  for (auto& a : actions)
    if (a.action) a.action();
}

}  // namespace characters
