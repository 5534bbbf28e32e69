/*
 * Registers the message-box components, then hands the asset layer the shared AssetsLayer object.
 */
#include "ui/root/messagebox/install_messagebox.h"

#include "assets/ui_layer.h"
#include "ui/root/assets_layer.h"
#include "ui/root/messagebox/ui_messagebox_manager.h"

namespace ui {

void InstallMessageBoxes() {
  RegisterMessageBoxComponents();
  assets::SetUiLayer(&AssetsLayer());
}

}  // namespace ui
