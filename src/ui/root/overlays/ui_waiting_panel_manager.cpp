#include "ui/root/overlays/ui_waiting_panel_manager.h"

#include <string>

#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/objects/transform.h"
#include "script/panel_manager.h"
#include "script/util.h"
#include "ui/root/overlays/float_delay_ctrl.h"
#include "ui/root/overlays/install_overlays.h"

namespace ui {

UI_Waiting_Panel_Manager* UI_Waiting_Panel_Manager::_instance = nullptr;

UI_Waiting_Panel_Manager& UI_Waiting_Panel_Manager::GetInstance() {
  if (!_instance) {
    _instance = new UI_Waiting_Panel_Manager();
    _instance->CreateWaitingPanel();
  } else {
    _instance->RequestLostPanel();
  }
  return *_instance;
}

bool UI_Waiting_Panel_Manager::Exists() { return _instance != nullptr; }

void UI_Waiting_Panel_Manager::ResetForTests() {
  UI_Waiting_Panel_Manager* old = _instance;
  _instance = nullptr;
  if (old) {
    old->_discarded = true;
    old->Retire();
  }
}

void UI_Waiting_Panel_Manager::RequestLostPanel() {
  if (_discarded || !_panelArrived || _panel) return;
  _panelArrived = false;
  _normalWaitCount = 0;
  _netWaitCount = 0;
  _imageBG.reset();
  _buttonRecover.reset();
  CreateWaitingPanel();
}

void UI_Waiting_Panel_Manager::CreateWaitingPanel() {
  _isReady = false;
  // The template names the float delay control; it must be known by name
  // before the template is built.
  RegisterOverlayComponents();
  std::shared_ptr<engine::Lifetime> life = this->life();
  script::PanelManager::CreatePanel(
      kPanelName,
      [this, life](engine::GameObject* panel) {
        if (!life->alive || _discarded) {
          // Nobody wants this panel any more; closing it now frees its name
          // for the overlay that replaced the closed one.
          script::PanelManager::ClosePanelUI(panel);
          return;
        }
        OnPanelCreated(panel);
      },
      false);
}

void UI_Waiting_Panel_Manager::OnPanelCreated(engine::GameObject* panel) {
  _panel = engine::Ref<engine::GameObject>(panel);
  _panelArrived = static_cast<bool>(_panel);
  engine::Transform* bg = panel ? panel->transform()->Find("Image_BG") : nullptr;
  engine::Transform* button = panel ? panel->transform()->Find("Button_Recover") : nullptr;
  _imageBG = engine::Ref<engine::GameObject>(bg ? bg->gameObject() : nullptr);
  _buttonRecover = engine::Ref<engine::GameObject>(button ? button->gameObject() : nullptr);
  if (_panel) _panel->SetActive(false);
  if (_imageBG) _imageBG->SetActive(false);
  if (_buttonRecover) _buttonRecover->SetActive(false);
  // A template without its background or button cannot show anything.
  _isReady = _panel && _imageBG && _buttonRecover;
  if (!_isReady)
    engine::Debug::LogError(std::string("UI_Waiting_Panel_Manager: panel ") + kPanelName +
                            " lacks Image_BG or Button_Recover; waits will not be shown");
}

void UI_Waiting_Panel_Manager::ShowUI(FloatType type) {
  RequestLostPanel();
  if (_isReady) ShowUI(type, _defaultDelay);
}

void UI_Waiting_Panel_Manager::ShowUI(FloatType type, float delaySeconds) {
  RequestLostPanel();
  // A wait of no kind is never counted, so no hide ends it: the touch
  // catcher it brought up would hold the screen for good.
  if (type != FloatType::NETCONNECTING && type != FloatType::NORMALWAITTING) {
    engine::Debug::LogError("UI_Waiting_Panel_Manager.ShowUI: " + std::to_string(static_cast<std::int32_t>(type)) +
                            " is no FloatType (NETCONNECTING 0, NORMALWAITTING 1); no wait is shown");
    return;
  }
  if (!ShowImageBG()) return;
  ++_shows;
  switch (type) {
    case FloatType::NORMALWAITTING: {
      const std::int32_t before = _normalWaitCount++;
      if (before < 0 || _isSilent || _isForceSilent || _netWaitCount > 0) return;
      StartDelayedShow(delaySeconds, true);
      return;
    }
    case FloatType::NETCONNECTING: {
      const std::int32_t before = _netWaitCount++;
      if (before < 0 || _isSilent || _isForceSilent) return;
      StartDelayedShow(delaySeconds, false);
      return;
    }
  }
}

void UI_Waiting_Panel_Manager::HideUI(FloatType type) {
  switch (type) {
    case FloatType::NORMALWAITTING:
      --_normalWaitCount;
      if (_normalWaitCount <= 0 && _netWaitCount <= 0) {
        // Cleared before the hide: its event's handler may begin the next
        // wait, or close the overlay, which is not touched afterwards.
        _normalWaitCount = 0;
        HidePanel();
      }
      return;
    case FloatType::NETCONNECTING:
      --_netWaitCount;
      if (_netWaitCount > 0) return;
      _netWaitCount = 0;
      // Normal waits still open: back to their look (no text) after the delay.
      if (_normalWaitCount >= 1) StartDelayedShow(_defaultDelay, true);
      else HidePanel();
      return;
  }
}

bool UI_Waiting_Panel_Manager::ShowImageBG() {
  if (!_isReady || !_panel || !_buttonRecover) return false;
  _panel->SetActive(true);
  _buttonRecover->SetActive(true);
  return true;
}

void UI_Waiting_Panel_Manager::StartDelayedShow(float delaySeconds, bool hideText) {
  if (!ShowImageBG()) return;
  auto* ctrl = _panel->GetComponent<FloatDelayCtrl>();
  if (!ctrl) {
    engine::Debug::LogError(std::string("UI_Waiting_Panel_Manager: panel ") + kPanelName + " has no FloatDelayCtrl");
    return;
  }
  ctrl->StartTimeCounter(delaySeconds, hideText);
  _netConnectingState = NetConnectingState::SHOW;
}

void UI_Waiting_Panel_Manager::HidePanel() {
  if (!_panel || !_buttonRecover || !_imageBG) return;
  std::shared_ptr<engine::Lifetime> life = this->life();
  const std::uint64_t shows = _shows;
  script::Util::CallMethod("EventManager", "OnGlobalEvent", {lua::Value(kVisibleEvent), lua::Value(false)});
  if (!life->alive) return;  // the script's handler closed this overlay for good
  // The handler began a wait: the overlay stays for it, as that show left it.
  if (_shows != shows) return;
  _netConnectingState = NetConnectingState::HIDE;
  // Deactivating the root also ends every reveal still waiting on it.
  if (_panel) _panel->SetActive(false);
  if (_buttonRecover) _buttonRecover->SetActive(false);
  if (_imageBG) _imageBG->SetActive(false);
}

void UI_Waiting_Panel_Manager::SetSilentMode(bool on) {
  if (on == _isSilent) return;
  _isSilent = on;
  if (_netWaitCount < 1) return;  // normal waits alone are not affected
  if (on) HidePanel();
  else StartDelayedShow(_defaultDelay, false);
}

void UI_Waiting_Panel_Manager::SetForceSilentMode(bool on) {
  if (on == _isForceSilent) return;
  _isForceSilent = on;
  if (on) {
    HidePanel();
    return;
  }
  // The overlay comes back for the waits still open, in their look. With
  // none open nothing is owed a hide: an overlay brought up then would hold
  // every touch of the screen for good.
  if (_netWaitCount >= 1) StartDelayedShow(_defaultDelay, false);
  else if (_normalWaitCount >= 1) StartDelayedShow(_defaultDelay, true);
}

void UI_Waiting_Panel_Manager::CheckAndHideFloatUI() {
  if (_netWaitCount > 0 || _normalWaitCount > 0) {
    _netWaitCount = 0;
    _normalWaitCount = 0;
    HidePanel();
  }
}

void UI_Waiting_Panel_Manager::ClosedUI() {
  _netConnectingState = NetConnectingState::HIDE;
  _discarded = true;
  _isReady = false;
  if (engine::GameObject* p = _panel.get()) {
    // The panel goes at the end of the frame; made inactive now, no reveal
    // still waiting on it can fire in between.
    p->SetActive(false);
    script::PanelManager::ClosePanelUI(p);
  }
  _panel.reset();
  _imageBG.reset();
  _buttonRecover.reset();
  // Only the single instance is forgotten: an overlay that scripts made on
  // their own must not take the service's panel and slot with it.
  if (_instance == this) {
    _instance = nullptr;
    Retire();
  }
}

namespace {
// The waiting overlay.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "ui::UI_Waiting_Panel_Manager", engine::reset_rank::kUi, [] { UI_Waiting_Panel_Manager::ResetForTests(); }};
}  // namespace

}  // namespace ui
