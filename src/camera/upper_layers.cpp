#include "camera/upper_layers.h"

#include "engine/core/resets.h"

namespace camera {

UpperLayers& GetUpperLayers() {
  static UpperLayers layers;
  return layers;
}

namespace {
// The layers beside the camera layer.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "camera::UpperLayers", engine::reset_rank::kWorld, [] { GetUpperLayers() = UpperLayers{}; }};
}  // namespace

}  // namespace camera
