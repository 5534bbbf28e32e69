// Selectables: button, toggle and group, slider, scroll view, input field, dropdown.
#include "engine/ui/kind_fields.h"

namespace engine::ui_types {

void RegisterSelectables() {
  {
    Props<Selectable> p;
    SelectableProps(p);
    p.Register("Selectable");
  }
  {
    Props<Button> p;
    SelectableProps(p);
    p.Register("Button");
  }
  {
    Props<Toggle> p;
    SelectableProps(p)
        .add([](const Toggle& c, json& j) { j["isOn"] = c.isOn(); },
             [](Toggle& c, const json& j) {
               bool on = c.isOn();
               Get(j, "isOn", on);
               c.SetIsOnWithoutNotify(on);
             })
        .add(ZQ_REF("group", group))
        .add(ZQ_REF("graphic", graphic));
    p.Register("Toggle");
  }
  {
    Props<ToggleGroup> p;
    p.add(ZQ_FIELD(allowSwitchOff));
    p.Register("ToggleGroup");
  }
  {
    Props<Slider> p;
    SelectableProps(p)
        .add([](const Slider& c, json& j) {
               j["minValue"] = c.minValue();
               j["maxValue"] = c.maxValue();
               j["wholeNumbers"] = c.wholeNumbers();
               j["value"] = c.value();
             },
             [](Slider& c, const json& j) {
               float lo = c.minValue(), hi = c.maxValue(), v = c.value();
               bool whole = c.wholeNumbers();
               Get(j, "minValue", lo);
               Get(j, "maxValue", hi);
               Get(j, "wholeNumbers", whole);
               Get(j, "value", v);
               c.SetValueWithoutNotify(v);  // settings below may re-clamp it
               c.set_minValue(lo);
               c.set_maxValue(hi);
               c.set_wholeNumbers(whole);
               c.SetValueWithoutNotify(v);
             })
        .add(ZQ_FIELD(direction));
    p.Register("Slider");
  }
  {
    Props<ScrollRect> p;
    p.add(ZQ_FIELD(horizontal)).add(ZQ_FIELD(vertical)).add(ZQ_FIELD(movementType)).add(ZQ_FIELD(elasticity))
        .add(ZQ_FIELD(inertia)).add(ZQ_FIELD(decelerationRate)).add(ZQ_FIELD(scrollSensitivity))
        .add(ZQ_REF("content", content))
        .add(ZQ_REF("viewport", viewport));
    p.Register("ScrollRect");
  }
  {
    Props<InputField> p;
    SelectableProps(p)
        .add([](const InputField& c, json& j) {
               j["text"] = c.text();
               j["characterLimit"] = c.characterLimit();
             },
             [](InputField& c, const json& j) {
               int limit = c.characterLimit();
               std::string t = c.text();
               Get(j, "characterLimit", limit);
               Get(j, "text", t);
               c.set_characterLimit(limit);
               c.SetTextWithoutNotify(t);
             })
        .add(ZQ_FIELD(contentType)).add(ZQ_FIELD(lineType)).add(ZQ_FIELD(readOnly))
        .add(ZQ_REF("textComponent", textComponent))
        .add(ZQ_REF("placeholder", placeholder));
    p.Register("InputField");
  }
  {
    Props<Dropdown> p;
    SelectableProps(p)
        .add([](const Dropdown& c, json& j) {
               json opts = json::array();
               for (const auto& o : c.options) opts.push_back({{"text", o.text}, {"image", o.image}});
               j["options"] = std::move(opts);
               j["value"] = c.value();
             },
             [](Dropdown& c, const json& j) {
               if (auto it = j.find("options"); it != j.end() && it->is_array()) {
                 c.options.clear();
                 for (const auto& o : *it) {
                   if (o.is_string()) c.options.push_back({o.get<std::string>(), {}});
                   else if (o.is_object()) c.options.push_back({o.value("text", ""), o.value("image", "")});
                 }
               }
               int v = c.value();
               Get(j, "value", v);
               c.SetValueWithoutNotify(v);
             })
        .add(ZQ_REF("captionText", caption));
    p.Register("Dropdown");
  }
}

}  // namespace engine::ui_types
