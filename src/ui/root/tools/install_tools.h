#pragma once
// The UI helper library, the message toast and the fixed-scale rect as
// templates and scripts see them.
namespace ui {

// Registers UITools, UIButtonHelper, UI_MessageInfo_Update and
// RectFixedScale with the component registry (idempotent).
void RegisterUiToolsComponents();
// Registers the components and adds BindUiTools (lua_bindings.h) to every
// new script state.
void InstallUiTools();

}  // namespace ui
