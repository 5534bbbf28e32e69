/*
 * Keeps one unowned pointer to the registered UI layer, null at first and again after the engine's
 * reset, so callers must check for null.
 */
#include "assets/ui_layer.h"

#include "engine/core/resets.h"

namespace assets {

namespace {
IUiLayer*& Registered() {
  static IUiLayer* ui = nullptr;
  return ui;
}

// The UI layer's registration.
[[maybe_unused]] const engine::ResetRegistration kReset{"assets::UiLayer", engine::reset_rank::kAssets,
                                                         [] { SetUiLayer(nullptr); }};
}  // namespace

IUiLayer* UiLayer() { return Registered(); }
void SetUiLayer(IUiLayer* ui) { Registered() = ui; }

}  // namespace assets
