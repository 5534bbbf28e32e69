/*
 * Keeps one registry of layer pointers, created with all null on first use; after the reset,
 * layers must register again.
 */
#include "login/upper_layers.h"

#include "engine/core/resets.h"

namespace login {

UpperLayers& GetUpperLayers() {
  static UpperLayers l;
  return l;
}

namespace {
// The registered upper layers.
[[maybe_unused]] const engine::ResetRegistration kReset{"login::UpperLayers", engine::reset_rank::kLogin,
                                                         [] { GetUpperLayers() = UpperLayers{}; }};
}  // namespace

}  // namespace login
