#pragma once
// Wires the UI root into the layers below it, which reach it only through
// hooks: the panel manager's UI root and camera (and with it Util.GetUICamera
// and PanelManager.UICamera), the resource manager's loading of the UI
// picture tables at start-up, and the bundle module's picture lookup by
// (type, id) for its sprite loads. Also makes the input module known to
// object templates. Call once at start-up; calling again changes nothing.
// The UI root has no script binding.
namespace ui {
void InstallUiRoot();
}
