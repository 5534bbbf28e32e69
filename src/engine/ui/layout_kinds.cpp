// Masks, layout elements and groups, and the size fitter.
#include "engine/ui/ui_fields.h"

namespace engine::ui_types {

namespace {

// A group's padding travels as [left, right, top, bottom].
template <class P>
struct PaddingField {
  // Save and Load on this struct turn four int sides into one JSON array and back.
  static constexpr bool kFieldAdapter = true;
  P& p;
  // Written in the order Load reads: a left of 4, right of 6, top of 8 and bottom of 2 becomes [4,
  // 6, 8, 2].
  void Save(FieldSaver& f, const char* key) const { f.out()[key] = {p.left, p.right, p.top, p.bottom}; }
  template <class L>
  bool Load(L& f, const char* key) {
    const nlohmann::json* it = f.Find(key);
    // Only an array of exactly four is taken; anything else returns false with p untouched.
    if (!it || !it->is_array() || it->size() != 4) return false;
    // A side past an int is not taken (the whole padding keeps its value).
    for (const auto& side : *it)
      if (!engine::field_detail::FitsOrWarn<int>(key, side)) return false;
    // Assigned only after all four sides passed the check, so a bad last side can't leave a
    // half-loaded padding.
    p = {(*it)[0].get<int>(), (*it)[1].get<int>(), (*it)[2].get<int>(), (*it)[3].get<int>()};
    return true;
  }
};
// Deduces P for the adapter, which keeps a reference: the padding must outlive it.
template <class P>
PaddingField<P> Padding(P& p) {
  return {p};
}

// The fields every group kind here shares, called first by each group's registration.
template <class F, class C>
void LayoutGroupFields(F& f, C& c) {
  f("padding", Padding(c.padding));
  f("childAlignment", MemberOf(c.childAlignment, TextAnchor::UpperLeft, TextAnchor::LowerRight, "alignment"));
}

// One list for the horizontal and the vertical kind, whose settings come from the same base class.
template <class F, class C>
void HorizontalOrVerticalFields(F& f, C& c) {
  LayoutGroupFields(f, c);
  f("spacing", c.spacing);
  f("childForceExpandWidth", c.childForceExpandWidth);
  f("childForceExpandHeight", c.childForceExpandHeight);
  f("childControlWidth", c.childControlWidth);
  f("childControlHeight", c.childControlHeight);
  f("reverseArrangement", c.reverseArrangement);
}

}  // namespace

// Each generic lambda lists a kind's fields once for whatever f it is given, so saving and loading
// can't drift apart in keys. Renaming a key string cuts off data stored under the old one.
void RegisterLayouts() {
  ComponentRegistry::Register<Mask>("Mask", [](auto& f, auto& c) { f("showMaskGraphic", c.showMaskGraphic); });
  // This padding goes to f as it is, not through the four-int adapter above.
  ComponentRegistry::Register<RectMask2D>("RectMask2D", [](auto& f, auto& c) { f("padding", c.padding); });
  ComponentRegistry::Register<LayoutElement>("LayoutElement", [](auto& f, auto& c) {
    f("ignoreLayout", c.ignoreLayout);
    f("minWidth", c.minWidth);
    f("minHeight", c.minHeight);
    f("preferredWidth", c.preferredWidth);
    f("preferredHeight", c.preferredHeight);
    f("flexibleWidth", c.flexibleWidth);
    f("flexibleHeight", c.flexibleHeight);
    f("layoutPriority", c.layoutPriority);
  });
  ComponentRegistry::Register<HorizontalLayoutGroup>(
      "HorizontalLayoutGroup", [](auto& f, auto& c) { HorizontalOrVerticalFields(f, c); });
  ComponentRegistry::Register<VerticalLayoutGroup>(
      "VerticalLayoutGroup", [](auto& f, auto& c) { HorizontalOrVerticalFields(f, c); });
  ComponentRegistry::Register<GridLayoutGroup>("GridLayoutGroup", [](auto& f, auto& c) {
    LayoutGroupFields(f, c);
    f("cellSize", c.cellSize);
    f("spacing", c.spacing);
    f("startCorner", c.startCorner);
    f("startAxis", c.startAxis);
    f("constraint", c.constraint);
    f("constraintCount", c.constraintCount);
  });
  ComponentRegistry::Register<ContentSizeFitter>("ContentSizeFitter", [](auto& f, auto& c) {
    f("horizontalFit", c.horizontalFit);
    f("verticalFit", c.verticalFit);
  });
}

}  // namespace engine::ui_types
