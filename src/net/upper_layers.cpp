/*
 * Holds the one registry of upper layers, built on first use, and registers a reset that sets its
 * pointers back to null.
 */
#include "net/upper_layers.h"

#include "engine/core/resets.h"

namespace net {

UpperLayers& GetUpperLayers() {
  static UpperLayers l;
  return l;
}

namespace {
// The registered upper layers.
[[maybe_unused]] const engine::ResetRegistration kReset{"net::UpperLayers", engine::reset_rank::kNet,
                                                         [] { GetUpperLayers() = UpperLayers{}; }};
}  // namespace

}  // namespace net
