#include "ui/transitions/lua_bindings.h"

#include <fstream>
#include <mutex>
#include <optional>
#include <string>

#include "engine/render/camera.h"
#include "engine/render/texture2d.h"
#include "lua/bind.h"
#include "lua/ref.h"
#include "lua/state.h"
#include "script/lua_manager.h"
#include "ui/transitions/ui_switch_screen_update.h"

namespace ui {

namespace {
using Switch = UI_SwitchScreen_Update;

// The capture as a PNG file a person can look at; false without a capture.
bool SaveCapture(const std::string& path) {
  auto pic = Switch::CapturePicture();
  if (!pic) return false;
  const std::vector<std::uint8_t> png = pic->EncodeToPNG();
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return !png.empty() && static_cast<bool>(out);
}
}  // namespace

void BindTransitions(lua::State& s) {
  s.BindClass<Switch>("UI_SwitchScreen_Update")
      .Base<engine::Behaviour>()
      .StaticProperty("Instance", [] { return Switch::Instance(); })
      .Static("SetPrefabName", [](const std::string& a, const std::string& b) { Switch::SetPrefabName(a, b); })
      .Static("ReleaseUI", [] { Switch::ReleaseUI(); })
      .Static("ReleaseAll", [] { Switch::ReleaseAll(); })
      .Static("SaveCapture", [](const std::string& path) { return SaveCapture(path); })
      .StaticProperty("m_rt", [] { return Switch::CaptureTexture().get(); })
      .StaticProperty("m_ShowCamera", [] { return Switch::ShowCamera(); })
      .Method("SetSwitchScreenParam", [](Switch& w, int depth, int height) { w.SetSwitchScreenParam(depth, height); })
      .Method("ClearCamera", [](Switch& w) { w.ClearCamera(); })
      .Method("AddCamera", [](Switch& w, engine::Camera* c) { w.AddCamera(c); })
      .Method("SetBlackBGShow", [](Switch& w, bool show) { w.SetBlackBGShow(show); })
      .Method("DoCaptureAndPlay",
              [](Switch& w, float delay, float hold, bool hideBlackBG, std::optional<lua::LuaFunction> fn) {
                Switch::Callback cb;
                if (fn && fn->IsAlive()) cb = [f = *fn] { f.Invoke<void>(); };
                w.DoCaptureAndPlay(delay, hold, hideBlackBG, std::move(cb));
              })
      .Method("DelayCallLuaFunction",
              [](Switch& w, float delay, std::optional<lua::LuaFunction> fn) {
                if (fn && fn->IsAlive()) w.DelayCallLuaFunction(delay, [f = *fn] { f.Invoke<void>(); });
              })
      .Property("m_Depth", &Switch::m_Depth)
      .Property("m_Height", &Switch::m_Height)
      .Property("Playing", [](Switch& w) { return w.Playing(); });
}

void InstallTransitions() {
  static std::once_flag once;
  std::call_once(once, [] { script::LuaManager::AddBinder([](lua::State& s) { BindTransitions(s); }); });
}

}  // namespace ui
