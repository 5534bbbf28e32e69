#include "characters/actor_ctrl_base.h"

namespace characters {

AnimationCtrl& ActorCtrlBase::EnsureAnimCtrl() {
  if (!m_kAnimCtrl) m_kAnimCtrl = std::make_shared<AnimationCtrl>(this);
  return *m_kAnimCtrl;
}

void ActorCtrlBase::RunAfterRelease() {
  std::vector<std::function<void()>> actions;
  actions.swap(afterRelease_);
  for (auto& a : actions)
    if (a) a();
}

}  // namespace characters
