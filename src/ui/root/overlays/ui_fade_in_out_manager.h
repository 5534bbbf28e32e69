#pragma once
// The fade overlay's service: darkens the whole screen to black and brings
// it back, telling the caller when each fade is over. The single instance
// (GetInst) asks the panel manager for "UI_FadeInOut_Panel" from the bundles
// and remembers a fade requested before the panel has arrived (the latest
// request's callbacks replace an earlier one's, whose script function is
// released and never called; each direction keeps its own duration, and a
// waiting fade-in wins over a waiting fade-out); the panel's arrival serves
// that one fade and ends the waiting, the other direction's included. CloseUI releases what the
// service holds, closes the panel and forgets the instance; a panel that
// arrives after that is closed on arrival. Main thread only.
#include <functional>

#include "engine/objects/object.h"
#include "lua/ref.h"
#include "ui/root/overlays/shared_service.h"
#include "ui/root/overlays/ui_fade_in_out_update.h"

namespace ui {

class UI_FadeInOut_Manager : public detail::SharedService {
 public:
  static constexpr const char* kPanelName = "UI_FadeInOut_Panel";

  // The single instance, created on first use together with its panel request.
  static UI_FadeInOut_Manager& GetInst();
  // Whether the single instance exists (never creates it).
  static bool IsExist();

  // Fades from transparent to opaque black; the script function (when
  // given) and then the native callback (when given) run once it is over.
  void FadeIn(float duration, const lua::LuaFunction& luaFunc = {}, std::function<void()> callback = {});
  // Fades from opaque black to transparent.
  void FadeOut(float duration, const lua::LuaFunction& luaFunc = {}, std::function<void()> callback = {});
  // Ends the service and closes its panel. On the single instance this is
  // its end: nothing of it may be used by native code afterwards.
  void CloseUI();

  // ---- state, for tests and diagnostics ----
  UI_FadeInOut_Update* view() const { return m_View.get(); }
  float pendingFadeIn() const noexcept { return m_PendingFadeIn; }
  float pendingFadeOut() const noexcept { return m_PendingFadeOut; }
  bool holdsLuaFunc() const { return m_LuaFunc.IsAlive(); }

  // Forgets the single instance without closing its panel (tests).
  static void ResetForTests();

 private:
  UI_FadeInOut_Manager() = default;
  void RequestPanel();
  void OnPanelCreated(engine::GameObject* panel);
  void OnPanelFailed();
  // The view arrived once and is gone, though the service was not closed
  // (the game's reset clears every panel): a new panel is asked for.
  void RequestLostPanel();

  static UI_FadeInOut_Manager* m_Instance;
  engine::Ref<UI_FadeInOut_Update> m_View;
  float m_PendingFadeIn = -1.0f;
  float m_PendingFadeOut = -1.0f;
  lua::LuaFunction m_LuaFunc;
  std::function<void()> m_Callback;
  bool m_Closed = false;  // CloseUI ran: a panel still on its way is not wanted
  bool m_PanelFailed = false;  // the panel manager opened no panel for this service
  bool m_ViewArrived = false;  // a view came for the last panel request
};

}  // namespace ui
