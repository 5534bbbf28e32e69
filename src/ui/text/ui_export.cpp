/*
 * Saves and loads a UIExport component through the component registry. Register ties the kind's
 * name to a function that lists its two fields: exportPath is handed over as it is, while the list
 * goes through ExportListField, whose Save and Load turn it into a JSON array and back.
 */
#include "ui/text/ui_export.h"

#include <nlohmann/json.hpp>

#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"

namespace ui {

namespace {
// "exportGameobject": [{"obj": path, "name": text, "type": text}, ...].
template <class E>
struct ExportListField {
  static constexpr bool kFieldAdapter = true;
  E& e;
  void Save(engine::FieldSaver& f, const char* key) const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& info : e.exportGameobject)
      list.push_back({{"obj", info.obj.ToJson(&f.owner())}, {"name", info.name}, {"type", info.type}});
    f.out()[key] = std::move(list);
  }
  template <class L>
  bool Load(L& f, const char* key) {
    const nlohmann::json* j = f.Find(key);
    if (!j || !j->is_array()) return false;
    // Cleared only once an array is found: a missing key or another kind of value returns false
    // and leaves the list as it was.
    e.exportGameobject.clear();
    for (const auto& item : *j) {
      // Such an item is dropped, so the list can end up shorter than the array.
      if (!item.is_object()) continue;
      UIExport::ExportInfo info;
      if (auto it = item.find("obj"); it != item.end()) info.obj.FromJson(*it);
      // A name or type that is not text is left empty.
      if (auto it = item.find("name"); it != item.end() && it->is_string()) info.name = it->get<std::string>();
      if (auto it = item.find("type"); it != item.end() && it->is_string()) info.type = it->get<std::string>();
      e.exportGameobject.push_back(std::move(info));
    }
    return true;
  }
};
}  // namespace

void UIExport::Register() {
  static engine::OncePerWorld once;
  once([] {
    engine::ComponentRegistry::Register<UIExport>("UIExport", [](auto& f, auto& c) {
      f("exportGameobject", ExportListField<std::remove_reference_t<decltype(c)>>{c});
      f("exportPath", c.exportPath);
    });
  });
}

}  // namespace ui
