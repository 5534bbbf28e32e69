#include "config/upper_layers.h"

#include "engine/core/resets.h"

namespace config {

UpperLayers& GetUpperLayers() {
  static UpperLayers l;
  return l;
}

namespace {
// The registered upper layers.
[[maybe_unused]] const engine::ResetRegistration kReset{"config::UpperLayers", engine::reset_rank::kConfig,
                                                         [] { GetUpperLayers() = UpperLayers{}; }};
}  // namespace

}  // namespace config
