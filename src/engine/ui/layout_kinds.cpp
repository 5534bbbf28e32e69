// Masks, layout elements and groups, the size fitter, and the camera.
#include "engine/ui/kind_fields.h"

namespace engine::ui_types {

void RegisterLayoutAndCamera() {
  {
    Props<Mask> p;
    p.add(ZQ_FIELD(showMaskGraphic));
    p.Register("Mask");
  }
  {
    Props<RectMask2D> p;
    p.add([](const RectMask2D& c, json& j) { j["padding"] = Arr<4>(c.padding); },
          [](RectMask2D& c, const json& j) { ReadArr<4>(j, "padding", c.padding); });
    p.Register("RectMask2D");
  }
  {
    Props<LayoutElement> p;
    p.add(ZQ_FIELD(ignoreLayout)).add(ZQ_FIELD(minWidth)).add(ZQ_FIELD(minHeight)).add(ZQ_FIELD(preferredWidth))
        .add(ZQ_FIELD(preferredHeight)).add(ZQ_FIELD(flexibleWidth)).add(ZQ_FIELD(flexibleHeight))
        .add(ZQ_FIELD(layoutPriority));
    p.Register("LayoutElement");
  }
  auto hv = [](auto& p) {
    using T = typename std::decay_t<decltype(p)>::Type;
    p.add([](const T& c, json& j) { j["padding"] = {c.padding.left, c.padding.right, c.padding.top, c.padding.bottom}; },
          [](T& c, const json& j) {
            auto it = j.find("padding");
            if (it == j.end() || !it->is_array() || it->size() != 4) return;
            c.padding = {(*it)[0].get<int>(), (*it)[1].get<int>(), (*it)[2].get<int>(), (*it)[3].get<int>()};
          })
        .add(ZQ_FIELD(childAlignment));
  };
  {
    struct P : Props<HorizontalLayoutGroup> { using Type = HorizontalLayoutGroup; } p;
    hv(p);
    p.add(ZQ_FIELD(spacing)).add(ZQ_FIELD(childForceExpandWidth)).add(ZQ_FIELD(childForceExpandHeight))
        .add(ZQ_FIELD(childControlWidth)).add(ZQ_FIELD(childControlHeight)).add(ZQ_FIELD(reverseArrangement));
    p.Register("HorizontalLayoutGroup");
  }
  {
    struct P : Props<VerticalLayoutGroup> { using Type = VerticalLayoutGroup; } p;
    hv(p);
    p.add(ZQ_FIELD(spacing)).add(ZQ_FIELD(childForceExpandWidth)).add(ZQ_FIELD(childForceExpandHeight))
        .add(ZQ_FIELD(childControlWidth)).add(ZQ_FIELD(childControlHeight)).add(ZQ_FIELD(reverseArrangement));
    p.Register("VerticalLayoutGroup");
  }
  {
    struct P : Props<GridLayoutGroup> { using Type = GridLayoutGroup; } p;
    hv(p);
    p.add([](const GridLayoutGroup& c, json& j) {
           j["cellSize"] = Arr<2>(c.cellSize);
           j["spacing"] = Arr<2>(c.spacing);
         },
         [](GridLayoutGroup& c, const json& j) {
           ReadArr<2>(j, "cellSize", c.cellSize);
           ReadArr<2>(j, "spacing", c.spacing);
         })
        .add(ZQ_FIELD(startCorner)).add(ZQ_FIELD(startAxis)).add(ZQ_FIELD(constraint)).add(ZQ_FIELD(constraintCount));
    p.Register("GridLayoutGroup");
  }
  {
    Props<ContentSizeFitter> p;
    p.add(ZQ_FIELD(horizontalFit)).add(ZQ_FIELD(verticalFit));
    p.Register("ContentSizeFitter");
  }
  {
    Props<Camera> p;
    p.add(ZQ_FIELD(fieldOfView)).add(ZQ_FIELD(nearClipPlane)).add(ZQ_FIELD(farClipPlane)).add(ZQ_FIELD(orthographic))
        .add(ZQ_FIELD(orthographicSize)).add(ZQ_FIELD(cullingMask)).add(ZQ_FIELD(depth)).add(ZQ_FIELD(clearFlags))
        .add(ZQ_FIELD(depthTextureMode))
        .add([](const Camera& c, json& j) {
               j["rect"] = Arr<4>(c.rect);
               j["backgroundColor"] = Arr<4>(c.backgroundColor);
             },
             [](Camera& c, const json& j) {
               ReadArr<4>(j, "rect", c.rect);
               ReadArr<4>(j, "backgroundColor", c.backgroundColor);
             });
    p.Register("Camera");
  }
}

}  // namespace engine::ui_types
