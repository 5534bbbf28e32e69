#pragma once
namespace ui {
// Registers the world-anchored text and the layout readout with the
// component registry, so that object templates can carry them.
void InstallWidgets();
}  // namespace ui
