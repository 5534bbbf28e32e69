/*
 * Keeps the one registry of upper layers, built on first use.
 */
#include "characters/upper_layers.h"

#include "engine/core/resets.h"

namespace characters {

UpperLayers& GetUpperLayers() {
  static UpperLayers layers;
  return layers;
}

namespace {
// Assigned in place, so references handed out earlier stay valid.
[[maybe_unused]] const engine::ResetRegistration kReset{"characters::UpperLayers", engine::reset_rank::kWorld,
                                                         [] { GetUpperLayers() = UpperLayers{}; }};
}  // namespace

}  // namespace characters
