/*
 * Keeps the single layer table, built on the first GetLayers call and set back to all null on
 * reset.
 */
#include "core/services.h"

#include "engine/core/resets.h"

namespace core {

Layers& GetLayers() {
  static Layers l;
  return l;
}

void ResetServices() { GetLayers() = Layers{}; }

namespace {
// The registered upper layers.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "core::Services", engine::reset_rank::kCore, [] { ResetServices(); }};
}  // namespace

}  // namespace core
