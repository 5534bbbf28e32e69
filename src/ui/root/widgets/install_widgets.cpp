/*
 * Registers two widget kinds, each with a lambda that pairs the names of its template fields with
 * the component's members. The quoted strings are the link to the template data, so renaming one
 * detaches that data even though the code still compiles.
 */
#include "ui/root/widgets/install_widgets.h"

#include "engine/objects/component_registry.h"
#include "engine/objects/scene_ref.h"
#include "ui/root/widgets/ui_test_full_panel.h"
#include "ui/root/widgets/ui_world_text_update.h"

namespace ui {

void InstallWidgets() {
  using engine::RefPathOrNull;
  engine::ComponentRegistry::Register<UI_WorldText_Update>("UI_WorldText_Update", [](auto& f, auto& c) {
    // The followed object is anywhere in the scene: a scene path.
    f("target", engine::SceneRefVia<engine::Transform>(
                    c, [](auto& w) { return w.target.get(&w); }, [](auto& w, engine::Transform* t) { w.target.set(t); }));
    // A plain value, so it needs no path.
    f("offset", c.offset);
  });
  engine::ComponentRegistry::Register<UI_TestFull_Panel>("UI_TestFull_Panel", [](auto& f, auto& c) {
    f("Text_Desc", RefPathOrNull(c.Text_Desc));
    f("Button_Close", RefPathOrNull(c.Button_Close));
    f("Text_Close", RefPathOrNull(c.Text_Close));
    f("UI_Camera", RefPathOrNull(c.UI_Camera));
    f("Text_Change", RefPathOrNull(c.Text_Change));
  });
}

}  // namespace ui
