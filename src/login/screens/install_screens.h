#pragma once
// The login screens' start-up: their component kinds for the panel
// templates and their script bindings (once per world).
namespace login {

void InstallLoginScreens();

}  // namespace login
