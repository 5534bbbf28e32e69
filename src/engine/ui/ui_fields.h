#pragma once
// The template fields the UI kinds share (ui_kinds.cpp and the *_kinds.cpp
// files of this folder; derived kinds of the upper layers reuse them): a
// graphic's, a selectable's and a text's fields as field functions
// (engine/objects/component_fields.h), and the adapters of their special
// forms (the references templates carry as paths, a selectable's sprites).
#include <memory>
#include <string>

#include "engine/core/debug.h"
#include "engine/objects/component_registry.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui.h"

namespace engine {

// Reaches the reference members that templates carry as paths.
struct UiAccess {
  template <class C>
  static auto& camera(C& c) { return c.camera_; }
  template <class C>
  static auto& targetGraphic(C& c) { return c.target_; }
  template <class C>
  static auto& group(C& c) { return c.group_; }
  template <class C>
  static auto& graphic(C& c) { return c.graphic_; }
  template <class C>
  static auto& content(C& c) { return c.content_; }
  template <class C>
  static auto& viewport(C& c) { return c.viewport_; }
  template <class C>
  static auto& bar(C& c, int axis) { return c.bars_[axis]; }
  template <class C>
  static auto& textComponent(C& c) { return c.textComponent_; }
  template <class C>
  static auto& placeholder(C& c) { return c.placeholder_; }
  template <class C>
  static auto& caption(C& c) { return c.caption_; }
};

namespace ui_fields {

// "spriteState": {"highlightedSprite": name, "pressedSprite": ..., "disabledSprite": ...};
// templates name the sprites (as images do), a live copy keeps them.
template <class C>
struct SpriteStateField {
  static constexpr bool kFieldAdapter = true;
  C& c;
  void Save(FieldSaver& f, const char* key) const {
    const auto st = c.spriteState();
    nlohmann::json o = nlohmann::json::object();
    if (st.highlightedSprite) o["highlightedSprite"] = st.highlightedSprite->name();
    if (st.pressedSprite) o["pressedSprite"] = st.pressedSprite->name();
    if (st.disabledSprite) o["disabledSprite"] = st.disabledSprite->name();
    if (!o.empty()) f.out()[key] = std::move(o);
  }
  template <class L>
  bool Load(L& f, const char* key) {
    const nlohmann::json* it = f.Find(key);
    if (!it || !it->is_object()) return false;
    auto st = c.spriteState();
    auto read = [&](const char* name, std::shared_ptr<Sprite>& slot) {
      auto v = it->find(name);
      if (v == it->end()) return;
      if (v->is_null()) slot.reset();
      if (!v->is_string()) return;
      const auto s = v->template get<std::string>();
      if (s.empty()) slot.reset();
      else if (!slot || slot->name() != s) slot = std::make_shared<Sprite>(s);
    };
    read("highlightedSprite", st.highlightedSprite);
    read("pressedSprite", st.pressedSprite);
    read("disabledSprite", st.disabledSprite);
    c.set_spriteState(st);
    return true;
  }
};
template <class C>
SpriteStateField<C> SpriteStateOf(C& c) {
  return {c};
}

// "material": a built-in material by its resource path ("Material/UI_Emoji"),
// which the graphic draws with (shared, as an asset is); a path that names
// no material is taken with a warning and leaves the graphic's own. A live
// copy takes the original's material with the graphic, so the field has
// nothing to write or copy.
template <class C>
struct GraphicMaterialField {
  static constexpr bool kFieldAdapter = true;
  C& c;
  void Save(FieldSaver&, const char*) const {}
  template <class L>
  bool Load(L& f, const char* key) {
    std::string path;
    if (!f.Read(key, path) || path.empty()) return false;
    std::shared_ptr<Material> m = Resources::IsSafePath(path) ? Resources::Load<Material>(path) : nullptr;
    if (!m) {
      Debug::LogWarning("Graphic: no material \"" + path + "\"");
      return false;
    }
    c.set_material(std::move(m));
    return true;
  }
  template <class Rules>
  static constexpr bool DirectCopy() {
    return true;
  }
  void Record(FieldRecorder&, const char*) const {}
  template <class Copier>
  bool CopyIn(Copier&, const char*) {
    return false;
  }
};
template <class C>
GraphicMaterialField<C> GraphicMaterial(C& c) {
  return {c};
}

}  // namespace ui_fields

// A graphic's fields (Image, RawImage, Text and the graphics of upper layers).
template <class F, class C>
void GraphicFields(F& f, C& c) {
  f("color", c.color);
  f("raycastTarget", c.raycastTarget);
  f("material", ui_fields::GraphicMaterial(c));
}

// A scroll view's fields (ScrollRect and the scroll views of upper layers).
template <class F, class C>
void ScrollRectFields(F& f, C& c) {
  f("horizontal", c.horizontal);
  f("vertical", c.vertical);
  f("movementType", c.movementType);
  f("elasticity", c.elasticity);
  f("inertia", c.inertia);
  f("decelerationRate", c.decelerationRate);
  f("scrollSensitivity", c.scrollSensitivity);
  f("content", RefPath(UiAccess::content(c)));
  f("viewport", RefPath(UiAccess::viewport(c)));
  f("horizontalScrollbar", RefPath(UiAccess::bar(c, 0)));
  f("verticalScrollbar", RefPath(UiAccess::bar(c, 1)));
}

// A selectable's fields (Button, Toggle, Slider, InputField, Dropdown).
template <class F, class C>
void SelectableFields(F& f, C& c) {
  f("interactable", Prop(c, &Selectable::interactable, &Selectable::set_interactable));
  f("transition", c.transition);
  f("targetGraphic", RefPath(UiAccess::targetGraphic(c)));
  f("spriteState", ui_fields::SpriteStateOf(c));
}

// An input field's fields (InputField and the fields of upper layers).
template <class F, class C>
void InputFieldFields(F& f, C& c) {
  SelectableFields(f, c);
  // The limit and the line type first: the text is cut to the one and, on
  // one line, loses its breaks; a multi-line field keeps them.
  f("characterLimit", Prop(c, &InputField::characterLimit, &InputField::set_characterLimit));
  f("contentType", c.contentType);
  f("lineType", c.lineType);
  f("readOnly", c.readOnly);
  f("inputType", c.inputType);
  f("text", Prop(c, &InputField::text, &InputField::SetTextWithoutNotify));
  f("textComponent", RefPath(UiAccess::textComponent(c)));
  f("placeholder", RefPath(UiAccess::placeholder(c)));
}

// A text's fields (Text and the texts of upper layers).
template <class F, class C>
void TextFields(F& f, C& c) {
  GraphicFields(f, c);
  f("text", Prop(c, &Text::text, &Text::set_text));
  f("font", c.font);
  f("fontSize", c.fontSize);
  f("fontStyle", c.fontStyle);
  f("alignment", c.alignment);
  f("lineSpacing", c.lineSpacing);
  f("supportRichText", c.supportRichText);
  f("horizontalOverflow", c.horizontalOverflow);
  f("verticalOverflow", c.verticalOverflow);
  f("resizeTextForBestFit", c.resizeTextForBestFit);
  f("resizeTextMinSize", c.resizeTextMinSize);
  f("resizeTextMaxSize", c.resizeTextMaxSize);
}

namespace ui_types {
// The UI kinds by family; RegisterUiComponents runs each once.
void RegisterCanvasAndGraphics();
void RegisterSelectables();
void RegisterLayouts();
}  // namespace ui_types

}  // namespace engine
