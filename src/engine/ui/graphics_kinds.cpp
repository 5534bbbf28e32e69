// Canvas, scaler, raycaster, event system, canvas group, images and text.
#include "engine/ui/kind_fields.h"

namespace engine::ui_types {

void RegisterCanvasAndGraphics() {
  {
    Props<Canvas> p;
    p.add(ZQ_FIELD(renderMode)).add(ZQ_FIELD(sortingOrder)).add(ZQ_FIELD(sortingLayerName))
        .add(ZQ_FIELD(overrideSorting)).add(ZQ_FIELD(planeDistance)).add(ZQ_FIELD(pixelPerfect))
        .add(ZQ_REF("worldCamera", camera));
    p.Register("Canvas");
  }
  {
    Props<CanvasScaler> p;
    p.add(ZQ_FIELD(uiScaleMode)).add(ZQ_FIELD(scaleFactor))
        .add([](const CanvasScaler& c, json& j) { j["referenceResolution"] = Arr<2>(c.referenceResolution); },
             [](CanvasScaler& c, const json& j) { ReadArr<2>(j, "referenceResolution", c.referenceResolution); })
        .add(ZQ_FIELD(screenMatchMode)).add(ZQ_FIELD(matchWidthOrHeight)).add(ZQ_FIELD(referencePixelsPerUnit))
        .add(ZQ_FIELD(physicalDpi));
    p.Register("CanvasScaler");
  }
  {
    Props<GraphicRaycaster> p;
    p.add(ZQ_FIELD(ignoreReversedGraphics));
    p.Register("GraphicRaycaster");
  }
  {
    Props<EventSystem> p;
    p.add(ZQ_FIELD(pixelDragThreshold)).add(ZQ_FIELD(sendNavigationEvents));
    p.Register("EventSystem");
  }
  {
    Props<CanvasGroup> p;
    p.add(ZQ_FIELD(alpha)).add(ZQ_FIELD(interactable)).add(ZQ_FIELD(blocksRaycasts)).add(ZQ_FIELD(ignoreParentGroups));
    p.Register("CanvasGroup");
  }
  {
    Props<Image> p;
    GraphicProps(p)
        .add([](const Image& c, json& j) { j["sprite"] = c.spriteName(); },
             [](Image& c, const json& j) {
               std::string s = c.spriteName();
               Get(j, "sprite", s);
               c.set_spriteName(s);
             })
        .add([](const Image& c, json& j) { j["fillAmount"] = c.fillAmount(); },
             [](Image& c, const json& j) {
               float f = c.fillAmount();
               Get(j, "fillAmount", f);
               c.set_fillAmount(f);
             })
        .add(ZQ_FIELD(type)).add(ZQ_FIELD(fillMethod)).add(ZQ_FIELD(fillOrigin)).add(ZQ_FIELD(fillClockwise))
        .add(ZQ_FIELD(fillCenter)).add(ZQ_FIELD(preserveAspect));
    p.Register("Image");
  }
  {
    Props<RawImage> p;
    GraphicProps(p)
        .add([](const RawImage& c, json& j) { j["uvRect"] = Arr<4>(c.uvRect); },
             [](RawImage& c, const json& j) { ReadArr<4>(j, "uvRect", c.uvRect); })
        .add([](const RawImage& c, json& j) { if (c.texture) j["texture"] = c.texture->name(); },
             [](RawImage& c, const json& j) {
               std::string name;
               Get(j, "texture", name);
               if (!name.empty() && (!c.texture || c.texture->name() != name)) c.texture = std::make_shared<Texture>(name);
             });
    p.Register("RawImage");
  }
  {
    Props<Text> p;
    GraphicProps(p)
        .add([](const Text& c, json& j) { j["text"] = c.text(); },
             [](Text& c, const json& j) {
               std::string s = c.text();
               Get(j, "text", s);
               c.set_text(s);
             })
        .add(ZQ_FIELD(font)).add(ZQ_FIELD(fontSize)).add(ZQ_FIELD(fontStyle)).add(ZQ_FIELD(alignment))
        .add(ZQ_FIELD(lineSpacing)).add(ZQ_FIELD(supportRichText)).add(ZQ_FIELD(horizontalOverflow))
        .add(ZQ_FIELD(verticalOverflow)).add(ZQ_FIELD(resizeTextForBestFit)).add(ZQ_FIELD(resizeTextMinSize))
        .add(ZQ_FIELD(resizeTextMaxSize));
    p.Register("Text");
  }
}

}  // namespace engine::ui_types
