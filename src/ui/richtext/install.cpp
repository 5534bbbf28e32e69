/*
 * Brings the rich text and layout components into the program in two steps: their kinds are
 * registered by name with field visitors, then their binders are handed to the Lua manager.
 * InstallRichText runs both, kinds first. Each step has its own once-guard, while the reset hook
 * is assigned again under the same key at each call, which changes nothing.
 */
#include "ui/richtext/install.h"

#include "assets/resource_manager.h"
#include "engine/animation/curve_field.h"
#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_fields.h"
#include "script/lua_manager.h"
#include "ui/richtext/animation_curve_helper.h"
#include "ui/richtext/emoji_config_utils.h"
#include "ui/richtext/emoji_text.h"
#include "ui/richtext/inline_pic_text.h"
#include "ui/richtext/layout_helpers.h"
#include "ui/richtext/preferred_auto_size.h"
#include "ui/richtext/prefab_helper.h"
#include "ui/richtext/text_alpha_adapter.h"
#include "ui/richtext/ui_display_one_by_one.h"

namespace ui {

namespace {

}  // namespace

void RegisterRichTextComponents() {
  static engine::OncePerWorld once;
  once([] {
    using engine::ComponentRegistry;
    using engine::RefPathOrNull;
    engine::RegisterUiComponents();
    // The rich texts carry the text's own fields, as the plain text does.
    ComponentRegistry::Register<InlinePicText>("InlinePicText", [](auto& f, auto& t) { engine::TextFields(f, t); });
    // The string is the key handed to the visitor, so the member can be renamed as long as the key
    // stays.
    ComponentRegistry::Register<EmojiText>("EmojiText", [](auto& f, auto& t) {
      engine::TextFields(f, t);
      f("IsHandleHref", t.IsHandleHref);
    });
    // No field visitor: its state is found in Start, from the text on the same object.
    ComponentRegistry::Register<TextAlphaAdapter>("TextAlphaAdapter");
    ComponentRegistry::Register<BackPackItemSaleSelect>("BackPackItemSaleSelect");
    ComponentRegistry::Register<AutoLayoutGridView>("AutoLayoutGridView", [](auto& f, auto& c) {
      f("col", c.col);
      f("row", c.row);
    });
    // OnClick is not visited as a field; a copied component gets it through CopyFrom.
    ComponentRegistry::Register<PointerTrigger>("PointerTrigger");
    ComponentRegistry::Register<NoDrawBlock>("NoDrawBlock", [](auto& f, auto& c) { engine::GraphicFields(f, c); });
    ComponentRegistry::Register<PrefabHelper>("PrefabHelper", [](auto& f, auto& c) {
      f("prefabObj", RefPathOrNull(c.prefabObj));
      f("hasGrid", c.hasGrid);
    });
    ComponentRegistry::Register<PreferredAutoSize>("PreferredAutoSize", [](auto& f, auto& c) {
      f("FindImage", c.FindImage);
      f("FindText", c.FindText);
      f("DefaultSize", c.DefaultSize);
      f("Offset", c.Offset);
      f("ApplyWidth", c.ApplyWidth);
      f("ApplyHeight", c.ApplyHeight);
      f("NeedUpdate", c.NeedUpdate);
      f("DelayUpdate", c.DelayUpdate);
    });
    ComponentRegistry::Register<AnimationCurveHelper>("AnimationCurveHelper", [](auto& f, auto& c) {
      f("positionCurve", engine::CurveKeys(c.positionCurve));
    });
    ComponentRegistry::Register<UIDisplayOneByOne>("UIDisplayOneByOne", [](auto& f, auto& c) {
      f("Prefab", RefPathOrNull(c.Prefab));
      f("MiniInterval", c.MiniInterval);
      f("AutoRecycleTime", c.AutoRecycleTime);
    });
  });
}

void InstallRichText() {
  RegisterRichTextComponents();
  // The emoji index goes with the resource tables at a return to the
  // launcher: a patch's table is read at the next mesh build.
  assets::ResourceManager::hooks().resetTables["ui::EmojiConfigUtils"] = [] { EmojiConfigUtils::Clear(); };
  // Separate from the guard in RegisterRichTextComponents: if the kinds were registered on their
  // own earlier, the binders are still added here.
  static engine::OncePerWorld bound;
  bound([] {
    // The binders capture nothing and work on the state they are passed, so they hold no pointer
    // to a particular one.
    script::LuaManager::AddBinder([](lua::State& s) { BindRichText(s); });
    script::LuaManager::AddProbeBinder([](lua::State& s) { BindRichTextProbes(s); });
  });
}

}  // namespace ui
