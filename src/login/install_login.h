#pragma once
// Registers the login layer with the layers below it at start-up: its share
// of the message handlers' calls, the login scene for the debug
// configuration, and its script bindings. Once per start; a second call
// changes nothing.
namespace login {

void InstallLogin();

}  // namespace login
