#pragma once
// Start-up wiring of the launcher: the hooks that the lower layers offer the
// launcher (the game manager's remote checks, the script helper's debug
// file, the special review mode, the update screen's loading pictures) and
// the component kinds of its scenes. The launcher has no script binding of
// its own: scripts reach it through the game manager and the script helper.
// Idempotent; call before AppFacade::StartUp.
namespace launch {

void InstallLauncher();

}  // namespace launch
