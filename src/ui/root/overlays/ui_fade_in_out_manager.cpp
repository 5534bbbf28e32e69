#include "ui/root/overlays/ui_fade_in_out_manager.h"

#include <string>

#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "script/panel_manager.h"
#include "ui/root/overlays/install_overlays.h"

namespace ui {

UI_FadeInOut_Manager* UI_FadeInOut_Manager::m_Instance = nullptr;

namespace {
// A waiting fade's duration as kept until the panel arrives. Below 0 means
// "none waiting", so a duration below 0 or of no number (which the view ends
// at once) waits as one of 0 seconds: the request and its callbacks are
// served when the panel comes, as they would have been on a ready view.
float WaitingDuration(float duration) { return duration >= 0.0f ? duration : 0.0f; }
}  // namespace

UI_FadeInOut_Manager& UI_FadeInOut_Manager::GetInst() {
  if (!m_Instance) {
    m_Instance = new UI_FadeInOut_Manager();
    m_Instance->RequestPanel();
  }
  return *m_Instance;
}

bool UI_FadeInOut_Manager::IsExist() { return m_Instance != nullptr; }

void UI_FadeInOut_Manager::ResetForTests() {
  UI_FadeInOut_Manager* old = m_Instance;
  m_Instance = nullptr;
  if (old) {
    old->m_Closed = true;
    old->Retire();
  }
}

void UI_FadeInOut_Manager::RequestPanel() {
  RegisterOverlayComponents();
  std::shared_ptr<engine::Lifetime> life = this->life();
  script::PanelManager::CreatePanel(
      kPanelName,
      [this, life](engine::GameObject* panel) {
        if (!life->alive || m_Closed) {
          // The service was closed while its panel loaded: close the panel
          // too, so that the name is free for the next service.
          script::PanelManager::ClosePanelUI(panel);
          return;
        }
        OnPanelCreated(panel);
      },
      false,
      [this, life] {
        if (life->alive && !m_Closed) OnPanelFailed();
      },
      // An overlay without its view or its black image can never fade: it is
      // no overlay, and the service ends as it does when no panel opens.
      [](engine::GameObject* panel) {
        const auto* view = panel->GetComponent<UI_FadeInOut_Update>();
        if (!view) return std::string("carries no UI_FadeInOut_Update");
        if (!view->image()) return std::string("has no black image");
        return std::string();
      });
}

// No overlay will come for this service: it closes, as a later fade would
// close it, so that whoever waits for its fade is not left waiting, and the
// next fade asks for the panel again. A failure told while the service is
// being made (the load answered inside the request) is kept for its first fade.
void UI_FadeInOut_Manager::OnPanelFailed() {
  m_PanelFailed = true;
  if (m_PendingFadeIn >= 0.0f || m_PendingFadeOut >= 0.0f) CloseUI();
}

void UI_FadeInOut_Manager::RequestLostPanel() {
  if (m_Closed || !m_ViewArrived || m_View) return;
  m_ViewArrived = false;
  RequestPanel();  // may arrive, or fail, within the call
}

void UI_FadeInOut_Manager::OnPanelCreated(engine::GameObject* panel) {
  m_View = engine::Ref<UI_FadeInOut_Update>(panel->GetComponent<UI_FadeInOut_Update>());
  m_ViewArrived = static_cast<bool>(m_View);
  if (!m_View || (m_PendingFadeIn < 0.0f && m_PendingFadeOut < 0.0f)) return;
  // The waiting fade is served now, once, a fade-in before a fade-out, with
  // the callbacks of the later request. All that waited is handed over or
  // dropped here: a panel that comes later (after the reset cleared this
  // one) must not run the fade that did not run, nor these callbacks again.
  const bool in = m_PendingFadeIn >= 0.0f;
  const float duration = in ? m_PendingFadeIn : m_PendingFadeOut;
  m_PendingFadeIn = -1.0f;
  m_PendingFadeOut = -1.0f;
  lua::LuaFunction luaFunc = std::move(m_LuaFunc);
  std::function<void()> callback = std::move(m_Callback);
  m_Callback = nullptr;
  if (in) {
    FadeIn(duration, luaFunc, std::move(callback));
  } else {
    FadeOut(duration, luaFunc, std::move(callback));
  }
}

void UI_FadeInOut_Manager::FadeIn(float duration, const lua::LuaFunction& luaFunc, std::function<void()> callback) {
  RequestLostPanel();
  if (m_PanelFailed) {
    CloseUI();
    return;
  }
  if (m_View) {
    m_View->FadeIn(duration, luaFunc, std::move(callback));
    m_PendingFadeIn = -1.0f;
    return;
  }
  m_PendingFadeIn = WaitingDuration(duration);
  // The latest waiting request's callbacks replace the earlier one's.
  m_LuaFunc.Release();
  m_LuaFunc = luaFunc;
  m_Callback = std::move(callback);
}

void UI_FadeInOut_Manager::FadeOut(float duration, const lua::LuaFunction& luaFunc, std::function<void()> callback) {
  RequestLostPanel();
  if (m_PanelFailed) {
    CloseUI();
    return;
  }
  if (m_View) {
    m_View->FadeOut(duration, luaFunc, std::move(callback));
    m_PendingFadeOut = -1.0f;
    return;
  }
  m_PendingFadeOut = WaitingDuration(duration);
  m_LuaFunc.Release();
  m_LuaFunc = luaFunc;
  m_Callback = std::move(callback);
}

void UI_FadeInOut_Manager::CloseUI() {
  m_LuaFunc.Release();
  m_Callback = nullptr;
  if (m_View) {
    m_View->CloseUI();
    m_View.reset();
  }
  m_Closed = true;
  // Only the single instance is forgotten; an old service that a script kept
  // must not take the current one's slot with it.
  if (m_Instance == this) {
    m_Instance = nullptr;
    Retire();
  }
}

namespace {
// The fade overlay.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "ui::UI_FadeInOut_Manager", engine::reset_rank::kUi, [] { UI_FadeInOut_Manager::ResetForTests(); }};
}  // namespace

}  // namespace ui
