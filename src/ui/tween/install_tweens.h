#pragma once
// Joins the tween family to the client: its components to the templates'
// registry and its classes to the scripts.
namespace ui {
void InstallTweens();
}
