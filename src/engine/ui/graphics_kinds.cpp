// Canvas, scaler, raycaster, event system, canvas group, images and text.
#include "engine/render/camera.h"
#include "engine/ui/text_effects.h"
#include "engine/ui/ui_fields.h"

namespace engine::ui_types {

namespace {

// A raw image's texture by name (an empty name leaves it); bundles give the real one.
template <class T>
struct TextureNameField {
  static constexpr bool kFieldAdapter = true;
  T& texture;
  void Save(FieldSaver& f, const char* key) const {
    if (texture) f.out()[key] = texture.value()->name();
  }
  template <class L>
  bool Load(L& f, const char* key) {
    std::string name;
    f.Read(key, name);
    if (name.empty() || (texture && texture.value()->name() == name)) return false;
    texture = std::make_shared<Texture>(name);
    return true;
  }
};
template <class T>
TextureNameField<T> TextureName(T& texture) {
  return {texture};
}

// An image's sprite by name, read and written as the plain name is. A
// template's name brings the sprite itself when the layers that hold
// sprites know it; a copy of a live image takes the name as it stands (the
// copy takes the sprite with it).
template <class I>
struct SpriteByNameField {
  static constexpr bool kFieldAdapter = true;
  I& image;
  void Save(FieldSaver& f, const char* key) const { f(key, image.spriteName()); }
  template <class L>
  bool Load(L& f, const char* key) {
    std::string name = image.spriteName();
    const bool took = f.Read(key, name);
    if (took)
      if (auto sprite = Image::TemplateSprite(name)) {
        image.set_sprite(std::move(sprite));
        return true;
      }
    image.set_spriteName(std::move(name));
    return took;
  }
  template <class Rules>
  static constexpr bool DirectCopy() {
    return DirectPlain<Rules, std::string>();
  }
  void Record(FieldRecorder& r, const char* key) const {
    std::string& name = r.template Keep<std::string>();
    name = image.spriteName();
    r(key, static_cast<const std::string&>(name));
  }
  template <class C>
  bool CopyIn(C& copier, const char* key) {
    std::string name = image.spriteName();
    const bool took = copier.Read(key, name);
    image.set_spriteName(std::move(name));
    return took;
  }
};
template <class I>
SpriteByNameField<I> SpriteByName(I& image) {
  return {image};
}

}  // namespace

void RegisterCanvasAndGraphics() {
  const auto shadowFields = [](auto& f, auto& c) {
    f("effectColor", c.effectColor);
    f("effectDistance", c.effectDistance);
    f("useGraphicAlpha", c.useGraphicAlpha);
  };
  ComponentRegistry::Register<Shadow>("Shadow", shadowFields);
  ComponentRegistry::Register<Outline>("Outline", shadowFields);
  ComponentRegistry::Register<Canvas>("Canvas", [](auto& f, auto& c) {
    f("renderMode", MemberOf(c.renderMode, RenderMode::ScreenSpaceOverlay, RenderMode::WorldSpace, "render mode"));
    f("sortingOrder", c.sortingOrder);
    f("sortingLayerName", c.sortingLayerName);
    f("overrideSorting", c.overrideSorting);
    f("planeDistance", c.planeDistance);
    f("pixelPerfect", c.pixelPerfect);
    f("worldCamera", RefPath(UiAccess::camera(c)));
  });
  ComponentRegistry::Register<CanvasScaler>("CanvasScaler", [](auto& f, auto& c) {
    f("uiScaleMode", c.uiScaleMode);
    f("scaleFactor", c.scaleFactor);
    f("referenceResolution", c.referenceResolution);
    f("screenMatchMode", c.screenMatchMode);
    f("matchWidthOrHeight", c.matchWidthOrHeight);
    f("referencePixelsPerUnit", c.referencePixelsPerUnit);
    f("physicalDpi", c.physicalDpi);
  });
  ComponentRegistry::Register<GraphicRaycaster>(
      "GraphicRaycaster", [](auto& f, auto& c) { f("ignoreReversedGraphics", c.ignoreReversedGraphics); });
  ComponentRegistry::Register<EventSystem>("EventSystem", [](auto& f, auto& c) {
    f("pixelDragThreshold", c.pixelDragThreshold);
    f("sendNavigationEvents", c.sendNavigationEvents);
  });
  ComponentRegistry::Register<CanvasGroup>("CanvasGroup", [](auto& f, auto& c) {
    f("alpha", c.alpha);
    f("interactable", c.interactable);
    f("blocksRaycasts", c.blocksRaycasts);
    f("ignoreParentGroups", c.ignoreParentGroups);
  });
  ComponentRegistry::Register<Image>("Image", [](auto& f, auto& c) {
    GraphicFields(f, c);
    f("sprite", SpriteByName(c));
    f("fillAmount", Prop(c, &Image::fillAmount, &Image::set_fillAmount));
    // "type" names the component in a template: the image's type has a key of its own.
    f("imageType", c.type);
    f("fillMethod", c.fillMethod);
    f("fillOrigin", c.fillOrigin);
    f("fillClockwise", c.fillClockwise);
    f("fillCenter", c.fillCenter);
    f("preserveAspect", c.preserveAspect);
  });
  ComponentRegistry::Register<RawImage>("RawImage", [](auto& f, auto& c) {
    GraphicFields(f, c);
    f("uvRect", c.uvRect);
    f("texture", TextureName(c.texture));
  });
  ComponentRegistry::Register<Text>("Text", [](auto& f, auto& c) { TextFields(f, c); });
}

}  // namespace engine::ui_types
