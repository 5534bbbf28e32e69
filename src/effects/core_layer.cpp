#include "effects/core_layer.h"

#include "effects/device_tool.h"

namespace effects {

namespace {
class Layer final : public core::IEffectsLayer {
 public:
  void KeepResolution() override { DeviceTool::KeepResolution(); }
};
}  // namespace

core::IEffectsLayer& CoreLayer() {
  static Layer layer;
  return layer;
}

}  // namespace effects
