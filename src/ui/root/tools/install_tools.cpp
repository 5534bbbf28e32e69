#include "ui/root/tools/install_tools.h"

#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/objects/component_registry.h"
#include "script/lua_manager.h"
#include "ui/root/tools/lua_bindings.h"
#include "ui/root/tools/rect_fixed_scale.h"
#include "ui/root/tools/ui_message_info_update.h"
#include "ui/root/tools/ui_tools.h"

namespace ui {
namespace {

using nlohmann::json;

template <class T>
void ReadRef(const json& j, const char* key, engine::UiRef<T>& r) {
  if (auto it = j.find(key); it != j.end()) r.FromJson(*it);
}

// A sprite named in a template (as images name theirs); bundles give the real one.
void ReadSprite(const json& j, const char* key, std::shared_ptr<engine::Sprite>& s) {
  auto it = j.find(key);
  if (it == j.end()) return;
  if (!it->is_string() || it->get<std::string>().empty()) {
    s.reset();
    return;
  }
  const auto name = it->get<std::string>();
  if (!s || s->name() != name) s = std::make_shared<engine::Sprite>(name);
}

void RegisterAll() {
  engine::RegisterUiComponents();
  engine::ComponentRegistry::Register<UITools>("UITools");
  engine::ComponentRegistry::Register<UIButtonHelper>(
      "UIButtonHelper",
      [](const UIButtonHelper& c, json& j) {
        if (c.normal) j["normal"] = c.normal->name();
        if (c.gray) j["gray"] = c.gray->name();
      },
      [](UIButtonHelper& c, const json& j) {
        ReadSprite(j, "normal", c.normal);
        ReadSprite(j, "gray", c.gray);
      });
  engine::ComponentRegistry::Register<UI_MessageInfo_Update>(
      "UI_MessageInfo_Update",
      [](const UI_MessageInfo_Update& c, json& j) {
        j["m_Image_BG"] = c.m_Image_BG.ToJson(&c);
        j["m_Text"] = c.m_Text.ToJson(&c);
        j["m_ani"] = c.m_ani.ToJson(&c);
        j["m_ImageIcon"] = c.m_ImageIcon.ToJson(&c);
        j["m_ImageTask"] = c.m_ImageTask.ToJson(&c);
        j["m_ImageHead"] = c.m_ImageHead.ToJson(&c);
        j["m_Button"] = c.m_Button.ToJson(&c);
        j["m_CompleteType"] = static_cast<int>(c.m_CompleteType);
      },
      [](UI_MessageInfo_Update& c, const json& j) {
        ReadRef(j, "m_Image_BG", c.m_Image_BG);
        ReadRef(j, "m_Text", c.m_Text);
        ReadRef(j, "m_ani", c.m_ani);
        ReadRef(j, "m_ImageIcon", c.m_ImageIcon);
        ReadRef(j, "m_ImageTask", c.m_ImageTask);
        ReadRef(j, "m_ImageHead", c.m_ImageHead);
        ReadRef(j, "m_Button", c.m_Button);
        if (auto it = j.find("m_CompleteType"); it != j.end() && it->is_number_integer())
          c.m_CompleteType = static_cast<CompleteEventTypeEnum>(it->get<int>());
      });
  engine::ComponentRegistry::Register<RectFixedScale>(
      "RectFixedScale",
      [](const RectFixedScale& c, json& j) {
        j["StandSize"] = json::array({c.StandSize.x, c.StandSize.y});
        j["BaseOnWidth"] = c.BaseOnWidth;
      },
      [](RectFixedScale& c, const json& j) {
        if (auto it = j.find("StandSize"); it != j.end() && it->is_array() && it->size() == 2)
          for (int i = 0; i < 2; ++i)
            if ((*it)[i].is_number()) c.StandSize[i] = (*it)[i].get<float>();
        if (auto it = j.find("BaseOnWidth"); it != j.end() && it->is_boolean()) c.BaseOnWidth = it->get<bool>();
      });
}

}  // namespace

void RegisterUiToolsComponents() {
  static std::once_flag once;
  std::call_once(once, RegisterAll);
}

void InstallUiTools() {
  RegisterUiToolsComponents();
  // Once per process: a second binder would give every member a duplicate overload.
  static const bool bound = [] {
    script::LuaManager::AddBinder([](lua::State& s) { BindUiTools(s); });
    return true;
  }();
  (void)bound;
}

}  // namespace ui
