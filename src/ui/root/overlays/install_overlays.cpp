/*
 * Makes the overlays known to templates, scripts and the core at start-up. Component registration
 * and the script binder each run once per world, while the two layer pointers are written on every
 * call.
 */
#include "ui/root/overlays/install_overlays.h"

#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "script/components.h"
#include "script/lua_manager.h"
#include "ui/root/core_layer.h"
#include "ui/root/script_layer.h"
#include "ui/root/overlays/float_delay_ctrl.h"
#include "ui/root/overlays/lua_bindings.h"
#include "ui/root/overlays/ui_fade_in_out_manager.h"
#include "ui/root/overlays/ui_fade_in_out_update.h"
#include "ui/root/overlays/ui_waiting_panel_manager.h"

namespace ui {

void RegisterOverlayComponents() {
  static engine::OncePerWorld once;
  if (!once.First()) return;
  // The engine's UI kinds and the panel manager's own come first: the
  // overlay templates use them too.
  script::RegisterComponents();
  using engine::ComponentRegistry;
  ComponentRegistry::Register<FloatDelayCtrl>("FloatDelayCtrl");
  ComponentRegistry::Register<UI_FadeInOut_Update>(
      "UI_FadeInOut_Update", [](auto& f, auto& v) { f("m_Image_Black", engine::RefPath(v.m_Image_Black)); });
}

void InstallOverlays() {
  RegisterOverlayComponents();
  // This guard is separate from the one for the components, which a fade's panel request may
  // already have used up by calling RegisterOverlayComponents itself; sharing it would then leave
  // the binder out.
  static engine::OncePerWorld bound;
  bound([] {
    script::LuaManager::AddBinder(&BindOverlays);
  });

  script::GetUpperLayers().ui = &ScriptLayer();
  core::GetLayers().ui = &CoreLayer();
}

}  // namespace ui
