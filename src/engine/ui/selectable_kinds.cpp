// Selectables: button, toggle and group, slider, scroll view, input field, dropdown.
#include "engine/ui/scrollbar.h"
#include "engine/ui/ui_fields.h"

namespace engine::ui_types {

namespace {

// A slider's range and value: the value is set before the range (under the
// old one) and again after it, since the range settings re-clamp it.
template <class S>
struct SliderValueField {
  // Handles four linked settings as one field, because each range setter of the slider can move
  // its value.
  static constexpr bool kFieldAdapter = true;
  S& s;
  void Save(FieldSaver& f, const char*) const {
    // The four are written as fields of their own, so the adapter needs no key and ignores the one
    // it is passed.
    f("minValue", s.minValue());
    f("maxValue", s.maxValue());
    f("wholeNumbers", s.wholeNumbers());
    f("value", s.value());
  }
  template <class L>
  bool Load(L& f, const char*) {
    // The locals start from the slider's present settings, so whatever Read leaves alone is
    // written back unchanged.
    float lo = s.minValue(), hi = s.maxValue(), v = s.value();
    bool whole = s.wholeNumbers();
    f.Read("minValue", lo);
    f.Read("maxValue", hi);
    f.Read("wholeNumbers", whole);
    f.Read("value", v);
    // Going from 0..100 at 50 to 0..10 at 5, this stores 5 first, so the new maximum moves nothing
    // and raises no event.
    s.SetValueWithoutNotify(v);
    s.set_minValue(lo);
    s.set_maxValue(hi);
    s.set_wholeNumbers(whole);
    // Going from 0..1 to 0..10 with a value of 7, the first call could store only 1; this one
    // stores 7.
    s.SetValueWithoutNotify(v);
    return true;
  }
};
template <class S>
SliderValueField<S> SliderValue(S& s) {
  return {s};
}

// "options": [{"text", "image"}] (a bare string is an option's text).
template <class D>
struct OptionsField {
  // Replaces the whole option list on load rather than merging into it.
  static constexpr bool kFieldAdapter = true;
  D& d;
  void Save(FieldSaver& f, const char* key) const {
    nlohmann::json opts = nlohmann::json::array();
    for (const auto& o : d.options) opts.push_back({{"text", o.text}, {"image", o.image}});
    f.out()[key] = std::move(opts);
  }
  template <class L>
  bool Load(L& f, const char* key) {
    const nlohmann::json* it = f.Find(key);
    if (!it || !it->is_array()) return false;
    // Cleared only once the data is known to be an array, so other data leaves the old options
    // standing.
    d.options.clear();
    for (const auto& o : *it) {
      // Entries that are neither string nor object are skipped and later ones move up: ["A", 5,
      // {"text": "B"}] gives A at 0 and B at 1.
      if (o.is_string()) d.options.push_back({o.template get<std::string>(), {}});
      else if (o.is_object()) d.options.push_back({o.value("text", ""), o.value("image", "")});
    }
    return true;
  }
};
template <class D>
OptionsField<D> Options(D& d) {
  return {d};
}

}  // namespace

void RegisterSelectables() {
  ComponentRegistry::Register<Selectable>("Selectable", [](auto& f, auto& c) { SelectableFields(f, c); });
  ComponentRegistry::Register<Button>("Button", [](auto& f, auto& c) { SelectableFields(f, c); });
  ComponentRegistry::Register<Toggle>("Toggle", [](auto& f, auto& c) {
    SelectableFields(f, c);
    // The setter without notice keeps a load from raising onValueChanged; the scrollbar and
    // dropdown values below do the same.
    f("isOn", Prop(c, &Toggle::isOn, &Toggle::SetIsOnWithoutNotify));
    f("group", RefPath(UiAccess::group(c)));
    f("graphic", RefPath(UiAccess::graphic(c)));
  });
  ComponentRegistry::Register<ToggleGroup>("ToggleGroup", [](auto& f, auto& c) { f("allowSwitchOff", c.allowSwitchOff); });
  ComponentRegistry::Register<Slider>("Slider", [](auto& f, auto& c) {
    SelectableFields(f, c);
    // Passed without a key, since the adapter names its own four.
    f(SliderValue(c));
    f("direction", c.direction);
  });
  ComponentRegistry::Register<ScrollRect>("ScrollRect", [](auto& f, auto& c) { ScrollRectFields(f, c); });
  ComponentRegistry::Register<Scrollbar>("Scrollbar", [](auto& f, auto& c) {
    SelectableFields(f, c);
    f("direction", c.direction);
    // Must come before the value, which is snapped to the steps when set: with 3 steps a value of
    // 0.6 loads as 0.5.
    f("numberOfSteps", c.numberOfSteps);
    f("size", Prop(c, &Scrollbar::size, &Scrollbar::set_size));
    f("value", Prop(c, &Scrollbar::value, &Scrollbar::SetValueWithoutNotify));
  });
  ComponentRegistry::Register<InputField>("InputField", [](auto& f, auto& c) { InputFieldFields(f, c); });
  ComponentRegistry::Register<Dropdown>("Dropdown", [](auto& f, auto& c) {
    SelectableFields(f, c);
    f("options", Options(c));
    // After the options: the value is clamped to them.
    f("value", Prop(c, &Dropdown::value, &Dropdown::SetValueWithoutNotify));
    f("captionText", RefPath(UiAccess::caption(c)));
  });
}

}  // namespace engine::ui_types
