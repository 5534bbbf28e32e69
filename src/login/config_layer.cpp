#include "login/config_layer.h"

#include "login/login_scene_ctrl.h"

namespace login {

namespace {
class Layer final : public config::ILoginLayer {
 public:
  void SetLoginSceneObjectShowState(std::int32_t group, bool show) override {
    // Only a controller whose scene still stands.
    if (LoginSceneCtrl* ctrl = LoginSceneCtrl::GetInst()) ctrl->SetSceneObjectShowState(group, show);
  }
};
}  // namespace

config::ILoginLayer& ConfigLayer() {
  static Layer layer;
  return layer;
}

}  // namespace login
