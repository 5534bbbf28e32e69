#include "core/services.h"

#include "engine/resets.h"

namespace core {

Services& GetServices() {
  static Services s;
  return s;
}

void ResetServices() { GetServices() = Services{}; }

namespace {
// The hooks to the upper layers.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "core::Services", engine::reset_rank::kCore, [] { ResetServices(); }};
}  // namespace

}  // namespace core
