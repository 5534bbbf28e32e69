/*
 * Keeps one record, built on the first call.
 */
#include "battle/upper_layers.h"

#include "engine/core/resets.h"

namespace battle {

UpperLayers& GetUpperLayers() {
  static UpperLayers layers;
  return layers;
}

namespace {
// Assigns in place: references handed out earlier stay valid and read null audio.
[[maybe_unused]] const engine::ResetRegistration kReset{"battle::UpperLayers", engine::reset_rank::kWorld,
                                                         [] { GetUpperLayers() = UpperLayers{}; }};
}  // namespace

}  // namespace battle
