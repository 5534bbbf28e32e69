/*
 * Exposes the UI helpers, the message toast and the engine classes they exchange with scripts to
 * one Lua state. Thin lambdas turn script values into native arguments: a table becomes a
 * rectangle, a missing path an empty string, and a new texture goes back together with its size in
 * bytes. Nothing is stored here between calls. BindUiTools registers the engine classes first,
 * then the helpers and the toast that pass them around.
 */
#include "ui/root/tools/lua_bindings.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "engine/render/texture2d.h"
#include "lua/bind.h"
#include "lua/state.h"
#include "ui/root/tools/ui_message_info_update.h"
#include "ui/root/tools/ui_tools.h"

namespace ui {
namespace {

using engine::GameObject;
using engine::Image;
using lua::LuaFunction;
using lua::LuaTable;

// The scripts' rectangles are tables {x =, y =, width =, height =}.
engine::Rect RectOf(const LuaTable& t) {
  engine::Rect r;
  // Without a table the default rectangle goes on to the capture; no field is read.
  if (!t) return r;
  r.x = t.Get<float>("x");
  r.y = t.Get<float>("y");
  r.width = t.Get<float>("width");
  r.height = t.Get<float>("height");
  return r;
}

// A texture handed to the script, which owns it from then on: with what its
// pixels take, in memory and on the device (4 bytes a pixel there), for the
// collector to weigh its small box by.
lua::Owned<engine::Texture2D> ToScript(std::unique_ptr<engine::Texture2D> tex) {
  // A capture that produced no texture gives the script an empty owner, and the size calls below
  // never see a null pointer.
  if (!tex) return {};
  // Both sides are widened before the multiplication, so the product is not formed in int, where a
  // large texture could overflow.
  const std::size_t pixels = static_cast<std::size_t>(tex->width()) * static_cast<std::size_t>(tex->height());
  const std::size_t channels = tex->format() == engine::TextureFormat::RGB24 ? 3 : 4;
  // release() gives up the unique pointer's claim, leaving the returned owner as the only one to
  // delete the texture. The weight adds both copies: 100 x 50 pixels in RGB24 give 5000 * (3 + 4)
  // = 35000 bytes, and any other format gives 5000 * (4 + 4) = 40000.
  return {tex.release(), pixels * (channels + 4)};
}

// Lets scripts leave out the path: nil and an empty string reach the helpers as the same value.
std::string PathOr(const std::optional<std::string>& p) { return p ? *p : std::string(); }

// These classes are bound with getters alone, so scripts can inspect colours, names and sizes but
// change them only through the UITools functions.
void BindEngineParts(lua::State& s) {
  s.BindClass<engine::Graphic>("Graphic")
      .Base<engine::Behaviour>()
      .Property("color",
                [](engine::Graphic& g) {
                  const engine::Color& c = g.color;
                  // The script receives a new list in the order r, g, b, a; writing to that list
                  // does not recolour the graphic.
                  return std::vector<float>{c.r, c.g, c.b, c.a};
                });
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
  // Some names are bound more than once with different argument counts: SetImageSprite takes three
  // or four arguments, GetObjByFindChild two or three. A new form under an existing name should
  // keep its count distinct so that calls stay unambiguous.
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
                // The path is optional here and in SetImageGrayGo's counterpart below; it is
                // turned into a plain string before the call.
                UITools::SetImageSpriteGo(go, type, id, unused, PathOr(path));
              })
      .Static("LoadSpriteAsync",
              [](int type, int id, std::function<void(engine::Sprite*)> cb, bool flag) {
                UITools::LoadSpriteAsync(
                    type, id,
                    [cb = std::move(cb)](std::shared_ptr<engine::Sprite> sp) {
                      // An empty callback is skipped, so the load can be started without one. The
                      // shared pointer is held by this lambda's parameter during the call, while
                      // the script is given only the raw pointer; a null sprite is passed on as
                      // null.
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
  // The named list keeps its backing array until the function returns, so both registrations below
  // can read it. The values are 0, 1 and 2, cast to double for Lua, and the key "Destory" must
  // keep its spelling because scripts look it up by that name.
  const std::initializer_list<std::pair<const char*, double>> kinds = {
      {"None", static_cast<double>(CompleteEventTypeEnum::None)},
      {"Hide", static_cast<double>(CompleteEventTypeEnum::Hide)},
      {"Destory", static_cast<double>(CompleteEventTypeEnum::Destory)}};
  // The same kinds are registered twice, here for the state and again inside the class at the end
  // of its chain, so one list keeps both in step.
  lua::Enum(s.L(), "CompleteEventTypeEnum", kinds);
  using T = UI_MessageInfo_Update;
  // Update and FinishEvent are callable from scripts too. FinishEvent applies the end mode and
  // calls the completion function on each call, whether or not the animation has ended.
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

void BindUiTools(lua::State& state) {
  BindEngineParts(state);
  BindTools(state);
  BindToast(state);
}

}  // namespace ui
