#pragma once
// Start-up wiring of the overlays (the waiting overlay and the fade).
namespace ui {

// Registers the script bindings (FloatType, UI_Waiting_Panel_Manager,
// UI_FadeInOut_Manager) with the script state manager, the overlay
// components with the component registry, and registers the UI layer with
// the script helpers (ScriptLayer: the overlays scripts reach and the
// reconnection's silent modes) and with the core (CoreLayer: the overlays,
// screen switches and tween defaults the game manager asks for). Safe to
// call again (the binder and the components are added once per world; the
// registrations are set anew, e.g. after the layers were reset).
void InstallOverlays();

// Makes FloatDelayCtrl and UI_FadeInOut_Update (with its m_Image_Black) known
// by name to templates. Once per world; the overlays call it before they
// ask for their panels.
void RegisterOverlayComponents();

}  // namespace ui
