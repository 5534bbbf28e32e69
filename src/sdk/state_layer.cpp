/*
 * Passes player value changes reported through state::ISdkLayer on to SDKManager, unfiltered.
 */
#include "sdk/state_layer.h"

#include "sdk/sdk_manager.h"

namespace sdk {

namespace {
class Layer final : public state::ISdkLayer {
 public:
  void OnValueChanged(std::uint32_t key, std::int64_t delta, std::int32_t source) override {
    SDKManager::Instance().OnValueChanged(key, delta, source);
  }
};
}  // namespace

state::ISdkLayer& StateLayer() {
  // Built on first call, so it is ready even during static initialization.
  static Layer layer;
  return layer;
}

}  // namespace sdk
