#include "net/core_layer.h"

#include "net/message_manager.h"

namespace net {

namespace {
class Layer final : public core::INetLayer {
 public:
  std::shared_ptr<core::GameModule> MessageModule() override {
    // A singleton: the game manager only references it.
    return std::shared_ptr<core::GameModule>(&MessageManager::Instance(), [](core::GameModule*) {});
  }
};
}  // namespace

core::INetLayer& CoreLayer() {
  static Layer layer;
  return layer;
}

}  // namespace net
