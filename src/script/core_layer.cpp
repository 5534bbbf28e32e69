/*
 * Forwards the core's request to clear the panels to PanelManager through one function-local
 * static object.
 */
#include "script/core_layer.h"

#include "script/panel_manager.h"

namespace script {

namespace {
class Layer final : public core::IScriptLayer {
 public:
  void ClearPanels() override { PanelManager::Clear(); }
};
}  // namespace

core::IScriptLayer& CoreLayer() {
  static Layer layer;
  return layer;
}

}  // namespace script
