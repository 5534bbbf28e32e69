#pragma once
// The UI helper library, the message toast and the fixed-scale rect as
// templates and scripts see them.
namespace lua {
class State;
}

namespace ui {

// Registers UITools, UIButtonHelper, UI_MessageInfo_Update and
// RectFixedScale with the component registry (idempotent).
void RegisterUiToolsComponents();
// Binds UITools, UI_MessageInfo_Update, CompleteEventTypeEnum and the few
// engine classes their members pass (Graphic, Image, Sprite, Texture2D).
void BindUiTools(lua::State& state);
// Registers the components and adds BindUiTools to every new script state.
void InstallUiTools();

}  // namespace ui
