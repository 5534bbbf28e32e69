/*
 * Holds the single registry of upper layers and registers a reset that puts every pointer in it
 * back to null.
 */
#include "script/upper_layers.h"

#include "engine/core/resets.h"

namespace script {

UpperLayers& GetUpperLayers() {
  // Built on the first call, so static initialisers elsewhere may call this; a reset assigns over
  // it, keeping held references valid.
  static UpperLayers l;
  return l;
}

namespace {
// The registered upper layers.
[[maybe_unused]] const engine::ResetRegistration kReset{"script::UpperLayers", engine::reset_rank::kScript,
                                                         [] { GetUpperLayers() = UpperLayers{}; }};
}  // namespace

}  // namespace script
