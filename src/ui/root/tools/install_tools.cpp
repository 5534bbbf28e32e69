#include "ui/root/tools/install_tools.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/component_registry.h"
#include "engine/texture2d.h"
#include "lua/bind.h"
#include "lua/state.h"
#include "script/lua_manager.h"
#include "ui/root/tools/rect_fixed_scale.h"
#include "ui/root/tools/ui_message_info_update.h"
#include "ui/root/tools/ui_tools.h"

namespace ui {
namespace {

using engine::GameObject;
using engine::Image;
using lua::LuaFunction;
using lua::LuaTable;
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

// The scripts' rectangles are tables {x =, y =, width =, height =}.
engine::Rect RectOf(const LuaTable& t) {
  engine::Rect r;
  if (!t) return r;
  r.x = t.Get<float>("x");
  r.y = t.Get<float>("y");
  r.width = t.Get<float>("width");
  r.height = t.Get<float>("height");
  return r;
}

// A texture handed to the script, which owns it from then on.
lua::Owned<engine::Texture2D> ToScript(std::unique_ptr<engine::Texture2D> tex) {
  return lua::Owned<engine::Texture2D>{tex.release()};
}

std::string PathOr(const std::optional<std::string>& p) { return p ? *p : std::string(); }

void BindEngineParts(lua::State& s) {
  s.BindClass<engine::Graphic>("Graphic")
      .Base<engine::Behaviour>()
      .Property("color",
                [](engine::Graphic& g) { return std::vector<float>{g.color.r, g.color.g, g.color.b, g.color.a}; });
  s.BindClass<engine::Sprite>("Sprite")
      .Base<engine::Object>()
      .Property("name", [](engine::Sprite& sp) { return sp.name(); });
  s.BindClass<Image>("Image")
      .Base<engine::Graphic>()
      .Property("sprite", [](Image& i) { return i.sprite().get(); })
      .Property("spriteName", [](Image& i) { return i.spriteName(); });
  s.BindClass<engine::Texture2D>("Texture2D")
      .Base<engine::Object>()
      .Property("width", [](engine::Texture2D& t) { return t.width(); })
      .Property("height", [](engine::Texture2D& t) { return t.height(); });
}

void BindTools(lua::State& s) {
  s.BindClass<UITools>("UITools")
      .Base<engine::Behaviour>()
      // The camera form first: the static forms then join its overload set.
      .Method("CaptureScreen",
              [](UITools& self, engine::Camera* cam, LuaTable rect) {
                return ToScript(self.CaptureScreen(cam, RectOf(rect)));
              })
      .Static("CaptureScreen", [](LuaTable rect) { return ToScript(UITools::CaptureScreen(RectOf(rect))); })
      .Static("SetImageSpriteWithCallback",
              [](Image* img, int type, int id, std::function<void()> cb) {
                UITools::SetImageSpriteWithCallback(img, type, id, std::move(cb));
              })
      .Static("SetImageSprite", [](Image* img, int type, int id) { UITools::SetImageSprite(img, type, id); })
      .Static("SetImageSprite",
              [](Image* img, int type, int id, int unused) { UITools::SetImageSprite(img, type, id, unused); })
      .Static("SetImageSpriteGo",
              [](GameObject* go, int type, int id, int unused, std::optional<std::string> path) {
                UITools::SetImageSpriteGo(go, type, id, unused, PathOr(path));
              })
      .Static("LoadSpriteAsync",
              [](int type, int id, std::function<void(engine::Sprite*)> cb, bool flag) {
                UITools::LoadSpriteAsync(
                    type, id,
                    [cb = std::move(cb)](std::shared_ptr<engine::Sprite> sp) {
                      if (cb) cb(sp.get());
                    },
                    flag);
              })
      .Static("SetButtonSpriteState", [](GameObject* go, int type, int id, int state) {
        UITools::SetButtonSpriteState(go, type, id, state);
      })
      .Static("SetButtonGray", [](GameObject* go, bool gray) { UITools::SetButtonGray(go, gray); })
      .Static("SetGrayImageType", [](Image* img, bool gray) { return UITools::SetGrayImageType(img, gray); })
      .Static("SetGrayImageGo",
              [](GameObject* go, bool gray, std::optional<std::string> path) {
                UITools::SetGrayImageGo(go, gray, PathOr(path));
              })
      .Static("SetImagesColorInChildren",
              [](GameObject* go, float r, float g, float b, float a) {
                UITools::SetImagesColorInChildren(go, r, g, b, a);
              })
      .Static("SetRectSize", [](GameObject* go, float w, float h) { UITools::SetRectSize(go, w, h); })
      .Static("GetComponentInChildren",
              [](GameObject* go, const std::string& type) { return UITools::GetComponentInChildren(go, type); })
      .Static("GetObjByFindChild",
              [](GameObject* parent, const std::string& name) { return UITools::GetObjByFindChild(parent, name); })
      .Static("GetObjByFindChild",
              [](GameObject* parent, const std::string& name, bool active) {
                return UITools::GetObjByFindChild(parent, name, active);
              })
      .Static("GetComponentByFindChild",
              [](GameObject* parent, const std::string& name, const std::string& type) {
                return UITools::GetComponentByFindChild(parent, name, type);
              })
      .Static("HideAllUI", [](bool hide) { UITools::HideAllUI(hide); })
      .StaticProperty("IsPassedEvent", &UITools::IsPassedEvent)
      // Write-only: reading it gives nil.
      .StaticProperty("EnableUIEvent", [] {}, [](bool on) { UITools::EnableUIEvent(on); });
}

void BindToast(lua::State& s) {
  const std::initializer_list<std::pair<const char*, double>> kinds = {
      {"None", static_cast<double>(CompleteEventTypeEnum::None)},
      {"Hide", static_cast<double>(CompleteEventTypeEnum::Hide)},
      {"Destory", static_cast<double>(CompleteEventTypeEnum::Destory)}};
  lua::Enum(s.L(), "CompleteEventTypeEnum", kinds);
  using T = UI_MessageInfo_Update;
  s.BindClass<T>("UI_MessageInfo_Update")
      .Base<engine::Behaviour>()
      .Method("SetMessageInfoText", [](T& t, const std::string& text) { t.SetMessageInfoText(text); })
      .Method("SetMessageInfoIcon", [](T& t, int kind, int id) { t.SetMessageInfoIcon(kind, id); })
      .Method("SetMessageTaskIcon", [](T& t, int kind, int id) { t.SetMessageTaskIcon(kind, id); })
      .Method("SetMessageHeadIcon", [](T& t, int id) { t.SetMessageHeadIcon(id); })
      .Method("SetMessageButton", [](T& t, int value, LuaFunction f) { t.SetMessageButton(value, f); })
      .Method("SetCompleteFunc", [](T& t, LuaFunction f) { t.SetCompleteFunc(std::move(f)); })
      .Method("FinishEvent", [](T& t) { t.FinishEvent(); })
      .Method("Update", [](T& t) { t.Update(); })
      .Property("m_CompleteType", &T::m_CompleteType)
      .Enum("CompleteEventTypeEnum", kinds);
}

}  // namespace

void RegisterUiToolsComponents() {
  static std::once_flag once;
  std::call_once(once, RegisterAll);
}

void BindUiTools(lua::State& state) {
  BindEngineParts(state);
  BindTools(state);
  BindToast(state);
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
