/*
 * Makes the UI tool components buildable from templates and their functions reachable from
 * scripts. InstallUiTools registers the components and then adds the script binder, each behind
 * its own once-per-world guard, so RegisterUiToolsComponents may also be called alone, before or
 * after it.
 */
#include "ui/root/tools/install_tools.h"

#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "script/lua_manager.h"
#include "ui/root/tools/lua_bindings.h"
#include "ui/root/tools/rect_fixed_scale.h"
#include "ui/root/tools/ui_message_info_update.h"
#include "ui/root/tools/ui_tools.h"

namespace ui {
namespace {

// A sprite named in a template (as images name theirs); bundles give the real
// one. Anything but a name clears it.
template <class P>
struct SpriteNameField {
  static constexpr bool kFieldAdapter = true;
  // Refers to the component's own member, so the adapter must not outlive the component it was
  // made for.
  P& sprite;
  void Save(engine::FieldSaver& f, const char* key) const {
    if (sprite) f.out()[key] = sprite->name();
  }
  template <class L>
  bool Load(L& f, const char* key) {
    const nlohmann::json* it = f.Find(key);
    // An absent key leaves the sprite as it was and reports false; a null, a number or an empty
    // string clears it and reports true.
    if (!it) return false;
    if (!it->is_string() || it->template get<std::string>().empty()) {
      sprite.reset();
      return true;
    }
    const auto name = it->template get<std::string>();
    // A sprite that already bears the name is kept, so loading the same template again does not
    // swap it for a new object that has only a name.
    if (!sprite || sprite->name() != name) sprite = std::make_shared<engine::Sprite>(name);
    return true;
  }
};
template <class P>
SpriteNameField<P> SpriteName(P& sprite) {
  return {sprite};
}

void RegisterAll() {
  using engine::RefPathOrNull;
  engine::RegisterUiComponents();
  engine::ComponentRegistry::Register<UITools>("UITools");
  engine::ComponentRegistry::Register<UIButtonHelper>("UIButtonHelper", [](auto& f, auto& c) {
    f("normal", SpriteName(c.normal));
    f("gray", SpriteName(c.gray));
  });
  // The completion function and the flag for an icon set early are not listed, so a template
  // carries neither; scripts set them at run time.
  engine::ComponentRegistry::Register<UI_MessageInfo_Update>("UI_MessageInfo_Update", [](auto& f, auto& c) {
    f("m_Image_BG", RefPathOrNull(c.m_Image_BG));
    f("m_Text", RefPathOrNull(c.m_Text));
    f("m_ani", RefPathOrNull(c.m_ani));
    f("m_ImageIcon", RefPathOrNull(c.m_ImageIcon));
    f("m_ImageTask", RefPathOrNull(c.m_ImageTask));
    f("m_ImageHead", RefPathOrNull(c.m_ImageHead));
    f("m_Button", RefPathOrNull(c.m_Button));
    f("m_CompleteType", c.m_CompleteType);
  });
  engine::ComponentRegistry::Register<RectFixedScale>("RectFixedScale", [](auto& f, auto& c) {
    f("StandSize", c.StandSize);
    f("BaseOnWidth", c.BaseOnWidth);
  });
}

}  // namespace

void RegisterUiToolsComponents() {
  static engine::OncePerWorld once;
  once(RegisterAll);
}

void InstallUiTools() {
  RegisterUiToolsComponents();
  // Once per world: a second binder would give every member a duplicate overload.
  static engine::OncePerWorld bound;
  bound([] {
    script::LuaManager::AddBinder([](lua::State& s) { BindUiTools(s); });
  });
}

}  // namespace ui
