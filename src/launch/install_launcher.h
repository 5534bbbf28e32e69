#pragma once
// Start-up wiring of the launcher: its registration with the core
// (core::ILaunchLayer: the game manager's remote checks and the special
// review mode) and with the script helpers (script::ILaunchLayer: the
// server's debug file and the review mode) and with the debug configuration
// (config::ILaunchLayer: the review mode its switches set), and the
// component kinds of its scenes. The launcher has no script binding of
// its own: scripts reach it through the game manager and the script helper.
// Idempotent; call before AppFacade::StartUp.
namespace launch {

void InstallLauncher();

}  // namespace launch
