#pragma once
// The waiting overlay: the panel "UI_NetConnecting_Panel" that covers the
// screen while the client waits for the game server, a download or a script.
// Waits are counted per kind, network waits (NETCONNECTING) and others
// (NORMALWAITTING); overlapping waits share the one overlay, a pending
// network wait takes precedence, and the overlay goes once the last wait has
// ended. A wait makes the panel root and its touch-catching "Button_Recover"
// active at once; the background "Image_BG" follows after a delay through the
// panel's FloatDelayCtrl, with the text for network waits and without it for
// normal waits. The scripts hear "OnWaittingPanelVisible" (EventManager.
// OnGlobalEvent) with true when a reveal completes and false at each hide.
// Silent and force-silent modes count waits without revealing them; the
// force-silent mode switched off reveals the waits still open, if any.
//
// The single instance (GetInstance) asks the panel manager for its panel from
// the bundles; until the panel has arrived every show is dropped uncounted
// (hides are still counted). ClosedUI closes the panel and forgets the
// instance; a panel that arrives for an overlay that was closed meanwhile is
// closed on arrival, so the next instance can open its own. An overlay made
// directly (scripts can construct one) never asks for a panel and ignores
// every request. Main thread only.
#include <cstdint>

#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"
#include "ui/root/overlays/shared_service.h"

namespace ui {

enum class FloatType : std::int32_t { NETCONNECTING = 0, NORMALWAITTING = 1 };

class UI_Waiting_Panel_Manager : public detail::SharedService {
 public:
  enum class NetConnectingState : std::int32_t { NONE = 0, SHOW = 1, HIDE = 2, CLOSED = 3 };

  static constexpr const char* kPanelName = "UI_NetConnecting_Panel";
  static constexpr const char* kVisibleEvent = "OnWaittingPanelVisible";

  // Last display change; scripts read and write it.
  NetConnectingState _netConnectingState = NetConnectingState::NONE;

  // An overlay that asks for no panel (see GetInstance for the service).
  UI_Waiting_Panel_Manager() = default;

  // The single instance, created on first use together with its panel
  // request. An instance whose panel was destroyed without ClosedUI (the
  // game's reset clears every panel) asks for a new one.
  static UI_Waiting_Panel_Manager& GetInstance();
  // Whether the single instance exists (never creates it).
  static bool Exists();

  // Opens one wait of the kind with the default delay; nothing before the
  // panel has arrived (also not while a destroyed panel's successor loads).
  void ShowUI(FloatType type);
  // Opens and counts one wait and starts its delayed reveal unless silenced;
  // a type of no kind is an error line and nothing else.
  void ShowUI(FloatType type, float delaySeconds);
  // Ends one wait of the kind.
  void HideUI(FloatType type);
  // Activates the root and "Button_Recover" when ready; false otherwise.
  bool ShowImageBG();
  void SetSilentMode(bool on);
  void SetForceSilentMode(bool on);
  // Hides the overlay and clears both counts when any wait is open.
  void CheckAndHideFloatUI();
  // Closes the panel and forgets the instance. On the single instance this
  // is its end: nothing of it may be used by native code afterwards.
  void ClosedUI();

  // ---- state, for tests and diagnostics ----
  bool isReady() const noexcept { return _isReady; }
  bool isSilent() const noexcept { return _isSilent; }
  bool isForceSilent() const noexcept { return _isForceSilent; }
  int normalWaitCount() const noexcept { return _normalWaitCount; }
  int netWaitCount() const noexcept { return _netWaitCount; }
  float defaultDelay() const noexcept { return _defaultDelay; }
  engine::GameObject* panel() const { return _panel.get(); }
  engine::GameObject* imageBG() const { return _imageBG.get(); }
  engine::GameObject* buttonRecover() const { return _buttonRecover.get(); }

  // Forgets the single instance without closing its panel (tests).
  static void ResetForTests();

 private:
  void CreateWaitingPanel();
  // The panel arrived once and is gone, though the overlay was not closed:
  // the waits it showed went with it (both counts back to 0) and a new panel
  // is asked for; the silent modes stay.
  void RequestLostPanel();
  void OnPanelCreated(engine::GameObject* panel);
  void StartDelayedShow(float delaySeconds, bool hideText);
  void HidePanel();

  static UI_Waiting_Panel_Manager* _instance;
  engine::Ref<engine::GameObject> _panel;
  engine::Ref<engine::GameObject> _imageBG;
  engine::Ref<engine::GameObject> _buttonRecover;
  std::int32_t _normalWaitCount = 0;
  std::int32_t _netWaitCount = 0;
  bool _isReady = false;
  bool _isSilent = false;
  float _defaultDelay = 0.5f;
  bool _isForceSilent = false;
  bool _discarded = false;  // ClosedUI ran: a panel still on its way is not wanted
  bool _panelArrived = false;  // a panel came for the last request
  // Counts the shows on the panel: a show that the hidden event's handler
  // makes keeps the overlay the hide was taking away.
  std::uint64_t _shows = 0;
};

}  // namespace ui
