#pragma once
// Start-up wiring of the launch configuration: the script binding of the
// server list and the notices, its registration with the script helpers
// (script::ILaunchConfigLayer: server names), and the notice panel's
// component kind for templates. Idempotent.
namespace launch {

void InstallLaunchConfig();

}  // namespace launch
