#include "ui/root/widgets/install_widgets.h"

#include <nlohmann/json.hpp>

#include "engine/objects/component_registry.h"
#include "ui/root/widgets/ui_test_full_panel.h"
#include "ui/root/widgets/ui_world_text_update.h"

namespace ui {

namespace {

using nlohmann::json;

void ReadVec3(const json& j, const char* key, engine::Vector3& v) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array() || it->size() != 3) return;
  for (int i = 0; i < 3; ++i)
    if ((*it)[i].is_number()) v[i] = (*it)[i].get<float>();
}

template <class T>
void ReadRef(const json& j, const char* key, engine::UiRef<T>& r) {
  if (auto it = j.find(key); it != j.end()) r.FromJson(*it);
}

}  // namespace

void InstallWidgets() {
  engine::ComponentRegistry::Register<UI_WorldText_Update>(
      "UI_WorldText_Update",
      [](const UI_WorldText_Update& c, json& j) {
        j["target"] = c.target.ToJson(&c);
        j["offset"] = json::array({c.offset.x, c.offset.y, c.offset.z});
      },
      [](UI_WorldText_Update& c, const json& j) {
        ReadRef(j, "target", c.target);
        ReadVec3(j, "offset", c.offset);
      });
  engine::ComponentRegistry::Register<UI_TestFull_Panel>(
      "UI_TestFull_Panel",
      [](const UI_TestFull_Panel& c, json& j) {
        j["Text_Desc"] = c.Text_Desc.ToJson(&c);
        j["Button_Close"] = c.Button_Close.ToJson(&c);
        j["Text_Close"] = c.Text_Close.ToJson(&c);
        j["UI_Camera"] = c.UI_Camera.ToJson(&c);
        j["Text_Change"] = c.Text_Change.ToJson(&c);
      },
      [](UI_TestFull_Panel& c, const json& j) {
        ReadRef(j, "Text_Desc", c.Text_Desc);
        ReadRef(j, "Button_Close", c.Button_Close);
        ReadRef(j, "Text_Close", c.Text_Close);
        ReadRef(j, "UI_Camera", c.UI_Camera);
        ReadRef(j, "Text_Change", c.Text_Change);
      });
}

}  // namespace ui
