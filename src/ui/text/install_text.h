#pragma once
// The text and input widgets as templates and scripts see them: their
// component kinds and their script classes.
namespace ui {

// Registers the widgets' component kinds (idempotent).
void RegisterTextWidgetKinds();
// Registers the kinds and adds the widgets' script bindings (lua_bindings.h)
// to every new script state, once per world (again after each reset).
void InstallTextWidgets();

}  // namespace ui
