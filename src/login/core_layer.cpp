/*
 * Forwards the core's calls to the login manager, looked up anew each time, so without one the
 * query answers false and the commands do nothing.
 */
#include "login/core_layer.h"

#include "login/login_manager.h"
#include "login/role_controller.h"

namespace login {

namespace {
class Layer final : public core::ILoginLayer {
 public:
  bool IsInGame() override {
    auto* m = LoginManager::Instance();
    return m && m->IsInGame();
  }
  void Logout() override {
    if (auto* m = LoginManager::Instance()) m->Logout();
  }
  void JumpToCheckUpdate() override {
    if (auto* m = LoginManager::Instance()) m->JumpToCheckUpdate();
  }
  // The empty deleter keeps the last pointer from destroying the controller; each call starts a
  // separate reference count.
  std::shared_ptr<core::GameModule> RoleModule() override {
    // A singleton: the game manager only references it.
    return std::shared_ptr<core::GameModule>(&RoleController::Instance(), [](core::GameModule*) {});
  }
};
}  // namespace

core::ILoginLayer& CoreLayer() {
  static Layer layer;
  return layer;
}

}  // namespace login
