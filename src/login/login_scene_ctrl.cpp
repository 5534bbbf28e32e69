/*
 * Keeps a reference to the controller that woke last and switches two lists of scene objects on or
 * off. Awake stores the reference first and then hides both groups, so they stay hidden until a
 * later SetSceneObjectShowState call.
 */
#include "login/login_scene_ctrl.h"

#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "util/debug_log.h"

namespace login {

namespace {
engine::Ref<LoginSceneCtrl>& Current() {
  static engine::Ref<LoginSceneCtrl> current;
  return current;
}
}  // namespace

LoginSceneCtrl* LoginSceneCtrl::GetInst() { return Current().get(); }

void LoginSceneCtrl::Awake() {
  Current() = this;
  util::DebugLog::LogFormat("LoginSceneCtrl Awake");
  SetSceneObjectShowState(1, false);
  SetSceneObjectShowState(2, false);
}

void LoginSceneCtrl::Start() { util::DebugLog::LogFormat("LoginSceneCtrl Start"); }

// Group 0 or 3 acts like 2, since just 1 selects the first list. Entries without an object are
// skipped.
void LoginSceneCtrl::SetSceneObjectShowState(std::int32_t group, bool show) {
  for (auto& o : group == 1 ? m_ShowObject : m_ShowObject2)
    if (engine::GameObject* go = o.get()) go->SetActive(show);
}

namespace {
// The current controller.
[[maybe_unused]] const engine::ResetRegistration kReset{"login::LoginSceneCtrl", engine::reset_rank::kLogin,
                                                         [] { Current() = nullptr; }};
}  // namespace

}  // namespace login
