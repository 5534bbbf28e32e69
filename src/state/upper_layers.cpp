/*
 * Keeps the registry in a function-local static, built on first use; the reset assigns an empty
 * one, which unregisters the SDK.
 */
#include "state/upper_layers.h"

#include "engine/core/resets.h"

namespace state {

UpperLayers& GetUpperLayers() {
  static UpperLayers l;
  return l;
}

namespace {
// The registered upper layers.
[[maybe_unused]] const engine::ResetRegistration kReset{"state::UpperLayers", engine::reset_rank::kState,
                                                         [] { GetUpperLayers() = UpperLayers{}; }};
}  // namespace

}  // namespace state
